// sondix-collect run as a process on station databases and concentrators in a temporary data
// home: what it adds, what it reports, what it skips, and two runs at once.
#include "sample.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/platform/statements.h"
#include "sondix/platform/transaction.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/survey/response.h"
#include "temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

using sondix::survey::Response;
using sondix::test::sampleResponse;

namespace {

// Ends in a backslash because concentratorFile() appends the file name straight to the mapped form
// of this path.
const QString kShare = QStringLiteral(R"(\\srv\enc\)");
// Two minutes, given to each single wait and not to a test as a whole.
constexpr int kWaitMs = 120000;

// What one finished run left behind. The exit code stays -1 until finish() fills it in, so an
// Outcome that was never filled cannot pass for a success.
struct Outcome {
    int exitCode = -1;
    QStringList lines; // standard output
    QString errors;    // standard error
};

// Returns while the program is still running, which lets a test have two runs going at once. The
// caller must keep the pointer until finish(), since destroying a QProcess kills its child. The
// check is an EXPECT because ASSERT needs a function that returns void.
std::unique_ptr<QProcess> start(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral(SONDIX_COLLECT), arguments);
    EXPECT_TRUE(process->waitForStarted(kWaitMs));
    return process;
}

// Waits for the end first and then takes both channels, which QProcess has been buffering
// meanwhile. The exit status is checked as well because the exit code means something only after a
// normal exit.
Outcome finish(QProcess& process) {
    EXPECT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    Outcome run;
    run.exitCode = process.exitCode();
    // Dropping empty parts removes the piece after the final newline, so lines.last() is the last
    // line printed. Blank lines in the report vanish too and cannot be tested through this.
    run.lines = QString::fromUtf8(process.readAllStandardOutput())
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Runs the program to its end before returning. Tests that need two processes alive together call
// start() and finish() themselves.
Outcome collect(const QStringList& arguments) {
    const auto process = start(arguments);
    return finish(*process);
}

// A station database at a path (Windows or POSIX form) holding these rows as stored.
void makeStation(const QString& path, const QList<Response>& rows,
                 const QString& password = sondix::databasePassword()) {
    // A failed ASSERT here returns from makeStation() only; the calling test goes on without its
    // station.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(sondix::platform::mapPath(path)).path()));
    sondix::platform::createDatabase(path, password, sondix::schema::freshDatabaseStatements());
    // With no rows the file stays as the fresh schema left it.
    if (rows.isEmpty())
        return;
    // The password must be the one the file was created with just above. The two-argument arg()
    // fills both places in one pass, so a percent sign inside the path cannot disturb the
    // password.
    sondix::platform::Connection station(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                       "Jet OLEDB:Database Password=%2")
            .arg(sondix::platform::mapPath(path), password));
    // One transaction and one prepared insert serve all rows. The inner block destroys the insert
    // before commit() is called.
    sondix::platform::Transaction transaction(station);
    {
        sondix::platform::Command insert(station, sondix::survey::insertCommand());
        for (const Response& row : rows)
            insert.execute(row.values());
    }
    transaction.commit();
}

// Gives the responses numbered first to first + count - 1: station(1, 2, 3) holds numbers 2, 3 and
// 4 of machine 1. Tests build the same list again to compare with what was stored, so
// sampleResponse() has to give equal rows for equal arguments.
QList<Response> station(int machine, int first, int count) {
    QList<Response> rows;
    for (int n = first; n < first + count; ++n)
        rows.append(sampleResponse(machine, n));
    return rows;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own data home and a
// newly made concentrator. The home is a member and therefore exists before SetUp() puts the
// concentrator into it.
class Collect : public ::testing::Test {
protected:
    void SetUp() override { sondix::test::makeConcentrator(kShare); }

    QString concentratorFile() const {
        return sondix::platform::mapPath(kShare) + sondix::kDatabaseFileName;
    }

    // Opens its own connection at each call and closes it on return, so it sees what the finished
    // runs stored and holds nothing open during the next one. Callers compare the order of the
    // rows as well as their contents.
    QList<Response> concentrated() {
        sondix::platform::Connection cnn(sondix::concentratorConnectionString(kShare));
        return sondix::survey::readResponses(cnn);
    }

    // Comparing bytes is stricter than comparing rows: a run that rewrote the file and left equal
    // rows would still be noticed. A file that cannot be opened gives an empty array.
    QByteArray concentratorBytes() const {
        QFile f(concentratorFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    sondix::test::TempDataHome home;
};

// Builds the line expected for one source that was read. Rows read are the sum of those already
// there and those added; clashes are counted among the added, so one clashing row alone reads as 1
// read, 0 already there, 1 added, 1 same Id. A dry run passes "to add" as the word.
QString line(const QString& file, int read, int already, int added, int clashes,
             const char* addedWord = "added") {
    return QStringLiteral("%1: %2 read, %3 already there, %4 %5, %6 same Id with other contents")
        .arg(file)
        .arg(read)
        .arg(already)
        .arg(added)
        .arg(QString::fromLatin1(addedWord))
        .arg(clashes);
}

} // namespace

// A USB stick with one folder per workstation, written as the facilitator writes it on Windows;
// one row already forwarded by its station. A dry run, then the run, then the run again.
TEST_F(Collect, AddsWhatIsMissingOnceAndNothingTheSecondTime) {
    const QList<Response> m1 = station(1, 1, 3);
    const QList<Response> m2 = station(2, 1, 2);
    makeStation(QStringLiteral(R"(E:\encuestas\M1\DBEncuesta.mdb)"), m1);
    // One folder deeper and in other letter case than the first file: the search has to go down
    // the tree and ignore case, while the report keeps the name as it is on disk.
    makeStation(QStringLiteral(R"(E:\encuestas\sitio\M2\dbencuesta.MDB)"), m2);
    {
        // The block closes this connection before the bytes are taken and the program starts. The
        // row is the second of M1, so the concentrator already holds one row from the middle of a
        // station.
        sondix::platform::Connection forwarded(sondix::concentratorConnectionString(kShare));
        forwarded.execute(sondix::survey::insertCommand(), m1.at(1).values());
    }
    // Arguments go in as Windows paths, but the report names files by their mapped form, so the
    // expected lines are built from that.
    const QString usb = sondix::platform::mapPath(QStringLiteral(R"(E:\encuestas)"));
    const QString file1 = usb + QStringLiteral("/M1/DBEncuesta.mdb");
    const QString file2 = usb + QStringLiteral("/sitio/M2/dbencuesta.MDB");

    // Taken after the forwarded row went in, so any difference later comes from the dry run.
    const QByteArray before = concentratorBytes();
    // The share is given here without its final backslash and in the next run with it; both must
    // reach the same concentrator.
    const Outcome dry = collect({QStringLiteral("--dry-run"), QStringLiteral(R"(\\srv\enc)"),
                                 QStringLiteral(R"(E:\encuestas)")});
    EXPECT_EQ(dry.exitCode, 0) << dry.errors.toStdString();
    // M1 has 3 rows, 1 of them forwarded, which leaves 2; M2 has 2 new ones. The total is 5 read,
    // 1 already there and 4 to add.
    EXPECT_EQ(dry.lines,
              (QStringList{line(file1, 3, 1, 2, 0, "to add"), line(file2, 2, 0, 2, 0, "to add"),
                           QStringLiteral("total: 2 sources, 0 skipped, ") +
                               QStringLiteral("5 read, 1 already there, 4 to add, 0 "
                                              "same Id with other contents (dry run: "
                                              "nothing was changed)")}));
    EXPECT_EQ(concentratorBytes(), before);

    const Outcome first = collect({kShare, QStringLiteral(R"(E:\encuestas)")});
    EXPECT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_EQ(first.lines,
              (QStringList{line(file1, 3, 1, 2, 0), line(file2, 2, 0, 2, 0),
                           QStringLiteral("total: 2 sources, 0 skipped, 5 read, 1 already there, "
                                          "4 added, 0 same Id with other contents")}));
    // Progress goes to standard error.
    EXPECT_TRUE(first.errors.contains(QStringLiteral("[1/2] ") + file1))
        << first.errors.toStdString();
    EXPECT_TRUE(first.errors.contains(QStringLiteral("[2/2] ") + file2));
    // Storage order: the forwarded row first, then the two M1 lacked in their own order, then
    // those of M2.
    EXPECT_EQ(concentrated(), (QList<Response>{m1.at(1), m1.at(0), m1.at(2), m2.at(0), m2.at(1)}));

    // Again, with the concentrator named by its file in POSIX form and a source by its file.
    const Outcome second = collect({concentratorFile(), file2, usb});
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_EQ(second.lines,
              (QStringList{line(file2, 2, 2, 0, 0), line(file1, 3, 3, 0, 0),
                           QStringLiteral("total: 2 sources, 0 skipped, 5 read, 5 already there, "
                                          "0 added, 0 same Id with other contents")}));
    EXPECT_EQ(concentrated().size(), 5);
}

// Two workstations given one machine number: both rows are kept, the second is reported.
TEST_F(Collect, ReportsTheSameIdWithOtherContentsAndKeepsBoth) {
    // The third argument changes the contents and leaves the Id as it is, so these two rows clash.
    const Response mine = sampleResponse(3, 1);
    const Response theirs = sampleResponse(3, 1, 2);
    makeStation(QStringLiteral(R"(C:\copias\a\DBEncuesta.mdb)"), {mine, sampleResponse(3, 2)});
    makeStation(QStringLiteral(R"(C:\copias\b\DBEncuesta.mdb)"), {theirs});
    const QString copies = sondix::platform::mapPath(QStringLiteral(R"(C:\copias)"));
    const Outcome run = collect({kShare, QStringLiteral(R"(C:\copias)")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(run.lines.size(), 3);
    EXPECT_EQ(run.lines.at(1), line(copies + QStringLiteral("/b/DBEncuesta.mdb"), 1, 0, 1, 1));
    EXPECT_TRUE(run.lines.at(2).endsWith(QStringLiteral("3 added, 1 same Id with other contents")));
    EXPECT_EQ(concentrated(), (QList<Response>{mine, sampleResponse(3, 2), theirs}));
}

// Sources that overlap (a station's rows copied twice, one machine number on two workstations):
// a dry run's lines are the run's, word for word but "to add".
TEST_F(Collect, ADryRunSaysWhatTheRunWillDoWhenSourcesOverlap) {
    // Folder a holds numbers 1 to 3, b holds 2 to 4 and another number 1, c holds 3 alone. That is
    // 3 + 4 + 1 = 8 read; 2 and 3 from b and 3 from c are already there; 3 + 2 = 5 are added, one
    // of them a clash. The dry run must therefore count rows of earlier sources that it never
    // wrote.
    makeStation(QStringLiteral(R"(C:\copias\a\DBEncuesta.mdb)"), station(1, 1, 3));
    makeStation(QStringLiteral(R"(C:\copias\b\DBEncuesta.mdb)"), station(1, 2, 3)
                                                                     << sampleResponse(1, 1, 2));
    makeStation(QStringLiteral(R"(C:\copias\c\DBEncuesta.mdb)"), station(1, 3, 1));
    const QString copies = QStringLiteral(R"(C:\copias)");
    const QByteArray before = concentratorBytes();
    const Outcome dry = collect({QStringLiteral("--dry-run"), kShare, copies});
    // Checked before the real run, which does change the file.
    EXPECT_EQ(concentratorBytes(), before);
    const Outcome run = collect({kShare, copies});
    // Fatal, because the lines below take the last line of the report, and a failed run may have
    // none.
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.lines.last(), QStringLiteral("total: 3 sources, 0 skipped, 8 read, 3 already "
                                               "there, 5 added, 1 same Id with other contents"));
    // The expected dry run is made from the real run's own lines, so the two reports are held to
    // each other and not only to fixed figures. The suffix belongs to the total line alone.
    QStringList expected;
    for (const QString& line : run.lines)
        expected.append(
            QString(line).replace(QStringLiteral(" added,"), QStringLiteral(" to add,")));
    expected.last() += QStringLiteral(" (dry run: nothing was changed)");
    EXPECT_EQ(dry.lines, expected) << dry.lines.join(QLatin1Char('\n')).toStdString();
}

// Every kind of bad source is named with its reason and skipped; the good one still goes in,
// and the exit code says that something was skipped. The concentrator itself is not read.
TEST_F(Collect, NamesAndSkipsBadSourcesAndCollectsTheRest) {
    const QString root = sondix::platform::mapPath(QStringLiteral(R"(C:\usb)"));
    makeStation(QStringLiteral(R"(C:\usb\bien\DBEncuesta.mdb)"), station(8, 1, 4));
    // Created with another password, so the file itself is a sound database that the program's
    // password does not open.
    makeStation(QStringLiteral(R"(C:\usb\clave\DBEncuesta.mdb)"), station(9, 1, 2),
                QStringLiteral("otra-clave"));
    sondix::test::writeFile(root + QStringLiteral("/texto/DBEncuesta.mdb"), "no es una base\n");
    // Holds no database, so it is also named as an argument of its own below.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/vacia")));

    // Damaged pages in the middle of a station database whose header is intact.
    QList<Response> many;
    // Two hundred rows with a comment of 300 characters each make the file large enough for its
    // middle to lie far from the header.
    for (int n = 1; n <= 200; ++n) {
        Response r = sampleResponse(10, n);
        r.comments[0] = QString(300, QLatin1Char('a' + n % 26));
        many.append(r);
    }
    makeStation(QStringLiteral(R"(C:\usb\danada\DBEncuesta.mdb)"), many);
    {
        QFile damaged(root + QStringLiteral("/danada/DBEncuesta.mdb"));
        // ReadWrite keeps the contents; opening for writing alone would truncate the file.
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        ASSERT_GT(damaged.size(), 20 * 4096);
        // The integer division rounds the middle down to a multiple of 4096: for 102400 bytes,
        // 51200 / 4096 gives 12, and the write starts at 49152. With more than 20 blocks in the
        // file, the three overwritten ones stay inside it.
        ASSERT_TRUE(damaged.seek(damaged.size() / 2 / 4096 * 4096));
        ASSERT_EQ(damaged.write(QByteArray(3 * 4096, '\xab')), 3 * 4096);
    }

    // Locked: another process holds the file's lock for the whole run.
    makeStation(QStringLiteral(R"(C:\usb\bloqueada\DBEncuesta.mdb)"), station(11, 1, 2));
    QProcess holder;
    // The helper's errors show up in the test's output, while its standard output stays readable
    // for the handshake below.
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QStringLiteral(SONDIX_DB_HELPER),
                 {QStringLiteral("lock"),
                  sondix::concentratorConnectionString(QStringLiteral(R"(C:\usb\bloqueada\)"))});
    ASSERT_TRUE(holder.waitForStarted(kWaitMs));
    ASSERT_TRUE(holder.waitForReadyRead(kWaitMs));
    // The run may start only after this answer; before it, the program could reach the file while
    // it is still free.
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));

    // The helper is not told to go on until this run has ended, so the run can get past the locked
    // file only by giving up on it.
    const Outcome run = collect({QStringLiteral("--timeout"), QStringLiteral("1"), kShare,
                                 QStringLiteral(R"(C:\usb)"), QStringLiteral(R"(C:\usb\vacia)"),
                                 QStringLiteral(R"(C:\usb\falta.mdb)"), kShare});
    holder.write("go\n");
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(kWaitMs));

    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    const QString file = QStringLiteral("/DBEncuesta.mdb");
    const QStringList expected = {
        line(root + QStringLiteral("/bien") + file, 4, 0, 4, 0),
        root + QStringLiteral("/bloqueada") + file + QStringLiteral(": skipped, locked: "),
        root + QStringLiteral("/clave") + file + QStringLiteral(": skipped, other password: "),
        root + QStringLiteral("/danada") + file + QStringLiteral(": skipped, corrupt: "),
        root + QStringLiteral("/texto") + file +
            QStringLiteral(": skipped, not a database of this system: "),
        root + QStringLiteral("/vacia: skipped, no DBEncuesta.mdb in this folder"),
        root + QStringLiteral("/falta.mdb: skipped, cannot be read: file not found"),
        concentratorFile() + QStringLiteral(": the concentrator itself, not read"),
        QStringLiteral("total: 8 sources, 6 skipped, 4 read, 0 already there, 4 added, 0 same Id "
                       "with other contents"),
    };
    // Fatal, because the loop below indexes both lists together.
    ASSERT_EQ(run.lines.size(), expected.size()) << run.lines.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(run.lines.at(i).startsWith(expected.at(i))) << run.lines.at(i).toStdString();
    // Exactly the good station's rows, so nothing readable from the damaged file was left behind
    // either.
    EXPECT_EQ(concentrated(), station(8, 1, 4));
}

// Two facilitators collecting overlapping sets into one concentrator at the same moment: every
// response is stored once, and the two runs' added figures sum to the rows stored.
TEST_F(Collect, TwoCollectsAtOnceNeverDuplicate) {
    QStringList shared;
    for (int machine = 1; machine <= 6; ++machine) {
        const QString path = QStringLiteral(R"(C:\sitio\M%1\DBEncuesta.mdb)").arg(machine);
        makeStation(path, station(machine, 1, 150));
        shared.append(path);
    }
    makeStation(QStringLiteral(R"(C:\solo\DBEncuesta.mdb)"), station(7, 1, 50));
    // The runs take the shared stations in opposite orders, with one more station at the start of
    // the second, so that they come upon the same rows from both ends while both are at work.
    const auto a = start(QStringList{kShare} + shared);
    const auto b = start(QStringList{kShare, QStringLiteral(R"(C:\solo\DBEncuesta.mdb)")} +
                         QStringList(shared.rbegin(), shared.rend()));
    const Outcome runA = finish(*a);
    const Outcome runB = finish(*b);
    ASSERT_EQ(runA.exitCode, 0) << runA.errors.toStdString();
    ASSERT_EQ(runB.exitCode, 0) << runB.errors.toStdString();
    // Reads the added figure from the total line, 950 from ", 950 added,". Without a match the
    // capture is empty and toInt() gives 0.
    const auto added = [](const Outcome& run) {
        const QString total = run.lines.last();
        const QRegularExpression figure(QStringLiteral(", (\\d+) added,"));
        return figure.match(total).captured(1).toInt();
    };
    // How the 950 rows divide between the runs depends on timing; only the sum is fixed.
    EXPECT_EQ(added(runA) + added(runB), 6 * 150 + 50);
    const QList<Response> rows = concentrated();
    EXPECT_EQ(rows.size(), 6 * 150 + 50);
    // A set keeps equal digests once, so equal sizes mean that no response was stored twice.
    QSet<QByteArray> digests;
    for (const Response& r : rows)
        digests.insert(r.digest());
    EXPECT_EQ(digests.size(), rows.size());
}

// Exit code 2 is kept for a wrong command line, apart from 1 for sources skipped or a concentrator
// that does not open. Usage errors print nothing on standard output, so a script reading the
// report gets no half lines.
TEST_F(Collect, UsageErrorsExitWithTwoAndChangeNothing) {
    // The file exists, so its refusal as a concentrator below is not for want of a file.
    sondix::test::writeFile(home.path() + QStringLiteral("/otro.mdb"), "x");
    const QByteArray before = concentratorBytes();
    // In order: no arguments, no source, an unknown option, a timeout of 0, a timeout whose value
    // is missing so that the share stands in its place, and a concentrator argument that names
    // some other file.
    const QList<QStringList> usages = {
        {},
        {kShare},
        {QStringLiteral("--dry"), kShare, QStringLiteral("/tmp")},
        {QStringLiteral("--timeout"), QStringLiteral("0"), kShare, QStringLiteral("/tmp")},
        {QStringLiteral("--timeout"), kShare, QStringLiteral("/tmp")},
        {home.path() + QStringLiteral("/otro.mdb"), QStringLiteral("/tmp")},
    };
    for (const QStringList& arguments : usages) {
        const Outcome run = collect(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("sondix-collect: ")));
        EXPECT_TRUE(run.errors.contains(QStringLiteral("Usage:")));
        EXPECT_TRUE(run.lines.isEmpty());
    }
    // A concentrator that cannot be opened is no usage error: it is reported, nothing is read.
    const Outcome missing = collect({QStringLiteral(R"(\\srv\nada)"), QStringLiteral("/tmp")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errors.contains(QStringLiteral("the concentrator cannot be opened: file "
                                                       "not found")))
        << missing.errors.toStdString();
    // One comparison after all the runs covers the usage errors and the failed opening together.
    EXPECT_EQ(concentratorBytes(), before);
}
