/*
 * Builds a survey station on real files and runs the driver program against it as a child process.
 * makeStation lays out the folder and the database, startDriver launches the driver with
 * XDG_DATA_HOME set to that station's home, and resultOf turns its exit status and output into a
 * DriverRun. The paths all derive from the home, so test and driver meet on the same files.
 */
#include "driven_station.h"

#include "sondix/platform/database.h"
#include "sondix/platform/transaction.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace sondix::test {

QString Station::folder() const {
    return home + QStringLiteral("/sondix/drive_c/VEXA_Encuesta");
}

QString Station::database() const {
    return folder() + QLatin1Char('/') + kDatabaseFileName;
}

QString Station::connectionString() const {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                          "Jet OLEDB:Database Password=%2")
        .arg(database(), databasePassword());
}

QString Station::log() const {
    QFile file(folder() + QLatin1Char('/') + kStationLogName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void Station::writeConcentratorLine(const QString& line) const {
    QFile ini(folder() + QLatin1Char('/') + kConcentratorFileName);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(line.toUtf8() + "\r\n");
}

Station makeStation(const QString& home, int number, int counter) {
    const Station station{number, home};
    EXPECT_TRUE(QDir().mkpath(station.folder()));
    platform::createDatabase(station.database(), databasePassword(),
                             schema::freshDatabaseStatements());
    platform::Connection cnn(station.connectionString());
    // Without a WHERE the update reaches each row of the counter table. Number 7 and counter 15
    // give Equipo "M7-" and Consecutivo 15.
    cnn.execute(QStringLiteral("UPDATE tbl_app_Consecutivo SET Equipo = ?, Consecutivo = ?"),
                {QStringLiteral("M%1-").arg(number), counter});
    return station;
}

std::unique_ptr<QProcess> startDriver(const Station& station, const QStringList& arguments,
                                      const QProcessEnvironment& environment,
                                      const std::function<void()>& inChild) {
    auto driver = std::make_unique<QProcess>();
    if (inChild)
        driver->setChildProcessModifier(inChild);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(environment);
    // Inserted last, so neither the inherited environment nor the caller's can point the driver at
    // another station's files.
    env.insert(QStringLiteral("XDG_DATA_HOME"), station.home);
    driver->setProcessEnvironment(env);
    driver->start(QStringLiteral(SONDIX_STATION_DRIVER), arguments);
    EXPECT_TRUE(driver->waitForStarted(30000)) << driver->errorString().toStdString();
    return driver;
}

DriverRun resultOf(QProcess& driver) {
    DriverRun run;
    // The state is asked first because waitForFinished also returns false for a process that has
    // already ended, which would look like a time-out here. After a real time-out the run keeps
    // its defaults: not finished, exit code -1.
    if (driver.state() != QProcess::NotRunning && !driver.waitForFinished(300000)) {
        driver.kill();
        driver.waitForFinished();
        return run;
    }
    run.finished = driver.exitStatus() == QProcess::NormalExit;
    if (run.finished)
        run.exitCode = driver.exitCode();
    run.errors = QString::fromUtf8(driver.readAllStandardError());
    // "ready" and "saving" come before the end: the result and its milliseconds.
    for (const QByteArray& line : driver.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        // A line "forwarded 12.5" gives the result "forwarded" and 12.5 milliseconds; one-word
        // lines are passed over, and a later two-word line would replace an earlier one.
        if (words.size() == 2) {
            run.result = QString::fromUtf8(words[0]);
            run.milliseconds = words[1].toDouble();
        }
    }
    return run;
}

DriverRun runDriver(const Station& station, const QStringList& arguments,
                    const QProcessEnvironment& environment) {
    const std::unique_ptr<QProcess> driver = startDriver(station, arguments, environment);
    return resultOf(*driver);
}

} // namespace sondix::test
