#pragma once
// A station on real files, each in an XDG_DATA_HOME of its own, and the station driver run there:
// the real save without a window, one respondent per process (sondix_station_driver). The fault
// tests and the server tests drive their stations through this one piece.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace sondix::test {

struct Station {
    int number = 0;
    QString home; // its XDG_DATA_HOME

    QString folder() const;   // the mapped C:\VEXA_Encuesta
    QString database() const; // the station database in it
    QString connectionString() const;
    // sondix.log in the station folder; empty while there is none.
    QString log() const;
    // concentrador.ini holding this one line.
    void writeConcentratorLine(const QString& line) const;
};

// A station numbered `number` in `home`: its folder, a fresh station database with Equipo
// "M<number>-" and the counter at `counter`. Its folder may exist.
Station makeStation(const QString& home, int number, int counter = 1);

// What one run of the station driver did.
struct DriverRun {
    bool finished = false; // false when it was killed, crashed or did not end in time
    int exitCode = -1;     // -1 unless it finished
    QString result;        // "forwarded", "failed" or "local"
    double milliseconds = 0;
    QString errors; // its standard error
};

// The driver's process in the station's environment (and `environment` besides), started with
// these arguments; `inChild`, when given, runs in the new process before the driver is loaded
// (async-signal-safe calls only).
std::unique_ptr<QProcess> startDriver(const Station& station, const QStringList& arguments,
                                      const QProcessEnvironment& environment = {},
                                      const std::function<void()>& inChild = {});
// Waits for a driver to end, unless it has (killing it after five minutes), and reads what it
// did.
DriverRun resultOf(QProcess& driver);
// Runs the driver to its end.
DriverRun runDriver(const Station& station, const QStringList& arguments = {},
                    const QProcessEnvironment& environment = {});

} // namespace sondix::test
