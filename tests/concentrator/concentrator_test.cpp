// The file concentrator: every response exactly once, in one transaction under the write lock.
#include "sample.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"
#include "sondix/platform/statements.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/survey/concentrator.h"
#include "temp_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

using sondix::survey::Concentrator;
using sondix::survey::Response;
using sondix::test::sampleResponse;

namespace {

// The trailing backslash matters: file names are appended straight onto this folder, here and in
// makeConcentrator.
const QString kShare = QStringLiteral(R"(\\srv\enc\)");

// Gives each test its own empty concentrator at kShare, already carrying the Id index. The readers
// below open a connection of their own on each call, so they see what has been committed to the
// file and not what the concentrator under test believes.
class FileConcentrator : public ::testing::Test {
protected:
    void SetUp() override { sondix::test::makeConcentrator(kShare); }

    // The local path behind the share, for tests that handle the file itself. It relies on mapPath
    // keeping the trailing separator.
    QString file() const {
        return sondix::platform::mapPath(kShare) + QStringLiteral("DBEncuesta.mdb");
    }

    // Every stored row, in stored order, in forwarded form (read by our own reader).
    QList<Response> stored() {
        sondix::platform::Connection cnn(sondix::concentratorConnectionString(kShare));
        return sondix::survey::readResponses(cnn);
    }

    // How many rows are stored more than once, comparing whole rows.
    int duplicates() {
        // Subtracts the distinct rows from all rows, so one row stored three times counts as 2,
        // and 0 means that no row has a copy. Rows sharing an Id but differing in any column are
        // not duplicates here.
        sondix::platform::Connection cnn(sondix::concentratorConnectionString(kShare));
        sondix::platform::Rows rows(
            cnn, QStringLiteral("SELECT count(*) - (SELECT count(*) FROM (SELECT DISTINCT * FROM "
                                "tbl_app_datos)) FROM tbl_app_datos"));
        EXPECT_TRUE(rows.next());
        return rows.asInteger(0);
    }

    // The raw database file, for checking that a call wrote nothing at all. An unopenable file
    // gives an empty array.
    QByteArray bytes() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // As a member it is constructed before SetUp creates the concentrator and outlives the test
    // body.
    sondix::test::TempDataHome home;
};

// Field order matters, since the tests fill this by position: {3, 1, 0} is three already there,
// one added, no clash. Each offered row counts as either already there or added, so those two sum
// to the length of the list; a clash is an added row and is counted in both figures.
struct Expected {
    int alreadyThere;
    int added;
    int idClashes;
};

// The checks do not stop the test, so all three figures are reported for a failing step, and
// `what` tells which step it was.
void expectOutcome(const Concentrator::Outcome& got, Expected want, const char* what) {
    EXPECT_EQ(got.alreadyThere, want.alreadyThere) << what;
    EXPECT_EQ(got.added, want.added) << what;
    EXPECT_EQ(got.idClashes, want.idClashes) << what;
}

} // namespace

TEST_F(FileConcentrator, InsertsWhatItLacksExactlyOnceAndNeverTwice) {
    const auto concentrator = sondix::survey::openFileConcentrator(kShare);
    const Response a = sampleResponse(1, 1);
    const Response b = sampleResponse(1, 2);
    const Response c = sampleResponse(2, 1);
    const Response d = sampleResponse(2, 2);
    expectOutcome(concentrator->insertMissing({a, b, c}), {0, 3, 0}, "first");
    expectOutcome(concentrator->insertMissing({a, b, c, d}), {3, 1, 0}, "again, one new");
    // A repeated row that is already stored counts once per appearance: d, d and a make 3.
    expectOutcome(concentrator->insertMissing({d, d, a}), {3, 0, 0}, "all held");
    expectOutcome(concentrator->insertMissing({}), {0, 0, 0}, "nothing");
    EXPECT_EQ(stored(), (QList<Response>{a, b, c, d})); // in the given order
    EXPECT_EQ(duplicates(), 0);
}

TEST_F(FileConcentrator, TheSameRowTwiceInOneListIsOneResponse) {
    const auto concentrator = sondix::survey::openFileConcentrator(kShare);
    const Response a = sampleResponse(1, 1);
    // The first copy is added and the other two find it there, although nothing was stored when
    // the call began.
    expectOutcome(concentrator->insertMissing({a, a, a}), {2, 1, 0}, "three copies");
    EXPECT_EQ(stored(), QList<Response>{a});
}

// Two workstations given one machine number: both rows are kept and the second is a clash.
TEST_F(FileConcentrator, SameIdWithOtherContentsIsKeptAndCountedAsAClash) {
    const auto concentrator = sondix::survey::openFileConcentrator(kShare);
    const Response first = sampleResponse(4, 9);
    const Response second = sampleResponse(4, 9, 1);
    Response otherComment = first;
    otherComment.comments[1] = QStringLiteral("otra");
    ASSERT_EQ(first.id, second.id);
    expectOutcome(concentrator->insertMissing({first}), {0, 1, 0}, "first");
    // Against the stored first row, second and otherComment each share its Id but not its
    // contents: two added, two clashes. The last entry repeats a row added earlier in the same
    // list, so it is already there.
    expectOutcome(concentrator->insertMissing({second, otherComment, second}), {1, 2, 2},
                  "clashes");
    // Once stored, rows with a shared Id are no longer clashes: only a newly added row counts as
    // one.
    expectOutcome(concentrator->insertMissing({otherComment, first, second}), {3, 0, 0},
                  "all held");
    EXPECT_EQ(stored(), (QList<Response>{first, second, otherComment}));
}

// The forwarded copy of a station row is that row: what the station sent is already there.
TEST_F(FileConcentrator, ARowForwardedByTheStationIsAlreadyThere) {
    const Response forwarded = sampleResponse(7, 15);
    sondix::platform::Connection station(sondix::concentratorConnectionString(kShare));
    // Writes the row with the plain insert command, bypassing insertMissing, so the match below
    // depends on the stored values alone.
    station.execute(sondix::survey::insertCommand(), forwarded.values());
    station.close();
    const auto concentrator = sondix::survey::openFileConcentrator(kShare);
    expectOutcome(concentrator->insertMissing({forwarded}), {1, 0, 0}, "forwarded before");
}

TEST_F(FileConcentrator, DryRunCountsTheSameAndChangesNothing) {
    const auto concentrator = sondix::survey::openFileConcentrator(kShare);
    const Response a = sampleResponse(1, 1);
    concentrator->insertMissing({a});
    const QByteArray before = bytes();
    // Traced against the stored a: a is there, M1-2 is added, its copy is there, the variant of
    // M1-1 clashes with a, and the variant of M1-2 clashes with a row from this same list. That
    // makes 2 there, 3 added and 2 clashes, so a dry run has to count rows it has not stored.
    const QList<Response> offered{a, sampleResponse(1, 2), sampleResponse(1, 2),
                                  sampleResponse(1, 1, 3), sampleResponse(1, 2, 3)};
    const Expected want{2, 3, 2};
    expectOutcome(concentrator->insertMissing(offered, true), want, "dry run");
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(stored(), QList<Response>{a});
    // The same list gives the same figures only if the dry run left nothing behind; otherwise all
    // five would be already there.
    expectOutcome(concentrator->insertMissing(offered), want, "the real run");
}

TEST_F(FileConcentrator, AFailureHalfWayLeavesNothingInserted) {
    const auto concentrator = sondix::survey::openFileConcentrator(kShare);
    const Response held = sampleResponse(1, 1);
    concentrator->insertMissing({held});
    Response tooLong = sampleResponse(1, 3);
    tooLong.id = QString(256, QLatin1Char('M')); // refused by the column's check
    try {
        // The refused row stands in the middle, so M1-2 has its turn before the failure and must
        // be undone with it.
        concentrator->insertMissing({sampleResponse(1, 2), tooLong, sampleResponse(1, 4)});
        ADD_FAILURE() << "a refused row did not fail the insert";
    } catch (const sondix::platform::DatabaseError& e) {
        EXPECT_TRUE(e.isConstraint()) << e.what();
        // The error names the mapped local file, not the share path.
        EXPECT_EQ(e.file(), file());
    }
    EXPECT_EQ(stored(), QList<Response>{held});
    // The concentrator is usable afterwards: the failed rows go in with a later call.
    expectOutcome(concentrator->insertMissing({sampleResponse(1, 2), held}), {1, 1, 0}, "after");
}

TEST_F(FileConcentrator, AConcentratorMadeBeforeTheIndexGetsIt) {
    const QString old = QStringLiteral(R"(\\srv\viejo\)");
    sondix::test::makeConcentrator(old, false);
    // Counts the indexes on the responses table through a new connection each time. A fresh table
    // without the Id index has none, so the count is 0 or 1.
    const auto indexes = [&] {
        sondix::platform::Connection cnn(sondix::concentratorConnectionString(old));
        sondix::platform::Rows rows(
            cnn, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND "
                                "tbl_name = 'tbl_app_datos'"));
        EXPECT_TRUE(rows.next());
        return rows.asInteger(0);
    };
    ASSERT_EQ(indexes(), 0);
    // Opening alone does not have to add the index; it is expected after the first real insert.
    const auto concentrator = sondix::survey::openFileConcentrator(old);
    concentrator->insertMissing({sampleResponse(1, 1)}, true);
    EXPECT_EQ(indexes(), 0); // a dry run changes nothing
    concentrator->insertMissing({sampleResponse(1, 1)});
    EXPECT_EQ(indexes(), 1);
}

TEST_F(FileConcentrator, ATableOfAnotherWidthIsRefusedBeforeAnyInsert) {
    const QString wide = QStringLiteral(R"(\\srv\ancho\)");
    QDir().mkpath(sondix::platform::mapPath(wide));
    sondix::schema::Table table = sondix::schema::responses();
    // One column more than the 116 of a response row.
    table.columns.append({QStringLiteral("Extra"), sondix::schema::ColumnType::Integer});
    sondix::platform::createDatabase(wide + sondix::kDatabaseFileName, sondix::databasePassword(),
                                     {sondix::schema::createStatement(table)});
    // Opening stays outside the try block: the width is expected to be refused by insertMissing,
    // not here.
    const auto concentrator = sondix::survey::openFileConcentrator(wide);
    try {
        concentrator->insertMissing({sampleResponse(1, 1)});
        ADD_FAILURE() << "117 columns accepted";
    } catch (const sondix::platform::DatabaseError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("117 columns")))
            << e.what();
    }
}

// Two processes offering overlapping sets at the same moment, in small batches so that their
// transactions interleave: every response is stored once, and each one was added by one of them.
TEST_F(FileConcentrator, TwoProcessesInsertingOverlappingSetsNeverDuplicate) {
    struct Run {
        int first;
        int count;
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    };
    // The ranges are 0 to 299, 150 to 449 and 100 to 199. Together they offer 700 responses but
    // cover only the 450 numbers from 0 to 449, and 150 to 199 is offered by all three.
    Run runs[] = {{0, 300}, {150, 300}, {100, 100}};
    for (Run& run : runs) {
        run.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.process->start(QStringLiteral(SONDIX_CONCENTRATOR_HELPER),
                           {kShare, QStringLiteral("5"), QString::number(run.first),
                            QString::number(run.count), QStringLiteral("7")});
        ASSERT_TRUE(run.process->waitForStarted(60000));
        // The helper prints "ready" once it has opened the concentrator and then blocks on its
        // input. Waiting for all of them here means that none inserts before every one has the
        // file open.
        ASSERT_TRUE(run.process->waitForReadyRead(60000));
        ASSERT_EQ(run.process->readLine().trimmed(), QByteArray("ready"));
    }
    for (Run& run : runs) {
        run.process->write("go\n");
        run.process->closeWriteChannel();
    }
    int added = 0;
    int already = 0;
    for (Run& run : runs) {
        ASSERT_TRUE(run.process->waitForFinished(120000));
        ASSERT_EQ(run.process->exitCode(), 0);
        // The "ready" line was consumed above, so what remains is the pair of totals, added first.
        const QList<QByteArray> figures = run.process->readAll().trimmed().split(' ');
        ASSERT_EQ(figures.size(), 2);
        added += figures.at(0).toInt();
        already += figures.at(1).toInt();
    }
    // If two helpers both added a response, the sum would exceed 450; if one were lost, it would
    // fall short.
    EXPECT_EQ(added, 450);
    EXPECT_EQ(already, 700 - 450);
    const QList<Response> rows = stored();
    EXPECT_EQ(rows.size(), 450);
    EXPECT_EQ(duplicates(), 0);
    QSet<QString> ids;
    for (const Response& r : rows)
        ids.insert(r.id);
    // As many Ids as rows: no Id was stored twice, not even with different contents.
    EXPECT_EQ(ids.size(), 450);
}

// The file replaced under an open concentrator, while another process writes the new file and
// its journal (hot: synced, its pages spilled) sits at the path: a transaction begun on the old
// file would take that journal for its own and play it back, cutting the old file down to the
// new one's size. The concentrator sees that the path names another file before it takes any
// lock and fails; the old file stays whole.
TEST_F(FileConcentrator, AFileReplacedUnderItIsAFailureAndTheOldFileStaysWhole) {
    const auto concentrator = sondix::survey::openFileConcentrator(kShare);
    QList<Response> rows;
    for (int n = 1; n <= 300; ++n)
        rows.append(sampleResponse(1, n));
    concentrator->insertMissing(rows);
    const QString aside = file() + QStringLiteral(".fuera");
    // Renaming keeps the open concentrator on the old file while its path becomes free for a new
    // one.
    ASSERT_TRUE(QFile::rename(file(), aside));
    sondix::test::makeConcentrator(kShare);

    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {file()});
    ASSERT_TRUE(writer.waitForStarted());
    // A cache of one page cannot hold 3000 rows with 200-character comments, so changed pages
    // reach the file before any commit and the journal must be kept for undoing them. The final
    // SELECT prints only after the insert, which tells the test that the transaction is open and
    // written.
    writer.write("PRAGMA cache_size = 1;\nBEGIN;\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                 "SELECT i + 1 FROM n WHERE i < 3000) INSERT INTO tbl_app_datos (Id, "
                 "Comentarios) SELECT 'otra' || i, printf('%.200c', 'x') FROM n;\nSELECT "
                 "'escrito';\n");
    ASSERT_TRUE(writer.waitForReadyRead(30000));
    ASSERT_TRUE(QFile::exists(file() + QStringLiteral("-journal")));

    // Both the writing and the reading call must notice the replacement, and the second is tried
    // on the same object after the first has failed.
    for (const bool lookUp : {false, true}) {
        try {
            if (lookUp)
                concentrator->holdsAll({rows.first()});
            else
                concentrator->insertMissing({sampleResponse(1, 301)});
            ADD_FAILURE() << "a replaced file was written or read as if it were the same";
        } catch (const sondix::platform::DatabaseError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("no longer")))
                << e.what();
        }
    }
    // The rollback must finish before the files are swapped back, so that no journal of the new
    // file is left beside the old one.
    writer.write("ROLLBACK;\n.quit\n");
    ASSERT_TRUE(writer.waitForFinished(30000));

    // QFile::rename does not overwrite, so the new file has to go first.
    ASSERT_TRUE(QFile::remove(file()));
    ASSERT_TRUE(QFile::rename(aside, file()));
    QProcess check;
    // Checked with the sqlite3 program, independently of the code under test. A count of 300 also
    // shows that M1-301 did not get in.
    check.start(QStringLiteral("sqlite3"),
                {file(), QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM "
                                        "tbl_app_datos;")});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.readAllStandardOutput(), QByteArray("ok\n300\n"));
    EXPECT_TRUE(stored() == rows);
}
