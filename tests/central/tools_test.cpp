// The facilitator's tools against the server give what they give against a file concentrator
// holding the same rows: sondix-collect adds and reports the same. And every tool's command line
// is read the same way.
#include "central_fixture.h"
#include "respondents.h"
#include "sample.h"

#include "sondix/central/server.h"
#include "sondix/central/server_concentrator.h"
#include "sondix/central/server_schema.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/platform/statements.h"
#include "sondix/platform/transaction.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/survey/concentrator.h"
#include "temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace sondix::test {

namespace {

using survey::Response;

// One finished run of a tool, as the tests look at it: its exit status, its standard output cut
// into lines, and its standard error as one text to search.
struct ToolRun {
    // Stays or becomes -1 when there is no normal exit to report, so it cannot pass for the
    // statuses 0, 1 and 2 the tests expect.
    int exitCode = -1;
    // Blank lines are left out, so an index into this list counts printed lines with text.
    QStringList lines;
    QString errors;
};

// Runs the program to its end and blocks meanwhile, for up to 120 seconds. The wait is checked
// with EXPECT because gtest's ASSERT macros need a function that returns void, and this one
// returns the run. The environment defaults to the test's own; the ledger test passes another to
// play a second account.
ToolRun runTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    EXPECT_TRUE(tool.waitForFinished(120000));
    ToolRun run;
    // QProcess gives a meaningful exit code after a normal exit, so a crash is turned into -1
    // here.
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    // The newline that ends the output would otherwise leave an empty last item, and a blank line
    // between two others would shift the indexes the tests read by.
    run.lines = QString::fromUtf8(tool.readAllStandardOutput())
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

// A station database holding these rows as stored.
void makeStationFile(const QString& file, const QList<Response>& rows) {
    // The folder has to exist before the database is created in it. A failed ASSERT leaves this
    // helper alone: the calling test carries on.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    platform::createDatabase(file, databasePassword(), schema::freshDatabaseStatements());
    // The form of arg that takes both strings fills the markers in a single pass, so a "%2" that
    // happened to be in the path would not be replaced by the password.
    platform::Connection station(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                                                "Jet OLEDB:Database Password=%2")
                                     .arg(file, databasePassword()));
    platform::Transaction transaction(station);
    {
        // One command serves every row, and the inner block destroys it before the commit. The
        // rows go in by a plain insert, with no check against what is already stored, since these
        // files play the sources and not the concentrator.
        platform::Command insert(station, survey::insertCommand());
        for (const Response& row : rows)
            insert.execute(row.values());
    }
    transaction.commit();
}

// Gives the rows numbered first to first + count - 1 of one machine: rowsOf(1, 1, 4) holds rows 1,
// 2, 3 and 4. A count of 0 gives an empty list. Calling it twice with the same numbers is how a
// test names the same rows again.
QList<Response> rowsOf(int machine, int first, int count) {
    QList<Response> rows;
    for (int n = first; n < first + count; ++n)
        rows.append(sampleResponse(machine, n));
    return rows;
}

// Every command reads its command line the same way: --help and --version, one spelling of the
// wait (--espera, also --timeout), and usage errors named with the help and exit status 2.
TEST(CommandLines, EveryToolTheSameWay) {
    const QString collect = QStringLiteral(SONDIX_COLLECT);
    const QString mkdb = QStringLiteral(SONDIX_MKDB);
    const QString report = QStringLiteral(SONDIX_REPORT);
    const QString puesto = QStringLiteral(SONDIX_PUESTO);
    const QString kiosk = QStringLiteral(SONDIX_KIOSK);
    const QString version = QStringLiteral(SONDIX_PROJECT_VERSION);
    // A folder that exists, used to fill the places of the concentrator and the source. The cases
    // that pass it end in a usage error, so what is inside does not matter.
    const QString folder = QDir::tempPath();
    // One row of the table: what to run, the exit status it must give, and a piece of text that
    // must appear in its output. The text is looked for anywhere in the stream, so the usage help
    // may follow it.
    struct Case {
        QString program;
        QStringList arguments;
        int exitCode;
        QString says; // on standard output for 0, on standard error otherwise
    };
    QList<Case> cases;
    // Three cases for each of the five tools, and one without arguments for each but the kiosk,
    // make 19; the list below adds 15 more.
    for (const QString& tool : {collect, mkdb, report, puesto, kiosk}) {
        // Messages and the version line begin with the program's own file name, so the expected
        // text is built from the path rather than written out for each tool.
        const QString name = QFileInfo(tool).fileName();
        cases += {
            {tool, {QStringLiteral("--help")}, 0, QStringLiteral("--version")},
            {tool,
             {QStringLiteral("--version")},
             0,
             name + QLatin1Char(' ') + version + QLatin1Char('\n')},
            {tool,
             {QStringLiteral("--no-such-option")},
             2,
             name + QStringLiteral(": Unknown option 'no-such-option'.")},
        };
        // The kiosk's program takes no arguments: without any, it would start the station.
        if (tool != kiosk)
            cases.append({tool, {}, 2, name + QStringLiteral(": ")});
    }
    // The values 0 and 3601 lie just outside the accepted 1 to 3600 seconds. A wait given as
    // --timeout is still answered under the name --espera, since both are one option. Status 2
    // marks a command line that cannot be read, with the usage shown; status 1, in the last three
    // cases, marks one that was read but whose value was refused.
    cases += {
        {collect,
         {QStringLiteral("--espera"), QStringLiteral("0"), folder, folder},
         2,
         QStringLiteral("--espera takes a number of seconds from 1 to 3600")},
        {collect,
         {QStringLiteral("--timeout"), QStringLiteral("x"), folder, folder},
         2,
         QStringLiteral("--espera takes a whole number")},
        {collect,
         {folder, QStringLiteral("--timeout")},
         2,
         QStringLiteral("Missing value after '--timeout'.")},
        {collect, {folder}, 2, QStringLiteral("a concentrator and at least one source")},
        {report,
         {QStringLiteral("--timeout"), QStringLiteral("3601"), QStringLiteral("--html"),
          folder + QStringLiteral("/r.html"), folder},
         2,
         QStringLiteral("--espera takes a number of seconds from 1 to 3600")},
        {report,
         {QStringLiteral("--min-grupo"), QStringLiteral("cinco"), QStringLiteral("--html"),
          folder + QStringLiteral("/r.html"), folder},
         2,
         QStringLiteral("--min-grupo takes a whole number")},
        {mkdb,
         {QStringLiteral("--postgres")},
         2,
         QStringLiteral("Missing value after '--postgres'.")},
        {mkdb,
         {QStringLiteral("a.mdb"), QStringLiteral("b.mdb")},
         2,
         QStringLiteral("name one FILE")},
        {mkdb,
         {QStringLiteral("--postgres"), QStringLiteral("postgresql://x@y/z"),
          QStringLiteral("a.mdb")},
         2,
         QStringLiteral("--postgres takes no FILE")},
        {kiosk, {QStringLiteral("tty1")}, 2, QStringLiteral("sondix-kiosk: it takes no arguments")},
        // sondix-puesto refuses its arguments before it asks for root or makes anything, and
        // after "--" a machine number may begin with "-".
        {puesto,
         {QStringLiteral("7")},
         2,
         QStringLiteral("a machine number and a concentrator are needed")},
        {puesto, {QStringLiteral("--kit")}, 2, QStringLiteral("Missing value after '--kit'.")},
        {puesto,
         {QStringLiteral("--"), QString(), QStringLiteral("/srv/encuestas")},
         1,
         QStringLiteral("machine number refused: it is empty")},
        {puesto,
         {QStringLiteral("--"), QStringLiteral("   "), QStringLiteral("/srv/encuestas")},
         1,
         QStringLiteral("machine number refused: it is empty")},
        {puesto,
         {QStringLiteral("--"), QStringLiteral("-7"),
          QStringLiteral("postgresql://estacion:secreto@db/sondix")},
         1,
         QStringLiteral("concentrator refused")},
    };
    // The process is run here and not through runTool, because the version check needs the output
    // exactly as printed, with its final newline, and runTool cuts that away.
    for (const Case& c : cases) {
        const QString what =
            QFileInfo(c.program).fileName() + QLatin1Char(' ') + c.arguments.join(QLatin1Char(' '));
        // Every check below prints this command line, as a failure inside the loop would not
        // otherwise tell which case it belongs to.
        QProcess tool;
        tool.start(c.program, c.arguments);
        ASSERT_TRUE(tool.waitForFinished(120000)) << what.toStdString();
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << what.toStdString();
        EXPECT_EQ(tool.exitCode(), c.exitCode) << what.toStdString() << '\n' << err.toStdString();
        // A successful run speaks on standard output and a refusal on standard error, so the
        // expected text is looked for in just one of them. A message on the wrong stream fails the
        // case.
        const QString& said = c.exitCode == 0 ? out : err;
        EXPECT_TRUE(said.contains(c.says)) << what.toStdString() << '\n' << said.toStdString();
        // The help goes with every usage error; --version says only the version.
        if (c.exitCode == 2) {
            EXPECT_TRUE(err.contains(QStringLiteral("Usage:"))) << what.toStdString();
        }
        if (c.arguments == QStringList{QStringLiteral("--version")}) {
            EXPECT_EQ(out, c.says);
        }
    }
}

// Gives each test two empty concentrators with the same purpose, the server's schema and a
// database file on a mapped share, and a facilitator's login for the server. Tests put the same
// rows in both and compare what the tools do with them.
class ToolsTest : public CentralTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the steps below use the database it prepares.
        CentralTest::SetUp();
        makeSchema();
        // The facilitator may both add and read, so one role joins the station's and the reader's.
        // PostgreSQL keeps roles for the whole cluster and not per database, so the database's
        // name in the role's name keeps it from clashing with one made for another database. The
        // roles it joins must exist by now, which is why this follows makeSchema.
        psql(QStringLiteral("CREATE ROLE facilitadores_%1 IN ROLE sondix_estacion, sondix_lector")
                 .arg(database()));
        facilitator_ = login(QStringLiteral("facilitadores_") + database());
        ASSERT_TRUE(QDir().mkpath(platform::mapPath(share_)));
        // The file name is added with no separator between, so the mapped path has to end in one;
        // share_ is written with its final backslash for that.
        platform::createDatabase(platform::mapPath(share_) + kDatabaseFileName, databasePassword(),
                                 schema::freshDatabaseStatements());
    }

    // Reads with the administrator's account, so the result does not depend on the rights of the
    // login under test. The list keeps the order in which the rows arrive, and comparing it with
    // inFile() compares that order too.
    QList<Response> onServer() const {
        central::Session session(adminUri(), 30);
        QList<Response> rows;
        central::readServerResponses(session, [&](const Response& row) { rows.append(row); });
        return rows;
    }
    QList<Response> inFile() const {
        platform::Connection cnn(concentratorConnectionString(share_));
        return survey::readResponses(cnn);
    }

    TempDataHome home_;
    // Kept as a Windows share name, because that is the form handed to sondix-collect. Code here
    // that touches the file directly goes through mapPath first.
    const QString share_ = QStringLiteral(R"(\\srv\enc\)");
    QString facilitator_;
};

// Each pass runs the tool against both concentrators and leaves them equal, so the next pass
// starts from the same state on both sides. The order matters: the dry run must see what the real
// run will see, and the last pass checks that repeating a collection adds nothing.
TEST_F(ToolsTest, CollectAddsAndReportsAsIntoAFile) {
    // Two workstations, one row of the first already forwarded, and a third station that was
    // given the second's machine number.
    const QString usb = home_.path() + QStringLiteral("/usb");
    const QList<Response> m1 = rowsOf(1, 1, 4);
    const QList<Response> m2 = rowsOf(2, 1, 3);
    makeStationFile(usb + QStringLiteral("/M1/DBEncuesta.mdb"), m1);
    makeStationFile(usb + QStringLiteral("/M2/DBEncuesta.mdb"), m2);
    makeStationFile(usb + QStringLiteral("/M2bis/DBEncuesta.mdb"),
                    {sampleResponse(2, 1, 3), sampleResponse(2, 9)});
    {
        // One row is put in both concentrators beforehand, to be counted as already there. The
        // block closes the connection to the file before the tool opens it.
        platform::Connection file(concentratorConnectionString(share_));
        file.execute(survey::insertCommand(), m1.at(2).values());
        central::openServerConcentrator(uriOf(facilitator_))->insertMissing({m1.at(2)});
    }

    struct Pass {
        QStringList options;
        QString total;
    };
    // The sources hold 4 + 3 + 2 = 9 rows. One of the first station's is already there, so 3 + 3 +
    // 2 = 8 are added. The one with the same Id and other contents is among those 8: it is kept as
    // well as reported. That is why the third pass finds all 9 there and no clash.
    const QList<Pass> passes = {
        {{QStringLiteral("--dry-run")},
         QStringLiteral("total: 3 sources, 0 skipped, 9 read, 1 already there, 8 to add, 1 same "
                        "Id with other contents (dry run: nothing was changed)")},
        {{},
         QStringLiteral("total: 3 sources, 0 skipped, 9 read, 1 already there, 8 added, 1 same "
                        "Id with other contents")},
        {{},
         QStringLiteral("total: 3 sources, 0 skipped, 9 read, 9 already there, 0 added, 0 same "
                        "Id with other contents")},
    };
    // The dry run counts what the run does: the third station's clash is with a row the second
    // one would have added.
    for (const Pass& pass : passes) {
        const ToolRun intoFile =
            runTool(QStringLiteral(SONDIX_COLLECT), pass.options + QStringList{share_, usb});
        const ToolRun intoServer = runTool(QStringLiteral(SONDIX_COLLECT),
                                           pass.options + QStringList{uriOf(facilitator_), usb});
        EXPECT_EQ(intoFile.exitCode, 0) << intoFile.errors.toStdString();
        EXPECT_EQ(intoServer.exitCode, 0) << intoServer.errors.toStdString();
        EXPECT_EQ(intoServer.lines, intoFile.lines);
        // Three lines for the sources come first, so the total is at index 3. With fewer lines
        // value() gives an empty string, and the comparison fails without an out-of-range access.
        EXPECT_EQ(intoServer.lines.value(3), pass.total);
        EXPECT_EQ(onServer(), inFile());
    }
    EXPECT_EQ(inFile().size(), 9);
}

// A server that keeps its table locked past the time-out is named as locked, as a file is.
TEST_F(ToolsTest, CollectNamesALockedServerAsLocked) {
    const QString usb = home_.path() + QStringLiteral("/usb");
    makeStationFile(usb + QStringLiteral("/M1/DBEncuesta.mdb"), rowsOf(1, 1, 2));
    central::Session admin(adminUri(), 30);
    // The lock lasts as long as this transaction, so it must stay open while the tool runs.
    // EXCLUSIVE mode stops other sessions from inserting but still lets them do a plain read.
    central::Transaction holding(admin);
    admin.execute(QStringLiteral("LOCK TABLE tbl_app_datos IN EXCLUSIVE MODE"));
    // A wait of one second, the shortest accepted, keeps the test from standing at the lock for
    // long.
    const ToolRun run =
        runTool(QStringLiteral(SONDIX_COLLECT),
                {QStringLiteral("--timeout"), QStringLiteral("1"), uriOf(facilitator_), usb});
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    EXPECT_TRUE(run.lines.value(0).contains(
        QStringLiteral(": skipped, the concentrator refused it (locked): ")))
        << run.lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ToolsTest, ReportReadsTheServerAsItReadsAFile) {
    // The same responses, with both comments and Id clashes, in both concentrators.
    QList<Response> rows = rowsOf(1, 1, 30) + rowsOf(2, 1, 25);
    // Same Id as the first row of machine 2, but other contents.
    rows.append(sampleResponse(2, 1, 4));
    // Every third row gets a second comment, at indexes 0, 3 and so on to 54: 19 of the 56 rows.
    // The comma, the quotes and the ñ exercise the CSV's quoting and the encoding, and the index
    // makes each comment different.
    for (qsizetype i = 0; i < rows.size(); i += 3)
        rows[i].comments[1] = QStringLiteral("Comentario %1, con \"comillas\" y ñ").arg(i);
    central::openServerConcentrator(uriOf(facilitator_))->insertMissing(rows);
    survey::openFileConcentrator(platform::mapPath(share_))->insertMissing(rows);
    const QString reader = login(central::kReaderRole);

    // Makes both reports of one source and returns their bytes. The name keeps the files of the
    // two runs apart. As the bytes are compared whole, nothing in a report may depend on where it
    // was read from or what its file is called.
    const auto report = [&](const QString& source, const QString& name) {
        const QString csv = dir_.path() + QLatin1Char('/') + name + QStringLiteral(".csv");
        const QString html = dir_.path() + QLatin1Char('/') + name + QStringLiteral(".html");
        const ToolRun run =
            runTool(QStringLiteral(SONDIX_REPORT),
                    {QStringLiteral("--csv"), csv, QStringLiteral("--html"), html,
                     QStringLiteral("--min-grupo"), QStringLiteral("3"),
                     // Each its own first report of the survey.
                     QStringLiteral("--registro"),
                     dir_.path() + QLatin1Char('/') + name + QStringLiteral(".registro"), source});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        QFile csvFile(csv);
        QFile htmlFile(html);
        EXPECT_TRUE(csvFile.open(QIODevice::ReadOnly));
        EXPECT_TRUE(htmlFile.open(QIODevice::ReadOnly));
        return std::make_pair(csvFile.readAll(), htmlFile.readAll());
    };
    const auto fromFile =
        report(platform::mapPath(share_) + kDatabaseFileName, QStringLiteral("archivo"));
    const auto fromServer = report(uriOf(reader), QStringLiteral("servidor"));
    // Two empty files would also be equal, so this makes sure there is something to compare.
    EXPECT_FALSE(fromFile.first.isEmpty());
    EXPECT_EQ(fromServer.first, fromFile.first);
    EXPECT_EQ(fromServer.second, fromFile.second);

    // A station login may not read: the report fails with the server's refusal and writes
    // nothing.
    const ToolRun refused =
        runTool(QStringLiteral(SONDIX_REPORT),
                {QStringLiteral("--csv"), dir_.path() + QStringLiteral("/no.csv"),
                 uriOf(login(central::kStationRole))});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("permission denied")))
        << refused.errors.toStdString();
    EXPECT_FALSE(QFile::exists(dir_.path() + QStringLiteral("/no.csv")));
}

// The survey's ledger lives on the server it is reported from: facilitators under two accounts
// (each its own home folder) extend one ledger there, a ledger of the account's earlier place is
// carried over, and a report that cannot hold the server's ledger stops, writing nothing.
TEST_F(ToolsTest, ReportsKeepTheSurveysLedgerOnTheServer) {
    // Respondents as a station encodes them, 30 and then 10 more.
    const auto respondents = [](int n, int firstCounter) {
        // Both batches come from the same generator; a different first counter makes the second
        // one new respondents, which insertMissing adds instead of finding them already there.
        QList<Response> rows;
        for (const Row& row : randomRows(n, 7, firstCounter)) {
            Response response;
            response.id = row.id;
            std::copy(row.answers.begin(), row.answers.end(), response.answers.begin());
            response.comments = {survey::forwardedComment(row.comment),
                                 survey::forwardedComment(row.comment2)};
            rows.append(response);
        }
        return rows;
    };
    central::openServerConcentrator(uriOf(facilitator_))->insertMissing(respondents(30, 0));
    const QString first = login(central::kReaderRole);
    const QString second = login(central::kReaderRole);
    const QString station = login(central::kStationRole);
    const auto account = [&](const QString& name) {
        // Both variables are set so that whatever the tool keeps for its user falls inside this
        // test's folder. The second value returned is where that data would be, which need not
        // exist yet.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = dir_.path() + QStringLiteral("/cuenta-") + name;
        EXPECT_TRUE(QDir().mkpath(home));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        return std::make_pair(environment, home + QStringLiteral("/.local/share/sondix"));
    };
    const auto [firstAccount, firstData] = account(QStringLiteral("a"));
    const auto [secondAccount, secondData] = account(QStringLiteral("b"));
    const QString html = dir_.path() + QStringLiteral("/informe.html");
    const auto report = [&](const QString& login, const QProcessEnvironment& environment,
                            const QStringList& options = {}) {
        // Removing the previous report first makes the file's existence tell about this run alone.
        // The login parameter hides the fixture's login() inside this lambda.
        QFile::remove(html);
        return runTool(QStringLiteral(SONDIX_REPORT),
                       options + QStringList{QStringLiteral("--html"), html,
                                             QStringLiteral("--min-grupo"), QStringLiteral("3"),
                                             uriOf(login)},
                       environment);
    };
    const auto row = [&](const QString& survey) {
        // Gives the version and the document as one text, such as "2 {...}", so a single
        // comparison shows whether either has changed.
        return psql(QStringLiteral("SELECT version || ' ' || documento FROM sondix_registros "
                                   "WHERE encuesta = '%1'")
                        .arg(survey));
    };
    // Its publications, each the list of the responses it first counted, in digests.
    const auto publications = [](const QString& stored) {
        // Cuts at the first space, which follows the version, and keeps everything after it, so
        // spaces inside the document do no harm. Text that is not valid JSON gives an empty
        // object: the check on its name fails and the list comes back empty.
        const QJsonObject ledger =
            QJsonDocument::fromJson(stored.section(QLatin1Char(' '), 1).toUtf8()).object();
        EXPECT_EQ(ledger.value(QStringLiteral("registro")).toString(),
                  QStringLiteral("sondix-registro"));
        QStringList counted;
        for (const auto& digests : ledger.value(QStringLiteral("respuestas")).toArray())
            counted.append(digests.toString());
        return counted;
    };

    ToolRun run = report(first, firstAccount);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString once = row(QStringLiteral("encuesta"));
    EXPECT_TRUE(once.startsWith(QStringLiteral("1 "))) << once.toStdString();
    // An ASSERT, because front() below must not be called on an empty list.
    ASSERT_EQ(publications(once).size(), 1);
    // Each response takes 64 characters and they are joined with nothing between, so 30 make 1920.
    EXPECT_EQ(publications(once).front().size(), 30 * 64);
    // With the ledger on the server, none may be left under the account's own folder.
    EXPECT_FALSE(QFileInfo::exists(firstData + QStringLiteral("/registros")));

    // The other account's report finds the first one's publication and adds its own newcomers.
    central::openServerConcentrator(uriOf(facilitator_))->insertMissing(respondents(10, 100));
    run = report(second, secondAccount);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString twice = row(QStringLiteral("encuesta"));
    EXPECT_TRUE(twice.startsWith(QStringLiteral("2 "))) << twice.toStdString();
    const QStringList both = publications(twice);
    ASSERT_EQ(both.size(), 2);
    // Extending the ledger must leave the earlier publication as it was. The new one lists just
    // the 10 added since, 640 characters, and not all 40 responses.
    EXPECT_EQ(both.front(), publications(once).front());
    EXPECT_EQ(both.back().size(), 10 * 64);

    // A station's login may neither read nor write the ledgers.
    for (const QString& sql :
         {QStringLiteral("SELECT documento FROM sondix_registros"),
          QStringLiteral("UPDATE sondix_registros SET documento = NULL"),
          QStringLiteral("INSERT INTO sondix_registros (encuesta) VALUES ('otra')")}) {
        QString output;
        EXPECT_NE(psqlAs(station, sql, &output), 0) << sql.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("permission denied"))) << output.toStdString();
    }

    // A ledger that cannot be held stops the report before anything is written, unchanged.
    {
        central::Session admin(adminUri(), 30);
        central::Transaction holding(admin);
        // The column list is empty because the values are not needed, just the lock on the row,
        // which is held until the transaction ends.
        admin.execute(QStringLiteral("SELECT FROM sondix_registros WHERE encuesta = $1 FOR UPDATE"),
                      {QStringLiteral("encuesta")});
        run = report(first, firstAccount);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("is locked by another report being made")))
            << run.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(html));
        // A survey's first report waits for no other first report either.
        admin.execute(QStringLiteral("INSERT INTO sondix_registros (encuesta) VALUES ($1)"),
                      {QStringLiteral("nueva")});
        run =
            report(second, secondAccount, {QStringLiteral("--encuesta"), QStringLiteral("nueva")});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("is locked by another report being made")))
            << run.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(html));
    }
    // Neither refused report may have touched the ledger: it still has version 2 and the same
    // document.
    EXPECT_EQ(row(QStringLiteral("encuesta")), twice);
    // The right is taken from the role, so every login that has it through that role loses it, the
    // one used next included.
    psql(QStringLiteral("REVOKE ALL ON sondix_registros FROM sondix_lector"));
    run = report(first, firstAccount);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("may not be read or written with this login")))
        << run.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(html));
    // ... unless the report names a ledger file of its own.
    const QString own = dir_.path() + QStringLiteral("/propio.json");
    // With a ledger file named, the report does not need the server's, so the missing right no
    // longer stops it. The file starts a new ledger that counts all 40 responses in one
    // publication, and it is used again below.
    run = report(first, firstAccount, {QStringLiteral("--registro"), own});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(own));
    // Run a second time on a database with data: it must give back the rights and keep the rows,
    // since the next step changes the ledger stored before.
    makeSchema(); // the rights again
    // The document is cut short, without its closing brace, so it cannot be parsed.
    psql(QStringLiteral("UPDATE sondix_registros SET documento = '{\"registro\": 1' WHERE "
                        "encuesta = 'encuesta'"));
    const QString damaged = row(QStringLiteral("encuesta"));
    run = report(first, firstAccount);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("is damaged"))) << run.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(html));
    // A damaged ledger is left as found and not replaced by a new one, which would lose what had
    // been published.
    EXPECT_EQ(row(QStringLiteral("encuesta")), damaged);

    // A survey's ledger kept under the account by an earlier version is carried over, its name
    // bound as a value (a name of quotes and semicolons is refused before it gets there).
    const QString earlierPlace = secondData + QStringLiteral("/registros/clima-2026.json");
    // QFile::copy does not create folders, so this comes first. The ledger is put under the second
    // account, named after the survey, before the first report of that survey on the server.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(earlierPlace).path()));
    ASSERT_TRUE(QFile::copy(own, earlierPlace));
    // Another survey has its own row, so the damaged ledger of the first does not get in the way.
    run =
        report(second, secondAccount, {QStringLiteral("--encuesta"), QStringLiteral("clima-2026")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QFile ownFile(own);
    ASSERT_TRUE(ownFile.open(QIODevice::ReadOnly));
    const QString carried = row(QStringLiteral("clima-2026"));
    EXPECT_TRUE(carried.startsWith(QStringLiteral("1 "))) << carried.toStdString();
    // The file holds the bare document, so a made-up version "0 " is put before it for
    // publications() to cut off.
    EXPECT_EQ(publications(carried), publications(QStringLiteral("0 ") + ownFile.readAll()));
    // The carried ledger already counts all 40 responses, so this report has no newcomers and adds
    // no second publication.
    EXPECT_EQ(publications(carried).size(), 1);
}

} // namespace

} // namespace sondix::test
