// The concentrator on a real server: every response once, whatever was sent before; the same
// counts as the file concentrator; nothing half-inserted when a statement fails or the server
// dies in the middle of a transaction.
#include "central_fixture.h"
#include "sample.h"

#include "sondix/central/concentrator_opener.h"
#include "sondix/central/server.h"
#include "sondix/central/server_concentrator.h"
#include "sondix/central/server_schema.h"
#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"
#include "temp_env.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <future>
#include <thread>

namespace sondix::test {

namespace {

using survey::Concentrator;
using survey::Response;

QList<Response> responsesOf(int machine, int first, int count) {
    QList<Response> responses;
    for (int n = first; n < first + count; ++n)
        responses.append(sampleResponse(machine, n));
    return responses;
}

class ServerConcentratorTest : public CentralTest {
protected:
    void SetUp() override {
        CentralTest::SetUp();
        makeSchema();
    }

    QList<Response> stored() const {
        central::Session session(adminUri(), 30);
        QList<Response> responses;
        central::readServerResponses(session,
                                     [&](const Response& response) { responses.append(response); });
        return responses;
    }

    QString count() const { return psql(QStringLiteral("SELECT count(*) FROM tbl_app_datos")); }
};

void expectOutcome(const Concentrator::Outcome& outcome, int added, int alreadyThere,
                   int idClashes = 0) {
    EXPECT_EQ(outcome.added, added);
    EXPECT_EQ(outcome.alreadyThere, alreadyThere);
    EXPECT_EQ(outcome.idClashes, idClashes);
}

TEST_F(ServerConcentratorTest, AStationInsertsWhatTheServerLacksExactlyOnce) {
    const auto concentrator = central::openConcentrator(uriOf(login(central::kStationRole)));
    const QList<Response> first = responsesOf(1, 1, 4);
    expectOutcome(concentrator->insertMissing(first + QList<Response>{first.at(2)}), 4, 1);
    // The station's next save: its current row, then the whole backlog again.
    const Response current = sampleResponse(1, 5);
    expectOutcome(concentrator->insertMissing(QList<Response>{current} + first), 1, 4);
    // A dry run counts and keeps nothing.
    expectOutcome(concentrator->insertMissing({sampleResponse(1, 6)}, true), 1, 0);

    EXPECT_EQ(stored(), first + QList<Response>{current});
    // The stored digest is the response's own, and psql reads the row as it was sent.
    const Response& one = first.at(0);
    EXPECT_EQ(psql(QStringLiteral("SELECT encode(\"Huella\", 'hex') FROM tbl_app_datos WHERE "
                                  "\"Id\" = 'M1-1'")),
              QString::fromLatin1(one.digest().toHex()));
    QStringList values;
    for (const QVariant& value : one.values())
        values.append(value.toString());
    EXPECT_EQ(psql(QStringLiteral("SELECT %1 FROM tbl_app_datos WHERE \"Id\" = 'M1-1'")
                       .arg(central::responseColumnList())),
              values.join(QLatin1Char('|')));
}

TEST_F(ServerConcentratorTest, CountsAsTheFileConcentratorCounts) {
    // The facilitator's login may insert and read: the Id clashes are counted too.
    psql(QStringLiteral("CREATE ROLE facilitador_%1 IN ROLE sondix_lector, sondix_estacion")
             .arg(database()));
    const QString facilitator = login(QStringLiteral("facilitador_") + database());
    TempDataHome home;
    const QString share = QStringLiteral(R"(\\srv\enc\)");
    makeConcentrator(share);

    const auto server = central::openConcentrator(uriOf(facilitator));
    const auto file = central::openConcentrator(platform::mapPath(share));
    const QList<QList<Response>> batches = {
        responsesOf(1, 1, 3),
        {sampleResponse(1, 2), sampleResponse(1, 2, 1), sampleResponse(1, 2, 1),
         sampleResponse(1, 4)},
        {sampleResponse(2, 1), sampleResponse(2, 1, 7), sampleResponse(2, 1, 8)},
        responsesOf(1, 1, 5) + responsesOf(2, 1, 1),
    };
    for (bool dryRun : {true, false})
        for (const QList<Response>& batch : batches) {
            const Concentrator::Outcome expected = file->insertMissing(batch, dryRun);
            const Concentrator::Outcome outcome = server->insertMissing(batch, dryRun);
            EXPECT_EQ(outcome.added, expected.added);
            EXPECT_EQ(outcome.alreadyThere, expected.alreadyThere);
            EXPECT_EQ(outcome.idClashes, expected.idClashes);
        }
    platform::Connection cnn(concentratorConnectionString(share));
    EXPECT_EQ(stored(), survey::readResponses(cnn));
    EXPECT_EQ(count(), QStringLiteral("9"));
}

// Only the digest says "already there": a response another key refuses (the arrival order after
// an administrator restarted it, a unique key added on the Id) is a failure, reported, and goes
// in with a later forwarding once the server takes it.
TEST_F(ServerConcentratorTest, OnlyAClashOnTheDigestMeansAlreadyThere) {
    psql(QStringLiteral("CREATE ROLE facilitador_%1 IN ROLE sondix_lector, sondix_estacion")
             .arg(database()));
    const QString logins[] = {login(central::kStationRole),
                              login(QStringLiteral("facilitador_") + database())};
    int machine = 10;
    for (const QString& name : logins) {
        SCOPED_TRACE(name.toStdString());
        ++machine;
        const auto concentrator = central::openConcentrator(uriOf(name));
        const QList<Response> first = responsesOf(machine, 1, 3);
        expectOutcome(concentrator->insertMissing(first), 3, 0);
        const auto expectRefused = [&](const QList<Response>& responses, const char* key) {
            const QString before = count();
            try {
                concentrator->insertMissing(responses);
                ADD_FAILURE() << "taken as already there";
            } catch (const central::ServerError& e) {
                EXPECT_EQ(e.sqlState(), QStringLiteral("23505")) << e.message().toStdString();
                EXPECT_TRUE(e.isConstraint());
                EXPECT_TRUE(e.message().contains(QLatin1String(key))) << e.message().toStdString();
            }
            EXPECT_EQ(count(), before);
        };
        // The arrival order set back to the first of these rows, as a restart of it does.
        psql(QStringLiteral("SELECT setval(pg_get_serial_sequence('tbl_app_datos', 'Llegada'), "
                            "min(\"Llegada\"), false) FROM tbl_app_datos"));
        expectRefused({sampleResponse(machine, 4)}, "tbl_app_datos_llegada");
        expectRefused(QList<Response>{first.at(0), sampleResponse(machine, 4)},
                      "tbl_app_datos_llegada");
        // A true duplicate is no clash, whatever the arrival order says.
        expectOutcome(concentrator->insertMissing({first.at(1)}), 0, 1);
        psql(QStringLiteral("SELECT setval(pg_get_serial_sequence('tbl_app_datos', 'Llegada'), "
                            "max(\"Llegada\")) FROM tbl_app_datos"));
        expectOutcome(concentrator->insertMissing({first.at(0), sampleResponse(machine, 4)}), 1, 1);

        psql(QStringLiteral("CREATE UNIQUE INDEX id_unico ON tbl_app_datos (\"Id\")"));
        const Response otherContents = sampleResponse(machine, 4, 1);
        expectRefused({otherContents}, "id_unico");
        expectOutcome(concentrator->insertMissing({sampleResponse(machine, 4)}), 0, 1);
        psql(QStringLiteral("DROP INDEX id_unico"));
        expectOutcome(concentrator->insertMissing({otherContents}), 1, 0,
                      name == logins[1] ? 1 : 0);
        psql(QStringLiteral("DELETE FROM tbl_app_datos")); // the next login's Ids start afresh
    }
}

TEST_F(ServerConcentratorTest, AFailingStatementLeavesNothingInserted) {
    const auto concentrator = central::openConcentrator(uriOf(login(central::kStationRole)));
    // The second statement of the transaction fails (an Id longer than the column's 255).
    QList<Response> responses = responsesOf(3, 1, 700);
    responses[650].id = QString(256, QLatin1Char('x'));
    try {
        concentrator->insertMissing(responses);
        ADD_FAILURE() << "the insert was accepted";
    } catch (const central::ServerError& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("22001")) << e.message().toStdString();
    }
    EXPECT_EQ(count(), QStringLiteral("0"));
    // A database without our table refuses the station (already when it opens the concentrator).
    server().createDatabase(database() + QStringLiteral("_vacia"));
    const QString emptyUri =
        server().uri(login(central::kStationRole), database() + QStringLiteral("_vacia"));
    try {
        central::openConcentrator(emptyUri)->insertMissing({sampleResponse(3, 1)});
        ADD_FAILURE() << "a database without the table took the response";
    } catch (const central::ServerError& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("tbl_app_datos")));
    }
}

TEST_F(ServerConcentratorTest, ASessionTheServerEndsDuringTheInsertIsMadeAgainAndKeepsEachRowOnce) {
    const QString station = login(central::kStationRole);
    const auto concentrator = central::openConcentrator(uriOf(station));
    const pid_t backend = pid_t(
        psql(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE usename = '%1'").arg(station))
            .toInt());
    ASSERT_GT(backend, 0);
    // The session's server process is held still and told to end; it goes on only once the
    // insert has long been sent, so it ends the session in the middle of the statement.
    ASSERT_EQ(::kill(backend, SIGSTOP), 0);
    psql(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
    std::thread release([backend] {
        QThread::msleep(500);
        ::kill(backend, SIGCONT);
    });
    Concentrator::Outcome outcome;
    try {
        outcome = concentrator->insertMissing(responsesOf(4, 1, 3));
    } catch (const central::ServerError& e) {
        ADD_FAILURE() << "the insert failed: " << e.message().toStdString();
    }
    release.join();
    expectOutcome(outcome, 3, 0);
    EXPECT_EQ(count(), QStringLiteral("3"));
}

TEST_F(ServerConcentratorTest, AServerKilledInTheMiddleOfATransactionKeepsNoneOfIt) {
    // The 900th row of the backlog, in the transaction's second insert, waits long enough for
    // the server to be killed under it.
    psql(QStringLiteral(
        "CREATE FUNCTION espera() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN IF NEW.\"Id\" = "
        "'M4-900' THEN PERFORM pg_sleep(60); END IF; RETURN NEW; END$$; CREATE TRIGGER espera "
        "BEFORE INSERT ON tbl_app_datos FOR EACH ROW EXECUTE FUNCTION espera()"));
    const QString uri = uriOf(login(central::kStationRole));
    QProcess station;
    station.start(QStringLiteral(SONDIX_CENTRAL_HELPER),
                  {uri, QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("1200")});
    ASSERT_TRUE(station.waitForReadyRead(30000));
    ASSERT_EQ(station.readLine().trimmed(), QByteArray("ready"));
    station.write("go\n");
    ASSERT_TRUE(station.waitForBytesWritten(10000));

    QElapsedTimer clock;
    clock.start();
    while (psql(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = "
                               "'PgSleep'")) != QStringLiteral("1")) {
        ASSERT_LT(clock.elapsed(), 30000) << "the insert never reached row 900";
        QThread::msleep(20);
    }
    server().kill();
    ASSERT_TRUE(station.waitForFinished(30000));
    EXPECT_EQ(station.exitCode(), 1);
    EXPECT_TRUE(station.readAllStandardError().contains("SQLSTATE 08006"));
    server().start();
    EXPECT_EQ(count(), QStringLiteral("0"));

    // The next forwarding after the server is back brings the whole backlog, once.
    psql(QStringLiteral("DROP TRIGGER espera ON tbl_app_datos"));
    const auto concentrator = central::openConcentrator(uri);
    expectOutcome(concentrator->insertMissing(responsesOf(4, 1, 1201)), 1201, 0);
    EXPECT_EQ(stored(), responsesOf(4, 1, 1201));
}

TEST_F(ServerConcentratorTest, TheVictimOfADeadlockTriesAgainAndNothingArrivesTwice) {
    // Another writer holds response A and then wants B, while the concentrator holds B and
    // waits for A: the server breaks the cycle by ending one of the two transactions.
    const Response a = sampleResponse(5, 1);
    const Response b = sampleResponse(5, 2);
    const QString insert = QStringLiteral("INSERT INTO tbl_app_datos (%1, \"Huella\") VALUES "
                                          "(%2) ON CONFLICT DO NOTHING");
    QStringList marks;
    for (int i = 1; i <= 117; ++i)
        marks.append(QLatin1Char('$') + QString::number(i));
    const auto values = [](const Response& r) { return r.values() << r.digest(); };
    central::Session other(adminUri(), 30);
    central::Transaction holding(other);
    other.execute(insert.arg(central::responseColumnList(), marks.join(QLatin1Char(','))),
                  values(a));

    const auto concentrator = central::openConcentrator(uriOf(login(central::kStationRole)));
    auto forwarding = std::async(std::launch::async, [&] {
        return concentrator->insertMissing(QList<Response>(600, b) << a);
    });
    QElapsedTimer clock;
    clock.start();
    while (psql(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted")) ==
           QStringLiteral("0")) {
        ASSERT_LT(clock.elapsed(), 30000) << "the concentrator never waited for A";
        QThread::msleep(20);
    }
    bool otherWasVictim = false;
    try {
        other.execute(insert.arg(central::responseColumnList(), marks.join(QLatin1Char(','))),
                      values(b));
        holding.commit();
    } catch (const central::ServerError& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("40P01")) << e.message().toStdString();
        otherWasVictim = true;
    }
    const Concentrator::Outcome outcome = forwarding.get();
    EXPECT_EQ(outcome.added + outcome.alreadyThere, 601);
    EXPECT_EQ(outcome.added, otherWasVictim ? 2 : 0);
    EXPECT_EQ(stored(), (QList<Response>{otherWasVictim ? b : a, otherWasVictim ? a : b}));
}

} // namespace

} // namespace sondix::test
