#pragma once
// A site on real files for the fault tests: one concentrator folder and any number of stations,
// each in an XDG_DATA_HOME of its own with a station database numbered "M<n>-" and a
// concentrador.ini naming the concentrator folder. The station driver runs the real save there
// (driven_station.h), and every check reads the files back with the sqlite3 tool.
#include "driven_station.h"

#include <QString>
#include <QTemporaryDir>

namespace sondix::test {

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
