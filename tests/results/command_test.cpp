// sondix-report as a process: sources merged by the identity of a response, and every kind of
// bad source failing the whole command by name without touching any output.
#include "respondents.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/results/figures/format.h"
#include "sondix/schema.h"
#include "sondix/survey/response.h"
#include "temp_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace sondix::test {
namespace {

// Two minutes in milliseconds, the most that each single wait on a child process may take before
// it reports failure.
constexpr int kWaitMs = 120000;

// What a finished run left behind. exitCode is -1 when the process did not exit normally, so a
// crash cannot pass for the statuses 0, 1 and 2 that the tests expect.
struct Finished {
    int exitCode;
    QString out;
    QString err;
};

// Runs the command to its end and collects both streams. The wait is checked with EXPECT because
// Google Test's ASSERT macros need a function that returns void. Arguments go over as a list,
// without a shell, so paths need no quoting.
Finished report(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(SONDIX_REPORT), arguments);
    EXPECT_TRUE(process.waitForFinished(kWaitMs));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A file that cannot be opened reads as empty, just like an empty one. Tests that need to know a
// file is absent ask QFile::exists.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the line feeds outside quotes and takes one off for the header. A missing file gives -1,
// which matches no expected count.
int csvRecords(const QString& path) {
    // Records end in CR LF; comments hold CR LF only inside quotes, so count outside them.
    const QByteArray bytes = contents(path);
    int records = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A doubled quote inside a quoted field flips the state twice and so leaves it as it was;
        // no special case is needed.
        if (bytes[i] == '"')
            quoted = !quoted;
        else if (!quoted && bytes[i] == '\n')
            ++records;
    }
    return records - 1; // the header
}

// Google Test builds a new fixture for each test, so databases, outputs and ledgers made under
// home by one test are not seen by the next.
class ReportCommand : public ::testing::Test {
protected:
    QString path(const QString& relative) const {
        return home.path() + QLatin1Char('/') + relative;
    }
    TempDataHome home;
};

TEST_F(ReportCommand, RowsInSeveralSourcesCountOnce) {
    const std::vector<Row> rows = randomRows(40, 3);
    // The concentrator holds rows 0..29 as forwarded; a station copy holds rows 0..9 as the
    // station keeps them (empty comments empty); another folder's station holds 25..39.
    writeDatabase(path(QStringLiteral("conc/DBEncuesta.mdb")), {rows.begin(), rows.begin() + 30});
    writeDatabase(path(QStringLiteral("estaciones/M1/DBEncuesta.mdb")),
                  {rows.begin(), rows.begin() + 10}, true);
    writeDatabase(path(QStringLiteral("estaciones/M2/DBEncuesta.mdb")),
                  {rows.begin() + 25, rows.end()}, true);
    // The same Id with other answers is another response, not a duplicate.
    Row clash = rows[0];
    // For an answer from 1 to 5 this gives another one in the same range: 3 becomes 4 and 5
    // becomes 1. The clash row is therefore valid and differs from rows[0] in this one answer.
    clash.answers[static_cast<std::size_t>(answerColumn(QStringLiteral("P1")))] =
        clash.answers[static_cast<std::size_t>(answerColumn(QStringLiteral("P1")))] % 5 + 1;
    writeDatabase(path(QStringLiteral("otra.mdb")), {clash});

    // Mixes the two kinds of source: two database files named directly, and a folder whose
    // databases lie one level down, in M1 and M2.
    const Finished run =
        report({QStringLiteral("--csv"), path(QStringLiteral("r.csv")), QStringLiteral("--html"),
                path(QStringLiteral("r.html")), path(QStringLiteral("conc/DBEncuesta.mdb")),
                path(QStringLiteral("estaciones")), path(QStringLiteral("otra.mdb"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Rows read: 30 + 10 + 15 + 1 = 56. Duplicates: the 10 rows of M1 and rows 25 to 29 of M2, 15
    // in all. That leaves the 40 original responses and the clash, 41.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("41 responses (56 rows read, 15 duplicates")))
        << run.out.toStdString();
    EXPECT_EQ(csvRecords(path(QStringLiteral("r.csv"))), 41);
    EXPECT_TRUE(contents(path(QStringLiteral("r.html"))).contains("<b id=\"total\">41</b>"));
}

TEST_F(ReportCommand, ABadSourceFailsTheWholeCommandByNameAndWritesNothing) {
    writeDatabase(path(QStringLiteral("buena/DBEncuesta.mdb")), randomRows(8, 5));
    // A plain text file under the database's name, so the name alone must not be enough for it to
    // be accepted.
    writeFile(path(QStringLiteral("texto/DBEncuesta.mdb")), "Id;Planta\r\nM1-1;2\r\n");
    QDir().mkpath(path(QStringLiteral("clave")));
    // A well-formed database, but created with a password of its own, so the failure must be about
    // the password and not the format.
    platform::createDatabase(path(QStringLiteral("clave/DBEncuesta.mdb")),
                             QStringLiteral("otra-clave"), schema::freshDatabaseStatements());
    writeDatabase(path(QStringLiteral("bloqueada/DBEncuesta.mdb")), randomRows(3, 6));
    // The empty subfolder makes sure that a search which goes down a level still reports finding
    // nothing.
    QDir().mkpath(path(QStringLiteral("vacia/sub")));

    // Another process holds the locked file's exclusive lock for the whole case.
    QProcess holder;
    // The helper's standard output carries the "locked" message awaited below, so only its error
    // stream is passed through to the test's own.
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QStringLiteral(SONDIX_DB_HELPER),
                 {QStringLiteral("lock"),
                  fileConnectionString(path(QStringLiteral("bloqueada/DBEncuesta.mdb")))});
    ASSERT_TRUE(holder.waitForStarted(kWaitMs));
    // Data may arrive before a whole line is there, hence the loop. It also ends if the helper
    // dies, and the check after it then fails for want of the expected line.
    while (!holder.canReadLine() && holder.state() == QProcess::Running)
        holder.waitForReadyRead(kWaitMs);
    // No report starts until the lock is confirmed; otherwise the locked case would depend on
    // which process was faster.
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));

    struct Case {
        QString source;
        const char* why;
    };
    // Each source is paired with a fragment of the message it must cause. The error text must hold
    // the source exactly as it was given, while the fragment is matched without regard to case.
    const Case cases[] = {
        {path(QStringLiteral("texto")), "not a database"},
        {path(QStringLiteral("clave/DBEncuesta.mdb")), "password"},
        {path(QStringLiteral("bloqueada")), "locked"},
        {path(QStringLiteral("vacia")), "holds no DBEncuesta.mdb"},
        {path(QStringLiteral("no-existe.mdb")), "not found"},
    };
    // The page exists beforehand and the CSV does not, so each failure is checked both for leaving
    // an old output unchanged and for not creating a new one.
    const QString html = path(QStringLiteral("informe.html"));
    const QString csv = path(QStringLiteral("datos.csv"));
    writeFile(html, "informe anterior");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The good source comes first: its rows were already read when the bad one fails.
        const Finished run =
            report({QStringLiteral("--espera"), QStringLiteral("1"), QStringLiteral("--html"), html,
                    QStringLiteral("--csv"), csv, path(QStringLiteral("buena")), c.source});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.source)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.why), Qt::CaseInsensitive))
            << run.err.toStdString();
        EXPECT_EQ(contents(html), QByteArray("informe anterior"));
        EXPECT_FALSE(QFile::exists(csv));
        // No temporary file is left beside the outputs.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("informe.html")});
    }
    // Lets the helper finish and waits for its exit. The report below opens the same database, and
    // it could still find it locked if the test did not wait.
    holder.write("go\n");
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(kWaitMs));

    // Once the lock is gone the same command succeeds.
    const Finished run =
        report({QStringLiteral("--html"), html, path(QStringLiteral("bloqueada"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

TEST_F(ReportCommand, AnOutputThatCannotBePutInPlaceLeavesTheOthersAsTheyWere) {
    writeDatabase(path(QStringLiteral("DBEncuesta.mdb")), randomRows(8, 5));
    const QString html = path(QStringLiteral("informe.html"));
    const QString codebook = path(QStringLiteral("libro.csv"));
    writeFile(html, "informe anterior");
    writeFile(codebook, "libro anterior");
    // The workbook's name is taken by a folder: it is the last output put in place.
    writeFile(path(QStringLiteral("datos.xlsx/otro")), "");
    const Finished run = report(
        {QStringLiteral("--html"), html, QStringLiteral("--libro"), codebook,
         QStringLiteral("--csv"), path(QStringLiteral("datos.csv")), QStringLiteral("--xlsx"),
         path(QStringLiteral("datos.xlsx")), path(QStringLiteral("DBEncuesta.mdb"))});
    EXPECT_EQ(run.exitCode, 1);
    // The message must name the output that could not be put in place, not merely say that
    // something failed.
    EXPECT_TRUE(run.err.contains(path(QStringLiteral("datos.xlsx")))) << run.err.toStdString();
    EXPECT_EQ(contents(html), QByteArray("informe anterior"));
    EXPECT_EQ(contents(codebook), QByteArray("libro anterior"));
    // Nothing is left beside them: no pending file, no earlier file kept aside.
    QStringList left =
        QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Sorted by character code, capitals first, so that the comparison does not depend on the
    // order in which the folder is listed.
    left.sort();
    // datos.csv did not exist before and must not appear here. The ledger and the sondix folder do
    // stay after the failed run, and datos.xlsx is still the folder made above.
    EXPECT_EQ(left,
              (QStringList{QStringLiteral("DBEncuesta.mdb"), QStringLiteral("datos.xlsx"),
                           QStringLiteral("informe.html"), QStringLiteral("libro.csv"),
                           QStringLiteral("registro-encuesta.json"), QStringLiteral("sondix")}))
        << left.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ReportCommand, SharedOutputsTakeTheUsualModeRowsAndTheLedgerStayTheOwners) {
    writeDatabase(path(QStringLiteral("DBEncuesta.mdb")), randomRows(40, 8));
    // Each output and who may read it under a umask of 027: the page, the figures file, the
    // codebook (no one's answers) and the area pages as any new file; the rows and the ledger
    // their owner alone. A file already there, readable by all, gives up its mode with its
    // contents.
    const struct {
        // option and file form one pair of arguments, mode is the permission expected afterwards,
        // and there says whether a file is put in place first. With umask 027 an ordinary new file
        // gets 0666 less 027, that is 0640, and a folder gets 0777 less 027, that is 0750.
        const char* option;
        const char* file;
        int mode;
        bool there;
    } outputs[] = {
        {"--html", "r.html", 0640, true},     {"--cifras", "r.json", 0640, false},
        {"--libro", "libro.csv", 0640, true}, {"--csv", "r.csv", 0600, true},
        {"--xlsx", "r.xlsx", 0600, true},     {"--registro", "registro", 0600, false},
        {"--carpeta", "areas", 0750, false},
    };
    QStringList arguments{QStringLiteral("--por"), QStringLiteral("Planta")};
    for (const auto& output : outputs) {
        const QString file = path(QString::fromLatin1(output.file));
        if (output.there) {
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            // Gives the earlier file mode 0606, which is none of the expected modes, so an output
            // that kept the old permissions would be noticed.
            ASSERT_TRUE(earlier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadOther | QFileDevice::WriteOther));
        }
        arguments << QString::fromLatin1(output.option) << file;
    }
    arguments << path(QStringLiteral("DBEncuesta.mdb"));
    // The umask belongs to the whole process and is inherited by the child. It is put back right
    // after the run and before the ASSERT, which returns early on failure and would leave the
    // changed mask to later tests.
    const mode_t usual = ::umask(027);
    const Finished run = report(arguments);
    ::umask(usual);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Masks out the file type and keeps the permission, set-id and sticky bits. A missing file
    // gives -1, which equals no expected mode.
    const auto modeOf = [](const QString& file) {
        struct stat status {};
        return ::stat(QFile::encodeName(file).constData(), &status) == 0
                   ? static_cast<int>(status.st_mode & 07777)
                   : -1;
    };
    for (const auto& output : outputs)
        EXPECT_EQ(modeOf(path(QString::fromLatin1(output.file))), output.mode) << output.file;
    const QStringList pages = QDir(path(QStringLiteral("areas"))).entryList(QDir::Files);
    // Without this check an empty folder would pass, since the loop below would have nothing to
    // compare.
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& page : pages)
        EXPECT_EQ(modeOf(path(QStringLiteral("areas/") + page)), 0640) << page.toStdString();
}

TEST_F(ReportCommand, AnEmptyConcentratorSaysThereAreNoResponsesYet) {
    // Creates the database with no rows, which must count as a survey not yet answered and not as
    // a bad source.
    writeDatabase(path(QStringLiteral("DBEncuesta.mdb")), {});
    const Finished run =
        report({QStringLiteral("--html"), path(QStringLiteral("r.html")), QStringLiteral("--xlsx"),
                path(QStringLiteral("r.xlsx")), home.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(contents(path(QStringLiteral("r.html"))))
                    .contains(QStringLiteral("Todavía no hay respuestas.")));
    // An .xlsx file is a ZIP archive, and those begin with the letters PK. The check shows that a
    // workbook was written even without responses.
    EXPECT_TRUE(contents(path(QStringLiteral("r.xlsx"))).startsWith("PK"));
}

TEST_F(ReportCommand, DamagedValuesAreNamedByTheirIdOnStandardErrorOnly) {
    std::vector<Row> rows = randomRows(6, 9);
    // Plants one value out of range in the third row. The run must still succeed, leaving that row
    // out of the total: six rows give 5 responses.
    rows[2].answers[static_cast<std::size_t>(answerColumn(QStringLiteral("C4")))] = 7;
    writeDatabase(path(QStringLiteral("DBEncuesta.mdb")), rows);
    // Three is the lowest minimum the command takes; the usage test shows 2 being refused.
    const Finished run = report({QStringLiteral("--html"), path(QStringLiteral("r.html")),
                                 QStringLiteral("--min-grupo"), QStringLiteral("3"), home.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The message gives the response's Id, the column and the stored value, which is what someone
    // needs to find the row in the database.
    const QString line = QStringLiteral("damaged value, left out: %1 C4 = 7").arg(rows[2].id);
    EXPECT_TRUE(run.err.contains(line)) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("5 responses"))) << run.out.toStdString();
    // The page counts the row and names no response.
    const QString page = QString::fromUtf8(contents(path(QStringLiteral("r.html"))));
    EXPECT_TRUE(page.contains(QStringLiteral("<b>1</b> respuesta guarda un valor fuera")));
    // Checks every Id, not just the damaged one, because the page must not name any response.
    for (const Row& row : rows)
        EXPECT_FALSE(page.contains(row.id)) << row.id.toStdString();
}

TEST_F(ReportCommand, UsageErrorsAndTheHelpSayingTheExportsAreNotAnonymised) {
    const Finished help = report({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("NOT anonymised"))) << help.out.toStdString();
    // Usage errors end with status 2, while failures of sources, outputs or ledgers end with 1 in
    // the other tests. Here a source is given without an output, and the next line gives an output
    // without a source.
    EXPECT_EQ(report({home.path()}).exitCode, 2); // no output named
    EXPECT_EQ(report({QStringLiteral("--html"), path(QStringLiteral("r.html"))}).exitCode, 2);
    const Finished low =
        report({QStringLiteral("--min-grupo"), QStringLiteral("2"), QStringLiteral("--html"),
                path(QStringLiteral("r.html")), home.path()});
    EXPECT_EQ(low.exitCode, 2);
    EXPECT_TRUE(low.err.contains(QStringLiteral("below 3"))) << low.err.toStdString();
    // The refusal must come before any output is written.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("r.html"))));
}

} // namespace
} // namespace sondix::test

namespace sondix::test {
namespace {

// The text of the page's element with the id, up to the end of its block.
QString block(const QString& page, const QString& id, const QString& end) {
    // The text starts at the id attribute, not at the tag that holds it, and stops at the first
    // end marker after it. An id that is not on the page gives an empty string, which callers can
    // test for.
    const qsizetype from = page.indexOf(QStringLiteral("id=\"%1\"").arg(id));
    if (from < 0)
        return {};
    return page.mid(from, page.indexOf(end, from) - from);
}

// Rounds half up in whole numbers, so no floating point can disagree with the page: 1 of 8 is (200
// + 8) / 16 = 13, where the exact share is 12.5. The base must not be zero. A non-breaking space
// precedes the sign.
QString percent(qint64 count, qint64 base) {
    return QString::number((200 * count + base) / (2 * base)) + QStringLiteral("\u00a0%");
}

// Walks through the figures file and looks up each entry on the page of the same run, so both
// outputs come from the same data and the same minimum.
TEST_F(ReportCommand, TheFiguresFileHoldsWhatThePageShows) {
    writeDatabase(path(QStringLiteral("DBEncuesta.mdb")), randomRows(150, 5));
    const Finished run = report({QStringLiteral("--html"), path(QStringLiteral("r.html")),
                                 QStringLiteral("--cifras"), path(QStringLiteral("r.json")),
                                 QStringLiteral("--min-grupo"), QStringLiteral("6"), home.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString page = QString::fromUtf8(contents(path(QStringLiteral("r.html"))));
    const QJsonObject root =
        QJsonDocument::fromJson(contents(path(QStringLiteral("r.json")))).object();
    EXPECT_EQ(root.value(QStringLiteral("minimo")).toInt(), 6);
    EXPECT_EQ(root.value(QStringLiteral("respuestas")).toInt(), 150);
    // Count the figures compared and those withheld. The checks at the end need both, because most
    // comparisons sit inside loops and conditions that could otherwise pass without comparing
    // anything.
    int shown = 0, hidden = 0;
    for (const QJsonValue& value : root.value(QStringLiteral("grupos")).toArray()) {
        const QJsonObject group = value.toObject();
        const QJsonObject filter = group.value(QStringLiteral("filtro")).toObject();
        const QJsonObject figures = group.value(QStringLiteral("cifras")).toObject();
        // An empty filter stands for everyone, whose count is never withheld here: it must be the
        // full 150.
        if (filter.isEmpty()) {
            EXPECT_EQ(group.value(QStringLiteral("personas")).toInt(), 150);
            // Everyone: each question's and topic's base and favourable share as on the page.
            for (auto it = figures.begin(); it != figures.end(); ++it) {
                const QJsonObject f = it.value().toObject();
                // The comparison is case sensitive, so a key such as P1 is taken as a question and
                // not as a topic. The two kinds have different id prefixes and different wording
                // on the page.
                const bool topic = it.key().startsWith(QLatin1Char('p'));
                const QString text =
                    topic
                        ? block(page, QStringLiteral("tema-") + it.key(), QStringLiteral("</div>"))
                        : block(page, QStringLiteral("q-") + it.key(), QStringLiteral("</div>"));
                if (!f.contains(QStringLiteral("favorable")) || text.isEmpty())
                    continue; // services and comments
                // A null base means the figure is withheld, and the page must then say so instead
                // of leaving a gap or showing a number.
                if (f.value(QStringLiteral("n")).isNull()) {
                    ++hidden;
                    EXPECT_TRUE(text.contains(QStringLiteral("reservado")))
                        << it.key().toStdString();
                    continue;
                }
                ++shown;
                const qint64 n = f.value(QStringLiteral("n")).toInteger();
                const qint64 favourable = f.value(QStringLiteral("favorable")).toInteger();
                EXPECT_TRUE(
                    text.contains(topic ? results::countText(n) + QStringLiteral(" respuestas")
                                        : QStringLiteral("n = ") + results::countText(n)))
                    << it.key().toStdString();
                // The file holds counts and the page shows a share, so the percentage is worked
                // out again here from the count and its base.
                EXPECT_TRUE(text.contains(QStringLiteral("favorable <b>") + percent(favourable, n)))
                    << it.key().toStdString();
            }
            continue;
        }
        if (filter.contains(QStringLiteral("Estacion")))
            continue;
        // A group: its count in the participation table, its topics in the heat map. A crew's
        // filter names plant and shift, in the order the page joins them ("Planta-Turno").
        const QString key = filter.keys().join(u'-');
        const QString table =
            block(page, QStringLiteral("part-") + key, QStringLiteral("</table>"));
        const QJsonValue people = group.value(QStringLiteral("personas"));
        // A withheld head count is null and has no number to look for in the table, so only a
        // count that is present is compared.
        if (!people.isNull()) {
            EXPECT_TRUE(table.contains(
                QStringLiteral("<td class=\"n\">%1</td>").arg(results::countText(people.toInt()))))
                << key.toStdString() << " " << people.toInt();
        }
        const QString map =
            block(page, QStringLiteral("grupo-") + key, QStringLiteral("</svg></div>"));
        for (auto it = figures.begin(); it != figures.end(); ++it) {
            const QJsonObject f = it.value().toObject();
            // A withheld topic has no share to look for in the heat map; it only adds to the
            // hidden count.
            if (f.value(QStringLiteral("n")).isNull()) {
                ++hidden;
                continue;
            }
            ++shown;
            EXPECT_TRUE(
                map.contains(QStringLiteral(">%1</text>")
                                 .arg(percent(f.value(QStringLiteral("favorable")).toInteger(),
                                              f.value(QStringLiteral("n")).toInteger()))))
                << key.toStdString() << " " << it.key().toStdString();
        }
    }
    // With 150 random rows and a minimum of 6, the data must produce plenty of visible figures and
    // at least one withheld one, so both paths above are known to have run.
    EXPECT_GT(shown, 50);
    EXPECT_GT(hidden, 0);
}

} // namespace
} // namespace sondix::test

namespace sondix::test {
namespace {

// A missing or malformed file gives an empty object, whose numbers read as 0, so comparisons with
// a real count fail instead of crashing.
QJsonObject figuresOf(const QString& file) {
    return QJsonDocument::fromJson(contents(file)).object();
}

// Two reports of one survey, before and after one more response: the second keeps the first's
// figures, says what it waits for, and the ledger lets nobody be singled out by the difference.
TEST_F(ReportCommand, ASecondReportKeepsItsFiguresUntilEnoughNewResponsesArrive) {
    // All runs take their rows from the front of this one vector, so each later database holds the
    // earlier responses plus some new ones, as a growing survey would.
    const std::vector<Row> rows = randomRows(30, 21);
    const QString db = path(QStringLiteral("data/DBEncuesta.mdb"));
    QDir().mkpath(path(QStringLiteral("data")));
    const auto make = [&](int count, const QString& name) {
        // Only the database is replaced. The ledger beside it stays, and it is what ties one
        // report to the next, so the order of the calls to make matters.
        QFile::remove(db);
        writeDatabase(db, std::vector<Row>(rows.begin(), rows.begin() + count));
        return report({QStringLiteral("--html"), path(name + QStringLiteral(".html")),
                       QStringLiteral("--cifras"), path(name + QStringLiteral(".json")),
                       path(QStringLiteral("data"))});
    };
    ASSERT_EQ(make(23, QStringLiteral("a")).exitCode, 0);
    const QString first = QString::fromUtf8(contents(path(QStringLiteral("a.html"))));
    // The first report finds no ledger and says so on the page; the second must no longer do so.
    EXPECT_TRUE(first.contains(QStringLiteral("id=\"sin-registro\"")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("data/registro-encuesta.json"))));

    // One response more than the last report. The page says that 1 is waiting and at least 4 more
    // are needed, so five new ones together are enough.
    ASSERT_EQ(make(24, QStringLiteral("b")).exitCode, 0);
    const QString second = QString::fromUtf8(contents(path(QStringLiteral("b.html"))));
    EXPECT_FALSE(second.contains(QStringLiteral("id=\"sin-registro\"")));
    EXPECT_TRUE(
        second.contains(QStringLiteral("ha llegado 1 respuesta más. No se cuenta todavía")));
    EXPECT_TRUE(second.contains(QStringLiteral("al menos 4 más")));
    // The heat maps mark the rows kept as last published, and say why, where the first did not.
    EXPECT_TRUE(second.contains(QStringLiteral("class=\"note retenidas\"")));
    EXPECT_TRUE(second.contains(QStringLiteral(") *</text>")));
    EXPECT_FALSE(first.contains(QStringLiteral("class=\"note retenidas\"")));
    const QJsonObject a = figuresOf(path(QStringLiteral("a.json")));
    const QJsonObject b = figuresOf(path(QStringLiteral("b.json")));
    // The total stays at the 23 already published, although the database now holds 24.
    EXPECT_EQ(b.value(QStringLiteral("respuestas")).toInt(), 23);
    EXPECT_TRUE(contents(path(QStringLiteral("b.json"))).contains("\"retenida\": true"));
    // Every figure of the second is the first's, marked as kept.
    const QJsonArray before = a.value(QStringLiteral("grupos")).toArray();
    const QJsonArray after = b.value(QStringLiteral("grupos")).toArray();
    // Must hold before the loop, which uses one index for both arrays and compares the groups by
    // position.
    ASSERT_EQ(before.size(), after.size());
    for (qsizetype g = 0; g < before.size(); ++g) {
        const QJsonObject x = before[g].toObject(), y = after[g].toObject();
        EXPECT_EQ(x.value(QStringLiteral("personas")), y.value(QStringLiteral("personas")));
        const QJsonObject fx = x.value(QStringLiteral("cifras")).toObject();
        const QJsonObject fy = y.value(QStringLiteral("cifras")).toObject();
        for (auto it = fx.begin(); it != fx.end(); ++it) {
            QJsonObject kept = fy.value(it.key()).toObject();
            // Only a mark that is true is taken off before comparing. Any other difference, such
            // as a changed count or a figure missing from the second file, still makes the objects
            // unequal.
            if (kept.value(QStringLiteral("retenida")).toBool())
                kept.remove(QStringLiteral("retenida"));
            EXPECT_EQ(kept, it.value().toObject()) << it.key().toStdString();
        }
    }
    // With five new responses the report counts them all.
    ASSERT_EQ(make(28, QStringLiteral("c")).exitCode, 0);
    EXPECT_EQ(figuresOf(path(QStringLiteral("c.json"))).value(QStringLiteral("respuestas")).toInt(),
              28);
    // Another survey's name starts a ledger of its own.
    const Finished other = report({QStringLiteral("--cifras"), path(QStringLiteral("d.json")),
                                   QStringLiteral("--encuesta"), QStringLiteral("otra"),
                                   path(QStringLiteral("data"))});
    ASSERT_EQ(other.exitCode, 0) << other.err.toStdString();
    // The ledger's file name carries the survey's name, so the two surveys keep separate histories
    // in the same data folder.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("data/registro-otra.json"))));
}

// The ledger lives with the survey's data: a report of the same survey made under another
// account (another data home) extends it, so one newcomer is not told apart by comparing the two
// accounts' pages; a ledger kept in the account's place by earlier versions is carried over to
// the data, and left as it was.
TEST_F(ReportCommand, EveryAccountExtendsTheOneLedgerBesideTheData) {
    const std::vector<Row> rows = randomRows(30, 21);
    const QString db = path(QStringLiteral("data/DBEncuesta.mdb"));
    QDir().mkpath(path(QStringLiteral("data")));
    // Each call replaces the database in the given folder and leaves any ledger there alone. The
    // name of the figures file is relative to home, not to that folder.
    const auto make = [&](int count, const QString& name, const QString& folder) {
        const QString file = path(folder + QStringLiteral("/DBEncuesta.mdb"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::remove(file);
        writeDatabase(file, std::vector<Row>(rows.begin(), rows.begin() + count));
        return report({QStringLiteral("--cifras"), path(name), path(folder)});
    };
    const auto responses = [&](const QString& name) {
        return figuresOf(path(name)).value(QStringLiteral("respuestas")).toInt();
    };
    ASSERT_EQ(make(23, QStringLiteral("a.json"), QStringLiteral("data")).exitCode, 0);
    {
        // Stands for another account until the end of this block. path() still goes through the
        // fixture's home, so the database and its ledger are the same as before and only the
        // account differs.
        const TempDataHome otherAccount;
        const Finished b = make(24, QStringLiteral("b.json"), QStringLiteral("data"));
        ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    }
    EXPECT_EQ(responses(QStringLiteral("b.json")), 23) << "the newcomer waits under any account";

    // Today's place: a ledger kept there by an earlier version, none beside the data yet.
    const QString old = path(QStringLiteral("sondix/registros/encuesta.json"));
    QDir().mkpath(QFileInfo(old).absolutePath());
    // Reuses the ledger written by the first run, which records 23 responses, as the one kept in
    // the account's place.
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("data/registro-encuesta.json")), old));
    const QByteArray kept = contents(old);
    // The folder copia is new and has no ledger. With 24 rows the report can only answer 23 if it
    // has read the ledger in the account's place.
    ASSERT_EQ(make(24, QStringLiteral("c.json"), QStringLiteral("copia")).exitCode, 0);
    EXPECT_EQ(responses(QStringLiteral("c.json")), 23) << "the carried ledger is not followed";
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("copia/registro-encuesta.json"))));
    // Carrying over must copy and not move: the old ledger keeps its contents byte for byte.
    EXPECT_EQ(contents(old), kept);

    // The ledger beside the data locked by another report, or damaged: a clear message, exit
    // status 1, nothing written, the ledger as it was.
    const QString beside = path(QStringLiteral("data/registro-encuesta.json"));
    // The locked case goes first because the damaged one overwrites the ledger. Each turn makes
    // its own QLockFile, which lets go at the end of the turn, so the second case is not locked as
    // well.
    for (const bool locked : {true, false}) {
        QLockFile lock(beside + QStringLiteral(".lock"));
        if (locked)
            ASSERT_TRUE(lock.tryLock(0));
        else
            writeFile(beside, "{\"registro\": 1");
        // Read after the damage is done, so the comparison below shows that the report neither
        // repaired nor replaced the file.
        const QByteArray before = contents(beside);
        const Finished refused = report({QStringLiteral("--html"), path(QStringLiteral("no.html")),
                                         path(QStringLiteral("data"))});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(
            refused.err.contains(QDir::toNativeSeparators(beside)) &&
            refused.err.contains(locked ? QStringLiteral("locked") : QStringLiteral("damaged")))
            << refused.err.toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("no.html"))));
        EXPECT_EQ(contents(beside), before);
    }
}

// Following participation during fieldwork costs the final report nothing: the participation
// page gives the site's count and rate, is recorded nowhere, and a report after it counts every
// response, where one after a full report would hold a late one back.
TEST_F(ReportCommand, ParticipationDuringFieldworkHoldsNothingBack) {
    // The same rows as in the tests of the ledger, where 24 responses after a full report of 23
    // still count as 23.
    const std::vector<Row> rows = randomRows(24, 21);
    const QString db = path(QStringLiteral("data/DBEncuesta.mdb"));
    QDir().mkpath(path(QStringLiteral("data")));
    writeFile(path(QStringLiteral("plantilla.csv")), "PRODUCCION;40\n");
    const auto write = [&](int count) {
        QFile::remove(db);
        writeDatabase(db, std::vector<Row>(rows.begin(), rows.begin() + count));
    };
    write(23);
    // Looks three times, so that anything recorded by an earlier look would have a chance to
    // affect a later one or the final report.
    for (int look = 0; look < 3; ++look) {
        const Finished run =
            report({QStringLiteral("--participacion"), path(QStringLiteral("p.html")),
                    QStringLiteral("--plantilla"), path(QStringLiteral("plantilla.csv")),
                    path(QStringLiteral("data"))});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    const QString page = QString::fromUtf8(contents(path(QStringLiteral("p.html"))));
    EXPECT_TRUE(page.contains(QStringLiteral("23</span> respuestas recibidas")))
        << page.toStdString();
    // 23 of 40 is 57.5 %, shown as 58. The space before the sign may be an ordinary or a
    // non-breaking one.
    EXPECT_TRUE(page.contains(QStringLiteral("id=\"tasa\">58\u00a0%</b>")) ||
                page.contains(QStringLiteral("id=\"tasa\">58 %</b>")))
        << page.toStdString();
    // The absence of a ledger is the reason the next report has nothing to hold back.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("data/registro-encuesta.json"))));
    // One more response, too few to be counted after a full report. Here all 24 must be counted.
    write(24);
    ASSERT_EQ(report({QStringLiteral("--cifras"), path(QStringLiteral("final.json")),
                      path(QStringLiteral("data"))})
                  .exitCode,
              0);
    EXPECT_EQ(figuresOf(path(QStringLiteral("final.json"))).value(QStringLiteral("respuestas")),
              24);
}

// A ledger that cannot be used stops the report before anything is written, and stays as it was.
TEST_F(ReportCommand, ALedgerThatCannotBeUsedWritesNothing) {
    writeDatabase(path(QStringLiteral("DBEncuesta.mdb")), randomRows(12, 3));
    const QString ledger = path(QStringLiteral("registro.json"));
    // A second database made from another seed, used below to produce ledgers that are valid in
    // themselves but belong to other responses.
    const QString other = path(QStringLiteral("otros/DBEncuesta.mdb"));
    QDir().mkpath(path(QStringLiteral("otros")));
    writeDatabase(other, randomRows(12, 4));
    // prepare puts the ledger into one bad state, and message is a fragment the error text must
    // then contain.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* message;
    };
    // Declared outside the cases because the lock must outlive the prepare function that takes it
    // and last until the report has run.
    std::unique_ptr<QLockFile> held;
    const Case cases[] = {
        {"corrupt",
         [&] {
             // The text stops before its closing brace, so it cannot be parsed as JSON.
             QFile f(ledger);
             (void)f.open(QIODevice::WriteOnly);
             f.write("{\"registro\": 1");
         },
         "is damaged"},
        {"another survey's",
         [&] {
             // Lets the command itself write a proper ledger for the other responses. The ASSERT
             // leaves only this lambda, not the test, so the loop would still go on after a
             // failure here.
             ASSERT_EQ(report({QStringLiteral("--cifras"), path(QStringLiteral("x.json")),
                               QStringLiteral("--registro"), ledger, path(QStringLiteral("otros"))})
                           .exitCode,
                       0);
             QFile::remove(path(QStringLiteral("x.json")));
         },
         "these sources do not hold"},
        {"locked",
         [&] {
             held = std::make_unique<QLockFile>(ledger + QStringLiteral(".lock"));
             ASSERT_TRUE(held->tryLock(0));
         },
         "is locked by another report"},
        {"unreadable", [&] { QDir().mkpath(ledger); }, "cannot be read"},
        {"naming a group of no breakdown",
         [&] {
             // Starts from a ledger the command wrote for these very sources, so the change made
             // below is the only thing wrong with it.
             ASSERT_EQ(report({QStringLiteral("--cifras"), path(QStringLiteral("x.json")),
                               QStringLiteral("--registro"), ledger,
                               path(QStringLiteral("DBEncuesta.mdb"))})
                           .exitCode,
                       0);
             QFile::remove(path(QStringLiteral("x.json")));
             QJsonObject root = QJsonDocument::fromJson(contents(ledger)).object();
             QJsonArray publications = root.value(QStringLiteral("publicaciones")).toArray();
             QJsonObject first = publications.at(0).toObject();
             QJsonArray populations = first.value(QStringLiteral("poblaciones")).toArray();
             // The file stays well-formed JSON and keeps its structure; only the first population
             // now names a group that does not exist. Refusing it takes a check of the contents
             // and not just of the syntax.
             populations[0] = QJsonArray{QJsonArray{99, 1}};
             first.insert(QStringLiteral("poblaciones"), populations);
             publications[0] = first;
             root.insert(QStringLiteral("publicaciones"), publications);
             QFile f(ledger);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QJsonDocument(root).toJson());
         },
         "is damaged"},
        {"kept with another minimum",
         [&] {
             // This ledger is kept with a minimum of 4, while the report below names none. It also
             // belongs to other responses, yet the message looked for is the one about the
             // minimum.
             ASSERT_EQ(report({QStringLiteral("--cifras"), path(QStringLiteral("x.json")),
                               QStringLiteral("--min-grupo"), QStringLiteral("4"),
                               QStringLiteral("--registro"), ledger, path(QStringLiteral("otros"))})
                           .exitCode,
                       0);
             QFile::remove(path(QStringLiteral("x.json")));
         },
         "--min-grupo 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left: the folder made by the unreadable case, a ledger
        // file, and the lock. Each case must start with no ledger and no lock.
        QDir(ledger).removeRecursively();
        QFile::remove(ledger);
        held.reset();
        c.prepare();
        // Taken after prepare, so it holds the bad state itself. For the case where the ledger is
        // a folder, this and the later reading are both empty.
        const QByteArray kept = contents(ledger);
        const Finished run =
            report({QStringLiteral("--html"), path(QStringLiteral("r.html")),
                    QStringLiteral("--cifras"), path(QStringLiteral("r.json")),
                    QStringLiteral("--registro"), ledger, path(QStringLiteral("DBEncuesta.mdb"))});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        // Neither output may exist after any of the cases, so the ledger has to be checked before
        // the first output is put in place.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("r.html"))));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("r.json"))));
        EXPECT_EQ(contents(ledger), kept);
    }
    // A minimum below three is refused before anything is read.
    const Finished low = report({QStringLiteral("--html"), path(QStringLiteral("r.html")),
                                 QStringLiteral("--min-grupo"), QStringLiteral("2"),
                                 path(QStringLiteral("DBEncuesta.mdb"))});
    // Status 2, as for other usage errors, and not the 1 of an unusable ledger.
    EXPECT_EQ(low.exitCode, 2);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("r.html"))));
}

} // namespace
} // namespace sondix::test
