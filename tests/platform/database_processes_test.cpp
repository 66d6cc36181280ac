// Other processes on the same file: a lock held past the time-out, and two inserting at once.
#include "database_fixture.h"
#include "sondix/platform/database.h"
#include "sondix/schema.h"

#include "sondix/platform/error.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <future>
#include <memory>

using sondix::platform::Connection;
using sondix::platform::Query;
using sondix::test::errorOf;
using sondix::test::FreshDatabase;

namespace {

// Generous bounds for a child to answer, only so that a broken helper cannot hang the run.
constexpr int kChildWaitMs = 60000;

// Returns once the helper has printed its first word, so a test goes on only when the lock is
// already held ("locked") or the helper stands waiting for its line ("ready").
std::unique_ptr<QProcess> startHelper(const QStringList& arguments, const char* firstWord) {
    auto process = std::make_unique<QProcess>();
    // The helper's error text goes straight to the test's own error output, which leaves standard
    // output to the words read here.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(SONDIX_DB_HELPER), arguments);
    EXPECT_TRUE(process->waitForStarted(kChildWaitMs));
    // One wait may bring only part of a line, hence the loop. If the helper stops early, the state
    // check ends the loop and the comparison below fails on what it left.
    while (!process->canReadLine() && process->state() == QProcess::Running)
        process->waitForReadyRead(kChildWaitMs);
    EXPECT_EQ(process->readLine().trimmed(), QByteArray(firstWord));
    return process;
}

// Ends the helper's wait for a line: a "lock" helper then exits and drops its lock, an "insert"
// helper starts inserting.
void release(QProcess& process) {
    process.write("go\n");
    process.closeWriteChannel();
}

void expectCleanExit(QProcess& process) {
    EXPECT_TRUE(process.waitForFinished(kChildWaitMs));
    // The exit code means something only after a normal exit. The helper returns 1 for a platform
    // error and 2 for bad arguments.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace

TEST_F(FreshDatabase, FileLockedByAnotherProcessPastTheTimeOutFailsTheOpen) {
    const QString folder = home.stationFolder() + QLatin1Char('/');
    auto holder = startHelper({QStringLiteral("lock"), stringForFolder(folder)}, "locked");

    Connection cnn(stringForFolder(folder));
    // Set before the open, because it is the open that has to wait for the lock here.
    cnn.setCommandTimeout(1);
    const QString error = errorOf([&] { cnn.open(); });
    EXPECT_TRUE(error.contains(QStringLiteral("database is locked"))) << error.toStdString();
    EXPECT_TRUE(error.contains(file())) << error.toStdString();
    EXPECT_FALSE(cnn.isOpen());

    release(*holder);
    expectCleanExit(*holder);
    cnn.open(); // the lock was the only obstacle
    EXPECT_TRUE(cnn.isOpen());
}

TEST_F(FreshDatabase, TwoProcessesInsertingAtOnceBothLand) {
    const QString folder = home.stationFolder() + QLatin1Char('/');
    constexpr int kEach = 25;
    auto first = startHelper({QStringLiteral("insert"), stringForFolder(folder),
                              QStringLiteral("M1-"), QString::number(kEach)},
                             "ready");
    // Both helpers are started and waiting before either is released, so process start-up does not
    // keep their inserts apart.
    auto second = startHelper({QStringLiteral("insert"), stringForFolder(folder),
                               QStringLiteral("M2-"), QString::number(kEach)},
                              "ready");
    release(*first);
    release(*second);
    expectCleanExit(*first);
    expectCleanExit(*second);

    // Every row is there: counted into a table of the test's own, read through a query.
    Connection cnn(stringForFolder(folder));
    // Query takes only "select * from" a table, so the sums are stored as a table first. LIKE
    // gives 1 or 0 per row: ids M1-0 to M1-24 make m1 25, and 50 distinct ids show that none was
    // lost or doubled.
    cnn.execute(QStringLiteral("CREATE TABLE tally AS SELECT "
                               "sum(Id LIKE 'M1-%') AS m1, sum(Id LIKE 'M2-%') AS m2, "
                               "count(DISTINCT Id) AS ids FROM tbl_app_datos"));
    Query tally;
    tally.setConnection(&cnn);
    tally.setSql(QStringLiteral("select * from tally"));
    tally.open();
    EXPECT_EQ(tally.asInteger(QStringLiteral("m1")), kEach);
    EXPECT_EQ(tally.asInteger(QStringLiteral("m2")), kEach);
    EXPECT_EQ(tally.asInteger(QStringLiteral("ids")), 2 * kEach);
}

TEST_F(FreshDatabase, AWaitForALockFailsAsBusyAtTheTimeOutOrEndsWithTheRelease) {
    const QString folder = home.stationFolder() + QLatin1Char('/');
    auto holder = startHelper({QStringLiteral("lock"), stringForFolder(folder)}, "locked");

    Connection impatient(stringForFolder(folder));
    impatient.setCommandTimeout(1);
    QElapsedTimer clock;
    clock.start();
    try {
        impatient.open();
        ADD_FAILURE() << "opened a file locked by another process";
    } catch (const sondix::platform::DatabaseError& e) {
        EXPECT_TRUE(e.isBusy()) << e.what();
        EXPECT_EQ(e.file(), file());
    }
    EXPECT_GE(clock.elapsed(), 1000); // it waited the whole time-out before giving up

    // A patient connection waiting meanwhile goes on once the lock is released.
    std::future<void> patient = std::async(std::launch::async, [&] {
        Connection cnn(stringForFolder(folder));
        cnn.setCommandTimeout(60);
        cnn.execute(QStringLiteral("UPDATE tbl_app_Consecutivo SET Equipo = ?"),
                    {QStringLiteral("M9-")});
    });
    QThread::msleep(300);
    // Still pending after 300 ms means the update is blocked. Had it gone through or failed, the
    // future would be ready.
    EXPECT_EQ(patient.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    release(*holder);
    expectCleanExit(*holder);
    patient.get(); // rethrows a failure
    Query conse;
    // A new connection reads the value back, so it comes from the file and not from the patient
    // connection.
    Connection cnn(stringForFolder(folder));
    conse.setConnection(&cnn);
    conse.setSql(QStringLiteral("select * from tbl_app_Consecutivo"));
    conse.open();
    EXPECT_EQ(conse.asText(QStringLiteral("Equipo")), QStringLiteral("M9-"));
}
