// Collect benchmark: sondix-collect of 100 station databases of 1,000 rows each into a
// concentrator that already holds 100,000 rows, beside the same rows inserted by one sqlite3
// transaction in two ways: a script of plain INSERT statements, and one INSERT ... SELECT from a
// file that holds all the rows already (the engine's own copy, the fastest it can go). Each runs
// on a fresh copy of the concentrator in each round, in turn. A second collect of the same
// stations (every row already there) is measured as well.
//
//   sondix_bench_collect <sondix-collect> [rounds]
#include "bench_support.h"

#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/platform/statements.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/survey/response.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <tuple>

namespace {

using namespace sondix;

// 100 stations of 1,000 rows bring 100,000 new rows, as many as the concentrator starts with, so
// each filled copy ends at 200,000.
constexpr int kStations = 100;
constexpr int kRowsPerStation = 1000;
constexpr int kConcentratorRows = 100000;

// Ends the program at the first failure, so the closing summary is printed only when every run and
// check of every round has passed.
[[noreturn]] void die(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::exit(1);
}

// `rows` responses with Ids prefix + 1 ... prefix + rows, inserted by one statement; every
// fourth leaves its first comment empty.
void fill(const QString& file, const QString& prefix, int rows, int seed) {
    bench::storeRows(
        file, prefix, rows, seed,
        QStringLiteral("CASE WHEN i % 4 = 0 THEN '' ELSE 'Comentario número ' || i END"));
}

// Makes the parent folder and an empty database with the current schema, then hands the path back
// so that callers can name and create a file in one expression.
QString fresh(const QString& file) {
    QDir().mkpath(QFileInfo(file).path());
    platform::createDatabase(file, databasePassword(), schema::freshDatabaseStatements());
    return file;
}

// Turns text into an SQL string literal by doubling each single quote: it's becomes 'it''s'. The
// scripts are plain text without bound parameters, so comments, Ids and file paths all go through
// here.
QString sqlText(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The rows of every station as one sqlite3 transaction of INSERT statements, in forwarded form.
void writeScript(const QStringList& stations, const QString& script) {
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        die(QStringLiteral("cannot write ") + script);
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream out(&file);
    // SQLite does not change these two settings inside a transaction, so they come before BEGIN.
    // IMMEDIATE takes the write lock at the start instead of at the first INSERT.
    out << "PRAGMA synchronous = FULL;\nPRAGMA journal_mode = DELETE;\nBEGIN IMMEDIATE;\n";
    for (const QString& station : stations) {
        platform::Connection connection(fileConnectionString(station));
        survey::readResponses(connection, [&](const survey::Response& r) {
            // No column list is given, so the order has to be the table's: Id, the answers, then
            // the two comments.
            out << "INSERT INTO tbl_app_datos VALUES (" << sqlText(r.id);
            for (int answer : r.answers)
                out << ',' << answer;
            out << ',' << sqlText(r.comments[0]) << ',' << sqlText(r.comments[1]) << ");\n";
        });
    }
    out << "COMMIT;\n";
}

// Runs a program to its end, without a time limit, and returns the wall-clock seconds including
// process start and exit. A failed start, a crash or a non-zero exit code ends the benchmark. The
// output is fetched after the clock has stopped; pass nullptr to ignore it.
double timedRun(const QString& program, const QStringList& arguments, QByteArray* output) {
    QProcess process;
    const std::int64_t t0 = bench::nowNanoseconds();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        die(program + QStringLiteral(" failed: ") +
            QString::fromLocal8Bit(process.readAllStandardError()));
    const double seconds = static_cast<double>(bench::nowNanoseconds() - t0) / 1e9;
    if (output)
        *output = process.readAllStandardOutput();
    return seconds;
}

// Returns -1 when the query yields no row, a value that can never equal an expected total.
int rowCount(const QString& file) {
    platform::Connection connection(fileConnectionString(file));
    platform::Rows count(connection, QStringLiteral("SELECT count(*) FROM tbl_app_datos"));
    return count.next() ? count.asInteger(0) : -1;
}

void copyFile(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    // QFile::copy refuses to overwrite, so the file left by the previous round has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        die(QStringLiteral("cannot copy ") + from);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        die(QStringLiteral("usage: sondix_bench_collect <sondix-collect> [rounds]"));
    const QString collect = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;

    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QString base = fresh(home.path() + QStringLiteral("/base/DBEncuesta.mdb"));
    // The C1- prefix differs from the stations' M1- to M100-, so no station row meets an Id
    // already in the concentrator and the first collect must add them all.
    fill(base, QStringLiteral("C1-"), kConcentratorRows, 0);
    QStringList stations;
    for (int k = 1; k <= kStations; ++k) {
        stations.append(fresh(home.path() + QStringLiteral("/usb/M%1/DBEncuesta.mdb").arg(k)));
        // The station number is also the seed, which shifts the answers: row 1 of station 1 starts
        // with (1 + 1) % 5 + 1 = 3, that of station 2 with 4.
        fill(stations.back(), QStringLiteral("M%1-").arg(k), kRowsPerStation, k);
    }
    std::fprintf(stderr, "stations and concentrator made\n");
    const QString script = home.path() + QStringLiteral("/insert.sql");
    writeScript(stations, script);
    const int total = kStations * kRowsPerStation;
    // Every station row in one file, for the engine's own copy.
    const QString staging = fresh(home.path() + QStringLiteral("/staging/DBEncuesta.mdb"));
    {
        // The block closes the staging database before the copy script attaches it. One
        // transaction spans all stations; without it SQLite would commit after every row. The
        // command is declared after its connection and so is destroyed before it.
        platform::Connection connection(fileConnectionString(staging));
        connection.execute(QStringLiteral("BEGIN"));
        platform::Command insert(connection, survey::insertCommand());
        for (const QString& station : stations) {
            platform::Connection source(fileConnectionString(station));
            survey::readResponses(source,
                                  [&](const survey::Response& r) { insert.execute(r.values()); });
        }
        connection.execute(QStringLiteral("COMMIT"));
    }
    const QString copyScript = home.path() + QStringLiteral("/copy.sql");
    {
        QFile file(copyScript);
        if (!file.open(QIODevice::WriteOnly))
            die(QStringLiteral("cannot write ") + copyScript);
        // The temporary stream is destroyed at the end of this statement, which writes its buffer
        // out before the file closes. The script is run against a concentrator copy, which is
        // therefore main, while the staging file is only read.
        QTextStream(&file)
            << "PRAGMA synchronous = FULL;\nPRAGMA journal_mode = DELETE;\n"
            << "ATTACH " << sqlText(staging) << " AS staging;\n"
            << "BEGIN IMMEDIATE;\n"
            << "INSERT INTO main.tbl_app_datos SELECT * FROM staging.tbl_app_datos;\n"
            << "COMMIT;\n";
    }

    QList<double> collectRates;
    QList<double> againRates;
    QList<double> sqliteRates;
    QList<double> copyRates;
    for (int r = 0; r < rounds; ++r) {
        const QString viaCollect = home.path() + QStringLiteral("/collect/DBEncuesta.mdb");
        const QString viaSqlite = home.path() + QStringLiteral("/sqlite/DBEncuesta.mdb");
        const QString viaCopy = home.path() + QStringLiteral("/copy/DBEncuesta.mdb");
        // All three copies are made before any clock starts, so copying is not part of a time, and
        // each method begins with the same 100,000 rows.
        copyFile(base, viaCollect);
        copyFile(base, viaSqlite);
        copyFile(base, viaCopy);
        // Passes the concentrator's folder and the parent of all station folders, not the database
        // files themselves. It is called twice a round on the same concentrator.
        const auto runCollect = [&] {
            QByteArray report;
            const double seconds = timedRun(
                collect, {QFileInfo(viaCollect).path(), home.path() + QStringLiteral("/usb")},
                &report);
            return std::make_pair(seconds, report);
        };
        // The commands reach the sqlite3 shell through .read, so the tool must be on the search
        // path, and its time includes reading and parsing the script.
        const auto runSqlite = [&](const QString& file, const QString& commands) {
            return timedRun(QStringLiteral("sqlite3"), {file, QStringLiteral(".read ") + commands},
                            nullptr);
        };
        double collectSeconds = 0;
        double sqliteSeconds = 0;
        double copySeconds = 0;
        QByteArray report;
        // The order turns round every other round, so that caches warmed by an earlier run do not
        // favour one method. With 3 rounds collect goes first, last, first; the INSERT script
        // stays in the middle.
        if (r % 2 == 0) {
            std::tie(collectSeconds, report) = runCollect();
            sqliteSeconds = runSqlite(viaSqlite, script);
            copySeconds = runSqlite(viaCopy, copyScript);
        } else {
            copySeconds = runSqlite(viaCopy, copyScript);
            sqliteSeconds = runSqlite(viaSqlite, script);
            std::tie(collectSeconds, report) = runCollect();
        }
        // Checks the tool's own count, which must be printed without digit grouping: 100000 added.
        if (!report.contains(QByteArray::number(total) + " added"))
            die(QStringLiteral("unexpected report: ") + QString::fromUtf8(report));
        // Has to follow the first collect, whose rows it must find. Running before the row counts
        // below, it is covered by them too: a duplicate added here would push the total above
        // 200,000.
        const auto [againSeconds, again] = runCollect();
        if (!again.contains(QByteArray::number(total) + " already there, 0 added"))
            die(QStringLiteral("unexpected second report: ") + QString::fromUtf8(again));
        if (rowCount(viaCollect) != kConcentratorRows + total ||
            rowCount(viaSqlite) != kConcentratorRows + total ||
            rowCount(viaCopy) != kConcentratorRows + total)
            die(QStringLiteral("a concentrator does not hold every row"));
        std::fprintf(stderr,
                     "round %d: collect %.2f s, sqlite3 script %.2f s, copy %.2f s, "
                     "again %.2f s\n",
                     r + 1, collectSeconds, sqliteSeconds, copySeconds, againSeconds);
        // Every method moves the same number of rows, so seconds become rates by one division:
        // 100,000 rows in 2.5 s are 40,000 rows/s.
        copyRates.append(total / copySeconds);
        collectRates.append(total / collectSeconds);
        againRates.append(total / againSeconds);
        sqliteRates.append(total / sqliteSeconds);
    }

    // The results go to standard output and the progress lines to standard error, so the summary
    // can be redirected alone.
    QTextStream out(stdout);
    const double viaCollect = bench::median(collectRates);
    const double viaSqlite = bench::median(sqliteRates);
    const double viaCopy = bench::median(copyRates);
    out << "collect of " << kStations << " stations x " << kRowsPerStation << " rows into "
        << kConcentratorRows << " rows, median of " << rounds << " runs\n";
    out << QStringLiteral("  sondix-collect                      %1 rows/s\n")
               .arg(viaCollect, 8, 'f', 0);
    // With equal row counts the ratio of times is the inverse ratio of rates, hence the baseline's
    // rate on top: 50,000 rows/s against collect's 25,000 gives x2.00, twice the time.
    out << QStringLiteral(
               "  sqlite3, one transaction of INSERTs %1 rows/s   collect x%2 its time\n")
               .arg(viaSqlite, 8, 'f', 0)
               .arg(viaSqlite / viaCollect, 0, 'f', 2);
    out << QStringLiteral(
               "  sqlite3, one INSERT ... SELECT      %1 rows/s   collect x%2 its time\n")
               .arg(viaCopy, 8, 'f', 0)
               .arg(viaCopy / viaCollect, 0, 'f', 2);
    out << QStringLiteral("  sondix-collect again, all there     %1 rows/s\n")
               .arg(bench::median(againRates), 8, 'f', 0);
    // The goal is printed for the reader to compare with the ratios above; the exit code does not
    // depend on it.
    out << "goal: sondix-collect within x2.00 of one sqlite3 transaction\n";
    return 0;
}
