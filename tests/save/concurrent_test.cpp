// Several station processes forward into one concentrator at the same moment: each is its own
// station (own data home, own database) and names the shared concentrator by an absolute folder
// in its concentrador.ini. Every row must arrive exactly once.
#include "save_fixture.h"

#include "sondix/platform/database.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <array>

namespace sondix::test {

namespace {

// Sizes both arrays below, so there is one data home and one process for each station, with
// identities running from "M1-" to "M6-".
constexpr int kStations = 6;

TEST(ConcurrentStationsTest, EveryForwardedRowArrivesOnce) {
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    // The trailing slash matters twice: the database file name is appended to this string
    // directly, and the same string becomes the first line of each station's concentrador.ini.
    const QString folder = shared.path() + QStringLiteral("/concentrador/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString concentrator = folder + kDatabaseFileName;
    platform::createDatabase(concentrator, databasePassword(), schema::freshDatabaseStatements());

    // The homes are declared before the processes so that they are destroyed after them. When an
    // assertion leaves the test early, the QProcess destructors end the children first, and their
    // folders are removed afterwards.
    std::array<QTemporaryDir, kStations> homes;
    std::array<QProcess, kStations> stations;
    QStringList expectedIds;
    for (int i = 0; i < kStations; ++i) {
        ASSERT_TRUE(homes[i].isValid());
        const QString stationFolder =
            homes[i].path() + QStringLiteral("/sondix/drive_c/VEXA_Encuesta");
        ASSERT_TRUE(QDir().mkpath(stationFolder));
        const QString database = stationFolder + QLatin1Char('/') + kDatabaseFileName;
        platform::createDatabase(database, databasePassword(), schema::freshDatabaseStatements());
        // Distinct identities and counters make each Id unique: i = 0 gives 'M1-' and 10, hence
        // "M1-10", and i = 5 gives "M6-60". A lost or repeated row can then be traced to its
        // station.
        sqliteRun(database,
                  QStringLiteral("UPDATE tbl_app_Consecutivo SET Equipo = 'M%1-', Consecutivo = %2")
                      .arg(i + 1)
                      .arg(10 * (i + 1)));
        expectedIds.append(QStringLiteral("M%1-%2").arg(i + 1).arg(10 * (i + 1)));
        writeFile(stationFolder + QLatin1Char('/') + kConcentratorFileName,
                  folder.toUtf8() + "\r\n");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), homes[i].path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        stations[i].setProcessEnvironment(environment);
        stations[i].start(QStringLiteral(SONDIX_SAVE_STATION), {});
    }

    // Every station waits on its comments page until all are there; then all save at once.
    for (QProcess& station : stations) {
        // Output can come in pieces, so this waits for a full line. waitForReadyRead returns false
        // after 60 seconds without data or when the process ends; the loop then stops and the
        // assertion below fails with the station's error output.
        while (!station.canReadLine() && station.waitForReadyRead(60000)) {
        }
        ASSERT_EQ(station.readLine().trimmed(), QByteArray("ready"))
            << station.readAllStandardError().toStdString();
    }
    for (QProcess& station : stations)
        ASSERT_EQ(station.write("go\n"), 3);
    for (int i = 0; i < kStations; ++i) {
        ASSERT_TRUE(stations[i].waitForFinished(120000)) << i;
        EXPECT_EQ(stations[i].exitCode(), 0)
            << "station " << i + 1 << ": " << stations[i].readAllStandardError().toStdString();
    }

    const QJsonArray rows =
        sqliteRows(concentrator, QStringLiteral("SELECT Id FROM tbl_app_datos"));
    QStringList ids;
    for (const QJsonValue& row : rows)
        ids.append(row[QStringLiteral("Id")].toString());
    // Arrival order depends on which station gets its turn first, so both lists are sorted.
    // Comparing whole lists instead of sets makes a duplicate fail as surely as a missing Id.
    ids.sort();
    expectedIds.sort();
    EXPECT_EQ(ids, expectedIds);
    // The station's own file must hold its single row too: forwarding adds a copy and does not
    // replace the local one.
    for (int i = 0; i < kStations; ++i) {
        const QString database =
            homes[i].path() + QStringLiteral("/sondix/drive_c/VEXA_Encuesta/") + kDatabaseFileName;
        EXPECT_EQ(sqliteRows(database, QStringLiteral("SELECT Id FROM tbl_app_datos")).size(), 1);
    }
}

} // namespace
} // namespace sondix::test
