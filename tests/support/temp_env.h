#pragma once
// A temporary XDG_DATA_HOME for one test, so that drive C: and UNC shares map into it.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace sondix::test {

class TempDataHome {
public:
    TempDataHome();
    ~TempDataHome();
    TempDataHome(const TempDataHome&) = delete;
    TempDataHome& operator=(const TempDataHome&) = delete;

    QString path() const { return dir_.path(); }
    // The folder that drive C: maps to (created).
    QString driveC() const;
    // The mapped station folder C:\VEXA_Encuesta (not created).
    QString stationFolder() const;

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};

// Writes bytes to a file, creating its folder; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace sondix::test
