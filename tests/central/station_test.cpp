// Stations forwarding to the server: the real save in station processes (the station driver),
// each station in a data home of its own whose concentrador.ini names the server, its password
// in a password file. What arrives is read back with psql; what stays is read from the station.
#include "central_fixture.h"
#include "driven_station.h"
#include "sample.h"

#include "sondix/central/server_schema.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/statements.h"
#include "sondix/platform/transaction.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/survey/response.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QThread>
#include <arpa/inet.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace sondix::test {

namespace {

using survey::Response;

const QString kForwarded = QStringLiteral("forwarded");
const QString kFailed = QStringLiteral("failed");

// Every row the station holds, in the form the concentrator receives it.
QList<Response> rowsOf(const Station& station) {
    platform::Connection cnn(station.connectionString());
    return survey::readResponses(cnn);
}

class StationTest : public CentralTest {
protected:
    void SetUp() override {
        CentralTest::SetUp();
        makeSchema();
        login_ = login(central::kStationRole);
    }

    // Station `number` with `backlog` rows stored that never reached the server, its counter
    // after them, its concentrador.ini naming `line` (the server by default).
    Station addStation(int number, int backlog = 0, const QString& line = {}) {
        const Station station = makeStation(dir_.path() + QStringLiteral("/estacion%1").arg(number),
                                            number, backlog + 1);
        platform::Connection cnn(station.connectionString());
        platform::Transaction transaction(cnn);
        {
            platform::Command insert(cnn, survey::insertCommand());
            for (int n = 1; n <= backlog; ++n)
                insert.execute(sampleResponse(number, n).values());
        }
        transaction.commit();
        station.writeConcentratorLine(line.isEmpty() ? uriOf(login_) : line);
        return station;
    }

    // The driver of this station, its answers from its number, the server's password file given.
    std::unique_ptr<QProcess> startDriver(const Station& station, const QStringList& arguments) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PGPASSFILE"), passwordFile());
        return test::startDriver(
            station,
            arguments + QStringList{QStringLiteral("--seed"), QString::number(station.number)},
            env);
    }

    DriverRun save(const Station& station, const QStringList& arguments = {}) {
        const auto driver = startDriver(station, arguments);
        return resultOf(*driver);
    }

    // The station's rows on the server, as psql reads them, one line each, in arrival order.
    QString serverRowsOf(const Station& station) const {
        return psql(QStringLiteral("SELECT %1 FROM tbl_app_datos WHERE \"Id\" LIKE 'M%2-%' "
                                   "ORDER BY \"Llegada\"")
                        .arg(central::responseColumnList())
                        .arg(station.number));
    }

    static QString linesOf(const QList<Response>& rows) {
        QStringList lines;
        for (const Response& row : rows) {
            QStringList values;
            for (const QVariant& value : row.values())
                values.append(value.toString());
            lines.append(values.join(QLatin1Char('|')));
        }
        return lines.join(QLatin1Char('\n'));
    }

    QString login_;
};

// The current row goes first, then the backlog, oldest first.
QList<Response> inForwardingOrder(QList<Response> rows, int fresh) {
    return rows.mid(rows.size() - fresh) + rows.mid(0, rows.size() - fresh);
}

TEST_F(StationTest, AWholeRespondentArrivesAsTheStationStoredItAndPsqlReadsItBack) {
    const Station station = addStation(2, 2);
    const DriverRun run =
        save(station, {QStringLiteral("--comment"), QStringLiteral("Atención: ñandú, ü y €")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.result, kForwarded);

    const QList<Response> stored = rowsOf(station);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.last().id, QStringLiteral("M2-3"));
    EXPECT_EQ(stored.last().comments[0], QStringLiteral("Atención: ñandú, ü y €"));
    EXPECT_EQ(stored.last().comments[1], QStringLiteral("Sin Comentarios"));
    EXPECT_EQ(serverRowsOf(station), linesOf(inForwardingOrder(stored, 1)));
}

TEST_F(StationTest, AFailedForwardingShowsTheMessageLosesNothingAndTheNextSaveBringsAll) {
    server().createDatabase(database() + QStringLiteral("_sin_tabla"));
    struct Case {
        const char* what;
        QString line;       // concentrador.ini while it fails
        QString cause;      // in sondix.log
        bool wrongPassword; // the password file holds another password meanwhile
    };
    const QList<Case> cases = {
        {"wrong password", uriOf(login_), QStringLiteral("password authentication failed"), true},
        {"unreachable host",
         server()
             .uri(login_, database())
             .replace(QString::number(server().port()),
                      QString::number(PostgresServer::unusedPort())),
         QStringLiteral("Connection refused"), false},
        {"database without our table",
         server().uri(login_, database() + QStringLiteral("_sin_tabla")),
         QStringLiteral("relation \"tbl_app_datos\" does not exist"), false},
    };
    int number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Station station = addStation(++number, 1, c.line);
        const QByteArray goodPasswords = [&] {
            QFile file(passwordFile());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        if (c.wrongPassword)
            server().writePasswordFile(passwordFile(), {{login_, QStringLiteral("otra-clave")}});

        const DriverRun failed = save(station);
        EXPECT_EQ(failed.exitCode, 1) << failed.errors.toStdString();
        EXPECT_EQ(failed.result, kFailed);
        EXPECT_TRUE(station.log().contains(c.cause)) << station.log().toStdString();
        EXPECT_FALSE(station.log().contains(QStringLiteral("clave"))) << "a password in the log";
        EXPECT_EQ(rowsOf(station).size(), 2);
        EXPECT_EQ(serverRowsOf(station), QString());

        // Mended: the next save brings the row of the failed one and the backlog, once each.
        QFile file(passwordFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(goodPasswords);
        file.close();
        station.writeConcentratorLine(uriOf(login_));
        const DriverRun mended = save(station);
        EXPECT_EQ(mended.result, kForwarded) << mended.errors.toStdString();
        EXPECT_EQ(serverRowsOf(station), linesOf(inForwardingOrder(rowsOf(station), 1)));
    }
}

// A station's login may give the server its responses and nothing else: another kiosk's login
// cannot set the arrival order to make this station's rows clash with it, and a row the server
// refuses on a key other than the digest (the arrival order restarted by an administrator) is a
// failed forwarding, in the log, and arrives with a later save.
TEST_F(StationTest, ARowTheServerRefusesIsAFailureAndArrivesLaterNeverSilentlyDropped) {
    const Station station = addStation(7, 1);
    const auto arrived = [&] {
        return psql(QStringLiteral("SELECT string_agg(\"Id\", ',' ORDER BY \"Llegada\") FROM "
                                   "tbl_app_datos"));
    };
    QString output;
    EXPECT_NE(psqlAs(login(central::kStationRole),
                     QStringLiteral("INSERT INTO tbl_app_datos (\"Huella\", \"Llegada\") "
                                    "OVERRIDING SYSTEM VALUE SELECT sha256(n::text::bytea), n "
                                    "FROM generate_series(1, 5) AS n"),
                     &output),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("permission denied"))) << output.toStdString();
    for (int i = 0; i < 3; ++i) {
        const DriverRun run = save(station);
        EXPECT_EQ(run.result, kForwarded) << run.errors.toStdString();
    }
    EXPECT_EQ(arrived(), QStringLiteral("M7-2,M7-1,M7-3,M7-4"));

    psql(QStringLiteral("ALTER TABLE tbl_app_datos ALTER \"Llegada\" RESTART WITH 1"));
    const DriverRun refused = save(station);
    EXPECT_EQ(refused.exitCode, 1) << refused.errors.toStdString();
    EXPECT_EQ(refused.result, kFailed);
    EXPECT_TRUE(station.log().contains(QStringLiteral("tbl_app_datos_llegada")))
        << station.log().toStdString();
    EXPECT_EQ(rowsOf(station).size(), 5);
    EXPECT_EQ(arrived(), QStringLiteral("M7-2,M7-1,M7-3,M7-4"));

    psql(QStringLiteral("SELECT setval(pg_get_serial_sequence('tbl_app_datos', 'Llegada'), "
                        "max(\"Llegada\")) FROM tbl_app_datos"));
    const DriverRun mended = save(station);
    EXPECT_EQ(mended.result, kForwarded) << mended.errors.toStdString();
    EXPECT_EQ(arrived(), QStringLiteral("M7-2,M7-1,M7-3,M7-4,M7-6,M7-5"));
    const QList<Response> rows = rowsOf(station);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(serverRowsOf(station),
              linesOf({rows[1], rows[0], rows[2], rows[3], rows[5], rows[4]}));
}

TEST_F(StationTest, RowsSavedWhileTheServerWasDownArriveOnceWhenItIsBack) {
    const Station station = addStation(3, 2);
    server().stop();
    for (int i = 0; i < 2; ++i) {
        const DriverRun run = save(station);
        EXPECT_EQ(run.result, kFailed) << run.errors.toStdString();
    }
    server().start();
    const DriverRun back = save(station);
    EXPECT_EQ(back.result, kForwarded) << back.errors.toStdString();
    EXPECT_EQ(serverRowsOf(station), linesOf(inForwardingOrder(rowsOf(station), 1)));
    // Once more: only the new row goes in.
    EXPECT_EQ(save(station).result, kForwarded);
    EXPECT_EQ(psql(QStringLiteral("SELECT count(*), count(DISTINCT \"Huella\") FROM "
                                  "tbl_app_datos")),
              QStringLiteral("6|6"));
}

// The station's note of how far its rows arrived holds for the concentrator it was written
// against only: a station moved from a file to the server, and a server restored from an older
// copy, get every row they lack with the next save.
TEST_F(StationTest, RowsTheNoteSaysArrivedElsewhereOrWereLostArriveWithTheNextSave) {
    const QString folder = dir_.path() + QStringLiteral("/concentrador/");
    ASSERT_TRUE(QDir().mkpath(folder));
    platform::createDatabase(folder + kDatabaseFileName, databasePassword(),
                             schema::freshDatabaseStatements());
    const Station station = addStation(6, 0, folder);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(save(station).result, kForwarded);

    station.writeConcentratorLine(uriOf(login_));
    const DriverRun moved = save(station);
    EXPECT_EQ(moved.result, kForwarded) << moved.errors.toStdString();
    EXPECT_EQ(serverRowsOf(station), linesOf(inForwardingOrder(rowsOf(station), 1)));

    psql(QStringLiteral("DELETE FROM tbl_app_datos WHERE \"Id\" IN ('M6-2', 'M6-3')"));
    const DriverRun restored = save(station);
    EXPECT_EQ(restored.result, kForwarded) << restored.errors.toStdString();
    EXPECT_EQ(psql(QStringLiteral("SELECT string_agg(\"Id\", ',' ORDER BY \"Llegada\") FROM "
                                  "tbl_app_datos")),
              QStringLiteral("M6-1,M6-4,M6-2,M6-3"));

    // Put back to its state between a save's two commits: the noted row is there, the rows
    // before it are not.
    psql(QStringLiteral("DELETE FROM tbl_app_datos WHERE \"Id\" <> 'M6-4'"));
    const DriverRun between = save(station);
    EXPECT_EQ(between.result, kForwarded) << between.errors.toStdString();
    EXPECT_EQ(psql(QStringLiteral("SELECT string_agg(\"Id\", ',' ORDER BY \"Llegada\") FROM "
                                  "tbl_app_datos")),
              QStringLiteral("M6-4,M6-5,M6-1,M6-2,M6-3"));
}

// A server that commits asynchronously reports commits it may still lose: killed right after a
// save that brought a backlog, it keeps the save's first commit (the row) and loses the second
// (the backlog) as good as every time. The next save checks every row up to the note and brings
// back whatever is missing.
TEST_F(StationTest, AServerThatLostItsLastCommitsGetsEveryRowBackWithTheNextSave) {
    constexpr int kBacklog = 1500;
    psql(QStringLiteral("ALTER DATABASE %1 SET synchronous_commit = off").arg(database()));
    const Station station = addStation(8, kBacklog);
    const DriverRun first = save(station);
    ASSERT_EQ(first.result, kForwarded) << first.errors.toStdString();
    server().kill();
    server().start();

    const DriverRun next = save(station);
    EXPECT_EQ(next.result, kForwarded) << next.errors.toStdString();
    EXPECT_EQ(psql(QStringLiteral("SELECT count(*), count(DISTINCT \"Huella\") FROM "
                                  "tbl_app_datos")),
              QStringLiteral("%1|%1").arg(kBacklog + 2));
    EXPECT_EQ(
        psql(QStringLiteral("SELECT string_agg(\"Id\", ',' ORDER BY \"Id\" COLLATE \"C\") FROM "
                            "tbl_app_datos")),
        [&] {
            QStringList ids;
            for (const Response& row : rowsOf(station))
                ids.append(row.id);
            ids.sort();
            return ids.join(QLatin1Char(','));
        }());
}

TEST_F(StationTest, SixtyFourStationsWithBacklogsAtOnceBringEveryRowExactlyOnce) {
    constexpr int kStations = 64;
    constexpr int kBacklog = 10;
    std::vector<Station> stations;
    std::vector<std::unique_ptr<QProcess>> drivers;
    for (int n = 1; n <= kStations; ++n) {
        stations.push_back(addStation(100 + n, kBacklog));
        drivers.push_back(startDriver(stations.back(), {QStringLiteral("--wait")}));
    }
    for (const auto& driver : drivers) {
        driver->write("go\n");
        ASSERT_TRUE(driver->waitForBytesWritten(30000));
    }
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const DriverRun run = resultOf(*drivers[i]);
        EXPECT_EQ(run.result, kForwarded)
            << "station " << i + 1 << ": " << run.errors.toStdString();
    }
    EXPECT_EQ(psql(QStringLiteral("SELECT count(*), count(DISTINCT \"Huella\"), count(DISTINCT "
                                  "\"Id\") FROM tbl_app_datos")),
              QStringLiteral("%1|%1|%1").arg(kStations * (kBacklog + 1)));
    // Each station's rows, in the order they arrived, are its rows in forwarding order.
    QHash<QString, QStringList> arrived;
    for (const QString& line :
         psql(QStringLiteral("SELECT %1 FROM tbl_app_datos ORDER BY \"Llegada\"")
                  .arg(central::responseColumnList()))
             .split(QLatin1Char('\n')))
        arrived[line.section(QLatin1Char('-'), 0, 0)].append(line);
    for (const Station& station : stations)
        EXPECT_EQ(arrived.value(QStringLiteral("M%1").arg(station.number)).join(QLatin1Char('\n')),
                  linesOf(inForwardingOrder(rowsOf(station), 1)));
}

// A station connects while its respondent answers (the driver's --wait stands for the answering)
// and its save goes on that connection, or on a new one when that one no longer stands, or
// never stood, or concentrador.ini names another place by the time of the save.
TEST_F(StationTest, TheConnectionMadeWhileTheRespondentAnswersCarriesTheSaveOrIsMadeAgain) {
    const QString folder = dir_.path() + QStringLiteral("/concentrador/");
    ASSERT_TRUE(QDir().mkpath(folder));
    platform::createDatabase(folder + kDatabaseFileName, databasePassword(),
                             schema::freshDatabaseStatements());
    const QString ofLogin = QStringLiteral("usename = '%1'").arg(login_);
    struct Case {
        const char* what;
        std::function<void()> before;                  // before the station starts
        std::function<void(const Station&)> meanwhile; // while the respondent answers
        bool toFolder;
    };
    const QList<Case> cases = {
        {"nothing happens", {}, {}, false},
        // Only the connection made ahead can bring the row now.
        {"the login may no longer connect",
         {},
         [&](const Station&) { psql(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(login_)); },
         false},
        {"the server ended the session",
         {},
         [&](const Station&) {
             // Waits until the session has ended, as it has long before a respondent finishes.
             psql(QStringLiteral("SELECT pg_terminate_backend(pid, 30000) FROM pg_stat_activity "
                                 "WHERE ") +
                  ofLogin);
         },
         false},
        {"the server restarted",
         {},
         [&](const Station&) {
             server().stop();
             server().start();
         },
         false},
        {"the server was down and is back", [&] { server().stop(); },
         [&](const Station&) { server().start(); }, false},
        {"concentrador.ini now names a folder",
         {},
         [&](const Station& station) { station.writeConcentratorLine(folder); },
         true},
    };
    int number = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Station station = addStation(++number, 1);
        if (c.before)
            c.before();
        const auto driver = startDriver(station, {QStringLiteral("--wait")});
        ASSERT_TRUE(driver->waitForReadyRead(60000));
        ASSERT_EQ(driver->readLine().trimmed(), QByteArray("ready"));
        if (!c.before) { // the server is up: the station's session stands before the save
            EXPECT_EQ(
                psql(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE ") + ofLogin),
                QStringLiteral("1"));
        }
        if (c.meanwhile)
            c.meanwhile(station);
        driver->write("go\n");
        ASSERT_TRUE(driver->waitForBytesWritten(30000));
        const DriverRun run = resultOf(*driver);
        psql(QStringLiteral("ALTER ROLE %1 LOGIN").arg(login_));

        EXPECT_EQ(run.result, kForwarded) << run.errors.toStdString();
        const QList<Response> stored = inForwardingOrder(rowsOf(station), 1);
        platform::Connection file(fileConnectionString(folder + kDatabaseFileName));
        QList<Response> inFolder;
        for (const Response& row : survey::readResponses(file))
            if (row.id.startsWith(QStringLiteral("M%1-").arg(number)))
                inFolder.append(row);
        EXPECT_EQ(serverRowsOf(station), c.toFolder ? QString() : linesOf(stored));
        EXPECT_EQ(linesOf(inFolder), c.toFolder ? linesOf(stored) : QString());
    }
}

// A server that takes the connection and never answers: a listening socket nobody accepts on.
class SilentServer {
public:
    SilentServer() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool listening =
            socket_ >= 0 &&
            ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(socket_, 8) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = listening ? ntohs(address.sin_port) : 0;
    }
    ~SilentServer() {
        if (socket_ >= 0)
            ::close(socket_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

// A station closed before its save (the driver's --leave) ends at once, with status 0 and no
// thread beyond those of a station that connects nowhere, whether its server never answers or
// the connection made ahead already stands; the connection goes on from the event loop alone.
TEST_F(StationTest, AStationClosedBeforeItsSaveEndsAtOnceWithNothingLeftRunning) {
    const SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    const QString folder = dir_.path() + QStringLiteral("/concentrador/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto threadsOf = [&](const Station& station, int milliseconds,
                               const std::function<void()>& meanwhile = {}) {
        QElapsedTimer clock;
        clock.start();
        const auto driver =
            startDriver(station, {QStringLiteral("--leave"), QString::number(milliseconds)});
        if (meanwhile)
            meanwhile();
        EXPECT_TRUE(driver->waitForFinished(milliseconds + 20000));
        EXPECT_EQ(driver->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(driver->exitCode(), 0) << driver->readAllStandardError().toStdString();
        EXPECT_LT(clock.elapsed(), milliseconds + 20000);
        const QString out = QString::fromUtf8(driver->readAllStandardOutput()).trimmed();
        EXPECT_TRUE(out.startsWith(QStringLiteral("threads "))) << out.toStdString();
        return out.section(QLatin1Char(' '), 1, 1).toInt();
    };
    const int nowhere = threadsOf(addStation(51, 0, folder), 300);
    EXPECT_GE(nowhere, 1);

    const Station toSilent =
        addStation(52, 0,
                   server()
                       .uri(login_, database())
                       .replace(QString::number(server().port()), QString::number(silent.port())));
    EXPECT_EQ(threadsOf(toSilent, 1000), nowhere);
    // Saved instead, that station waits for its silent server (the connection started ahead)
    // no longer than its time-out, and reports the failure.
    QElapsedTimer saving;
    saving.start();
    const DriverRun timedOut = save(toSilent, {QStringLiteral("--timeout"), QStringLiteral("2")});
    EXPECT_GE(saving.elapsed(), 2000);
    EXPECT_LT(saving.elapsed(), 30000);
    EXPECT_EQ(timedOut.result, kFailed) << timedOut.errors.toStdString();
    EXPECT_TRUE(toSilent.log().contains(QStringLiteral("timeout expired")))
        << toSilent.log().toStdString();

    // The real server: the station's session stands while the driver only runs its event loop.
    const Station toServer = addStation(53, 0);
    EXPECT_EQ(threadsOf(toServer, 8000,
                        [&] {
                            QElapsedTimer clock;
                            clock.start();
                            while (psql(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                       "WHERE usename = '%1' AND state = 'idle'")
                                            .arg(login_)) != QStringLiteral("1")) {
                                ASSERT_LT(clock.elapsed(), 7000) << "no session made ahead";
                                QThread::msleep(50);
                            }
                        }),
              nowhere);
}

} // namespace

} // namespace sondix::test
