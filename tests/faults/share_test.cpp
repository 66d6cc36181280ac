// The concentrator's share goes away and comes back: its folder missing, its file locked by
// another process past the time-out, the share read-only. Every save meanwhile stores its row and
// says the forwarding failed; the first save after the share is back brings them all, once.
#include "fault_fixture.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace sondix::test {

namespace {

// Runs a command of the system; true when it ends with 0.
bool system(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // False as well when the program cannot be started or is still running after 30 seconds.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

enum class Away { FolderMissing, LockedPastTimeOut, ReadOnly };

// The name becomes the end of the test's name, where gtest accepts only letters, digits and
// underscores, and it must differ between cases.
struct ShareCase {
    const char* name;
    Away away;
};

// goAway and comeBack are a pair and must get the same value. What has to be undone is kept in
// holder_ and mounted_, so TearDown can clean up when an assertion ends the test between the two.
class ShareTest : public ::testing::TestWithParam<ShareCase> {
protected:
    void goAway(Away away) {
        // Without its final slash the path can take a suffix: concentrador becomes
        // concentrador-fuera beside it, not an entry inside it.
        const QString folder = site_.concentratorFolder().chopped(1);
        switch (away) {
        case Away::FolderMissing:
            ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-fuera")));
            break;
        case Away::LockedPastTimeOut:
            holder_.start(QStringLiteral("sqlite3"), {site_.concentratorFile()});
            ASSERT_TRUE(holder_.waitForStarted());
            // BEGIN EXCLUSIVE prints nothing, so the count is there to produce output that can be
            // waited for. The shell's input stays open afterwards, which keeps the process and its
            // transaction alive during the saves.
            holder_.write("BEGIN EXCLUSIVE;\nSELECT count(*) FROM tbl_app_datos;\n");
            ASSERT_TRUE(holder_.waitForReadyRead(30000)); // the lock is held
            break;
        case Away::ReadOnly:
            // Root writes through file modes, so a read-only mount stands for the share then.
            if (geteuid() == 0) {
                // Binding the folder onto itself makes it a mount of its own, so the remount below
                // turns only this folder read-only and not the file system around it.
                ASSERT_TRUE(
                    system(QStringLiteral("mount"), {QStringLiteral("--bind"), folder, folder}));
                // Noted before the remount, so that TearDown unmounts the folder even if the
                // remount fails.
                mounted_ = folder;
                ASSERT_TRUE(
                    system(QStringLiteral("mount"),
                           {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder}));
            } else {
                ASSERT_TRUE(QFile::setPermissions(site_.concentratorFile(), QFile::ReadOwner));
                // SQLite creates its journal beside the database, so the folder loses its write
                // permission too. The execute permission stays, or the file inside could not be
                // reached at all.
                ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            }
            break;
        }
    }

    void comeBack(Away away) {
        const QString folder = site_.concentratorFolder().chopped(1);
        switch (away) {
        case Away::FolderMissing:
            ASSERT_TRUE(QDir().rename(folder + QStringLiteral("-fuera"), folder));
            break;
        case Away::LockedPastTimeOut:
            // COMMIT releases the lock, and closing the channel gives the shell its end of input,
            // at which it exits.
            holder_.write("COMMIT;\n");
            holder_.closeWriteChannel();
            ASSERT_TRUE(holder_.waitForFinished(30000));
            break;
        case Away::ReadOnly:
            // Follows what goAway did rather than asking for the user again: a noted mount means
            // the root branch was taken.
            if (!mounted_.isEmpty()) {
                ASSERT_TRUE(system(QStringLiteral("umount"), {mounted_}));
                // Cleared so that TearDown does not unmount the folder a second time.
                mounted_.clear();
            } else {
                ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ExeOwner));
                ASSERT_TRUE(QFile::setPermissions(site_.concentratorFile(),
                                                  QFile::ReadOwner | QFile::WriteOwner));
            }
            break;
        }
    }

    // Runs after a failed assertion too, and before the members are destroyed: the folder has to
    // be unmounted by the time site_ removes its temporary directory.
    void TearDown() override {
        if (!mounted_.isEmpty())
            system(QStringLiteral("umount"), {mounted_});
        if (holder_.state() != QProcess::NotRunning) {
            holder_.kill();
            holder_.waitForFinished();
        }
    }

    // Declared first and so destroyed last, after the process that may have the concentrator file
    // open.
    Site site_;
    QProcess holder_;
    QString mounted_;
};

TEST_P(ShareTest, RowsSavedMeanwhileArriveOnceWithTheFirstSaveAfter) {
    const Station station = site_.addStation(3);
    // One second instead of the driver's default keeps the three saves against the locked file
    // short.
    const QStringList shortWait{QStringLiteral("--timeout"), QStringLiteral("1")};
    // This save puts one row in both files, the starting point for the counts below.
    ASSERT_EQ(runDriver(station, shortWait).result, QStringLiteral("forwarded"));

    ASSERT_NO_FATAL_FAILURE(goAway(GetParam().away));
    for (int i = 0; i < 3; ++i) {
        const DriverRun run = runDriver(station, shortWait);
        // Exit code 1 means the row was stored and only the forwarding failed; an error before the
        // forwarding would give 3. EXPECT lets the loop go on to comeBack.
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_EQ(run.result, QStringLiteral("failed"));
    }
    ASSERT_NO_FATAL_FAILURE(comeBack(GetParam().away));
    // Read before the next save: still the first row alone, so none of the three failed saves left
    // anything in the concentrator.
    EXPECT_EQ(rowCount(site_.concentratorFile()), 1);

    const DriverRun back = runDriver(station, shortWait);
    EXPECT_EQ(back.result, QStringLiteral("forwarded")) << back.errors.toStdString();
    // One row from before, three from the failed saves and one from the save just made: 1 + 3 + 1
    // = 5.
    EXPECT_EQ(rowCount(station.database()), 5);
    EXPECT_EQ(rowCount(site_.concentratorFile()), 5);
    EXPECT_EQ(rowsMissingFromConcentrator(site_, station), 0);
    expectSound(site_.concentratorFile());
    expectSound(station.database());
    // Each failure left its cause beside the station database.
    QFile log(station.folder() + QStringLiteral("/sondix.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // One line for each of the three failed saves; the two forwarded ones must add none.
    EXPECT_EQ(log.readAll().count('\n'), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Shares, ShareTest,
    ::testing::Values(ShareCase{"FolderMissing", Away::FolderMissing},
                      ShareCase{"LockedPastTheTimeOut", Away::LockedPastTimeOut},
                      ShareCase{"ReadOnly", Away::ReadOnly}),
    [](const ::testing::TestParamInfo<ShareCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace sondix::test
