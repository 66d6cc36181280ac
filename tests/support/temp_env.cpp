/*
 * Points XDG_DATA_HOME at a fresh temporary folder while an object lives, then restores the
 * earlier state. The variable belongs to the whole process, so nested objects must be destroyed in
 * reverse order.
 */
#include "temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace sondix::test {

TempDataHome::TempDataHome()
    : previous_(qgetenv("XDG_DATA_HOME")),
      hadPrevious_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    EXPECT_TRUE(dir_.isValid());
    qputenv("XDG_DATA_HOME", dir_.path().toLocal8Bit());
    QDir().mkpath(driveC());
}

TempDataHome::~TempDataHome() {
    // An empty value and an unset variable look alike in previous_; the flag keeps them apart.
    if (hadPrevious_)
        qputenv("XDG_DATA_HOME", previous_);
    else
        qunsetenv("XDG_DATA_HOME");
}

QString TempDataHome::driveC() const {
    return dir_.path() + QStringLiteral("/sondix/drive_c");
}

QString TempDataHome::stationFolder() const {
    return driveC() + QStringLiteral("/VEXA_Encuesta");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace sondix::test
