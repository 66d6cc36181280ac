#pragma once
// A site on real files for the fault tests: one concentrator folder and any number of stations,
// each in an XDG_DATA_HOME of its own with a station database numbered "M<n>-" and a
// concentrador.ini naming the concentrator folder. The station driver runs the real save there,
// and every check reads the files back with the sqlite3 tool.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace sondix::test {

struct Station {
    int number = 0;
    QString home; // its XDG_DATA_HOME

    QString folder() const;   // the mapped C:\VEXA_Encuesta
    QString database() const; // the station database in it
};

// What one run of the station driver did.
struct DriverRun {
    bool finished = false; // false when it was killed or did not end in time
    int exitCode = -1;
    QString result; // "forwarded", "failed" or "local"
    double milliseconds = 0;
    QString errors; // its standard error
};

class Site {
public:
    // The concentrator folder made and its database created, unless told to leave it for later.
    explicit Site(bool withConcentrator = true);

    QString root() const { return root_.path(); }
    QString concentratorFolder() const; // POSIX, ending in '/'
    QString concentratorFile() const;
    void makeConcentrator() const;

    // A station numbered `number`, its counter at backlog + 1 and `backlog` rows stored that were
    // never forwarded (as a station cut off from its share leaves them). Its folder may exist.
    Station addStation(int number, int backlog = 0) const;

    // The driver's process in the station's environment, started with these arguments.
    static std::unique_ptr<QProcess> startDriver(const Station& station,
                                                 const QStringList& arguments);
    // Runs the driver to its end.
    static DriverRun runDriver(const Station& station, const QStringList& arguments = {});
    // Reads the end of a driver that has finished.
    static DriverRun resultOf(QProcess& driver);

private:
    QTemporaryDir root_;
};

// `PRAGMA integrity_check` is ok and no two rows are identical in every column.
void expectSound(const QString& databaseFile);
// The counter stands above the number of every row the station holds.
void expectCounterAboveRows(const Station& station);
// The station's rows, in the form the concentrator receives them, that it does not hold.
int rowsMissingFromConcentrator(const Site& site, const Station& station);
int rowCount(const QString& databaseFile);

} // namespace sondix::test
