// Report benchmark: sondix-report on 100,000 responses made through the real encoding, beside
// the sqlite3 tool on the same file, runs interleaved round after round.
//   - the HTML report vs sqlite3 reading the file once (count and sum of every answer column);
//   - the HTML report compared with a previous survey of 100,000 (--anterior) vs sqlite3 reading
//     both files once;
//   - the HTML report with every department's, plant's, shift's and crew's page (--por; a plant's
//     crews and a department's) vs the
//     HTML report alone;
//   - the CSV export vs sqlite3 -csv dumping the same rows;
//   - the XLSX export's peak memory (the whole process) with 100,000 rows vs 10,000 rows.
//
//   sondix_bench_report SONDIX-REPORT RESULTS-FIXTURE [rounds]
//
// The databases are made by the fixture program, in a process of its own, so that this one
// stays small: a child's peak RSS counts its parent's pages until it starts its own program.
#include "bench_support.h"
#include "sondix/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace sondix;

struct Measure {
    double ms;
    long peakKib; // peak resident set of the child
};

// Runs a program with its standard output into `output` and waits for it, taking the wall time
// and the child's own peak RSS from wait4.
Measure measure(const QStringList& command, const QString& output) {
    bench::ArgumentVector argv(command);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = output.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const std::int64_t t0 = bench::nowNanoseconds();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv.program(), &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv.program());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv.program());
        std::exit(1);
    }
    return {double(bench::nowNanoseconds() - t0) / 1e6, usage.ru_maxrss};
}

QString sumQuery(const QString& table = QStringLiteral("tbl_app_datos")) {
    QStringList sums{QStringLiteral("count(*)")};
    for (const schema::Column& column : schema::responses().columns) {
        if (column.type == schema::ColumnType::Integer)
            sums.append(QStringLiteral("sum(%1)").arg(column.name));
    }
    return QStringLiteral("SELECT %1 FROM %2").arg(sums.join(QStringLiteral(", ")), table);
}

// The same over a second file, attached, in the same process.
QString bothQuery(const QString& previous) {
    QString quoted = previous;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("ATTACH '%1' AS anterior; %2; %3;")
        .arg(quoted, sumQuery(), sumQuery(QStringLiteral("anterior.tbl_app_datos")));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: sondix_bench_report SONDIX-REPORT RESULTS-FIXTURE [rounds]\n");
        return 2;
    }
    const QString report = QString::fromLocal8Bit(argv[1]);
    const QString fixture = QString::fromLocal8Bit(argv[2]);
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 5;
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("100k.mdb"));
    const QString small = dir.filePath(QStringLiteral("10k.mdb"));
    const QString previous = dir.filePath(QStringLiteral("100k-anterior.mdb"));
    QTextStream out(stdout);
    out << "making 10,000, 100,000 and a previous 100,000 respondents through the encoding...\n";
    out.flush();
    const QString sink = dir.filePath(QStringLiteral("stdout"));
    // The same generator and seed: the small set is the first 10,000 of the large one.
    measure({fixture, big, QStringLiteral("100000"), QStringLiteral("42")}, sink);
    measure({fixture, small, QStringLiteral("10000"), QStringLiteral("42")}, sink);
    // The previous survey: the same people, other Ids, two topics answered otherwise.
    measure({fixture, previous, QStringLiteral("100000"), QStringLiteral("42"),
             QStringLiteral("100000"), QStringLiteral("p7-1"), QStringLiteral("p11+1")},
            sink);
    const QString html = dir.filePath(QStringLiteral("r.html"));
    const QString ledger = dir.filePath(QStringLiteral("registro.json"));
    const QString previousLedger = dir.filePath(QStringLiteral("registro-anterior.json"));
    const QString csv = dir.filePath(QStringLiteral("r.csv"));
    const QString sqliteCsv = dir.filePath(QStringLiteral("s.csv"));
    const QString xlsx = dir.filePath(QStringLiteral("r.xlsx"));

    const QString areas = dir.filePath(QStringLiteral("areas"));
    QList<double> bothTimes, comparedTimes, areaTimes;
    QList<double> sumTimes, htmlTimes, dumpTimes, csvTimes, xlsxSmallTimes, xlsxBigTimes;
    QList<double> xlsxSmallPeak, xlsxBigPeak;
    for (int r = 0; r <= rounds; ++r) { // round 0 warms the caches and is not counted
        const Measure sum = measure({QStringLiteral("sqlite3"), big, sumQuery()}, sink);
        // Through the audit and the publication ledger (in the run's folder): the first round
        // starts it, the others read it and check 100,000 digests against it.
        const Measure page = measure(
            {report, QStringLiteral("--html"), html, QStringLiteral("--registro"), ledger, big},
            sink);
        const Measure everyArea = measure(
            {report, QStringLiteral("--html"), html, QStringLiteral("--registro"), ledger,
             QStringLiteral("--por"), QStringLiteral("Departamento"), QStringLiteral("--por"),
             QStringLiteral("Planta"), QStringLiteral("--por"), QStringLiteral("Turno"),
             QStringLiteral("--por"), QStringLiteral("Planta,Turno"), QStringLiteral("--por"),
             QStringLiteral("Departamento,Turno"), QStringLiteral("--carpeta"), areas, big},
            sink);
        const Measure both = measure({QStringLiteral("sqlite3"), big, bothQuery(previous)}, sink);
        const Measure compared =
            measure({report, QStringLiteral("--html"), html, QStringLiteral("--registro"), ledger,
                     QStringLiteral("--registro-anterior"), previousLedger,
                     QStringLiteral("--anterior"), previous, big},
                    sink);
        const Measure dump =
            measure({QStringLiteral("sqlite3"), QStringLiteral("-csv"), QStringLiteral("-header"),
                     big, QStringLiteral("SELECT * FROM tbl_app_datos")},
                    sqliteCsv);
        const Measure export_ = measure({report, QStringLiteral("--csv"), csv, big}, sink);
        const Measure xlsxSmall = measure({report, QStringLiteral("--xlsx"), xlsx, small}, sink);
        const Measure xlsxBig = measure({report, QStringLiteral("--xlsx"), xlsx, big}, sink);
        if (r == 0)
            continue;
        sumTimes.append(sum.ms);
        htmlTimes.append(page.ms);
        areaTimes.append(everyArea.ms);
        bothTimes.append(both.ms);
        comparedTimes.append(compared.ms);
        dumpTimes.append(dump.ms);
        csvTimes.append(export_.ms);
        xlsxSmallTimes.append(xlsxSmall.ms);
        xlsxBigTimes.append(xlsxBig.ms);
        xlsxSmallPeak.append(double(xlsxSmall.peakKib));
        xlsxBigPeak.append(double(xlsxBig.peakKib));
    }

    auto line = [&](const char* what, double base, const char* baseName, double ours,
                    const char* unit, double goal) {
        const double ratio = ours / base;
        out << QStringLiteral("  %1: %2 %3 %4, sondix-report %5 %4, x%6 (goal x%7) %8\n")
                   .arg(QString::fromLatin1(what), QString::fromLatin1(baseName))
                   .arg(base, 0, 'f', 0)
                   .arg(QString::fromLatin1(unit))
                   .arg(ours, 0, 'f', 0)
                   .arg(ratio, 0, 'f', 2)
                   .arg(goal, 0, 'f', 1)
                   .arg(ratio <= goal ? QStringLiteral("ok") : QStringLiteral("MISSED"));
        return ratio <= goal;
    };
    out << "sondix-report, 100,000 responses, median of " << rounds << " interleaved runs\n";
    bool ok = true;
    ok &= line("HTML report", bench::median(sumTimes), "sqlite3 count+sum",
               bench::median(htmlTimes), "ms", 3.0);
    ok &= line("HTML report with a previous 100,000 (--anterior)", bench::median(bothTimes),
               "sqlite3 count+sum of both", bench::median(comparedTimes), "ms", 3.0);
    ok &= line("HTML report and every area's page (--por)", bench::median(htmlTimes),
               "the HTML report alone", bench::median(areaTimes), "ms", 5.0);
    ok &= line("CSV export", bench::median(dumpTimes), "sqlite3 -csv", bench::median(csvTimes),
               "ms", 2.0);
    ok &= line("XLSX peak RSS", bench::median(xlsxSmallPeak) / 1024.0, "10,000 rows",
               bench::median(xlsxBigPeak) / 1024.0, "MiB", 1.5);
    out << QStringLiteral("  XLSX time: 10,000 rows %1 ms, 100,000 rows %2 ms\n")
               .arg(bench::median(xlsxSmallTimes), 0, 'f', 0)
               .arg(bench::median(xlsxBigTimes), 0, 'f', 0);
    return ok ? 0 : 1;
}
