// Forwarding benchmark, each figure beside a baseline measured in the same run:
//   - catch-up: the save of a station with 1,000 rows waiting, beside a plain save (goal x3);
//   - a concentrator of 100,000 rows beside an empty one, plain saves (goal x1.10);
//   - 64 station processes saving at once into a concentrator on local disk: the worst save,
//     beside one station saving alone (goal: under 1 s).
// The in-process figures are medians of interleaved rounds.
//
//   sondix_bench_forwarding [rounds]
#include "bench_support.h"

#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/station/station_concentrator.h"
#include "sondix/station/station_save.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace sondix;

const QString kConcentratorFolder = QStringLiteral("C:\\VEXA_Concentrador\\");

survey::Model respondent() {
    survey::Model model;
    for (const survey::Question* question : model.questionnaire().radioQuestions())
        model.select(question->key, 1);
    model.setText(QStringLiteral("Comentarios"), QStringLiteral("Buen ambiente"));
    return model;
}

// One save in the station of `home`; its milliseconds. Exits on a failed forwarding.
double oneSave(const QString& home) {
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    station::StationSave save(
        [](const QString& line) { return station::openStationConcentrator(line); });
    const survey::Model model = respondent();
    // The station database is checked while the respondent answers, as the window does it.
    save.checkAhead();
    save.waitCheckAhead();
    const std::int64_t t0 = bench::nowNanoseconds();
    const auto outcome = save.save(model, [](int, int) {});
    const double ms = double(bench::nowNanoseconds() - t0) / 1e6;
    if (outcome.forwarding != station::StationSave::Forwarding::Forwarded) {
        std::fprintf(stderr, "a save did not forward; the figures are not valid\n");
        std::exit(1);
    }
    return ms;
}

QString concentratorFile(const QString& home) {
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    return platform::mapPath(kConcentratorFolder + kDatabaseFileName);
}

// Every station of a site saves at the same moment, each its own driver process; the save times.
QList<double> stationsAtOnce(int count) {
    QTemporaryDir site;
    const QString concentrator = site.path() + QStringLiteral("/concentrador/");
    QDir().mkpath(concentrator);
    platform::createDatabase(concentrator + kDatabaseFileName, databasePassword(),
                             schema::freshDatabaseStatements());
    std::vector<std::unique_ptr<QProcess>> drivers;
    for (int n = 1; n <= count; ++n) {
        const QString home = site.path() + QStringLiteral("/estacion%1").arg(n);
        qputenv("XDG_DATA_HOME", home.toLocal8Bit());
        QDir().mkpath(platform::mapPath(kStationFolder));
        platform::createDatabase(platform::mapPath(kStationDatabasePath), databasePassword(),
                                 schema::freshDatabaseStatements());
        QFile ini(platform::mapPath(kStationConcentratorFile));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(concentrator.toUtf8() + "\r\n");
        auto driver = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home);
        driver->setProcessEnvironment(environment);
        driver->start(QStringLiteral(SONDIX_STATION_DRIVER),
                      {QStringLiteral("--wait"), QStringLiteral("--seed"), QString::number(n)});
        drivers.push_back(std::move(driver));
    }
    for (const auto& driver : drivers) {
        while (!driver->canReadLine() && driver->waitForReadyRead(60000)) {
        }
        driver->readLine();
    }
    // Each "go" is pushed out at once: a QProcess writes only while it is waited on, and waiting
    // for each station to finish would hand the next one its "go" only then, one after another.
    for (const auto& driver : drivers) {
        driver->write("go\n");
        driver->waitForBytesWritten(10000);
    }
    QList<double> times;
    for (const auto& driver : drivers) {
        driver->waitForFinished(300000);
        const QList<QByteArray> words = driver->readAllStandardOutput().trimmed().split('\n');
        const QList<QByteArray> result = words.last().split(' ');
        if (driver->exitCode() != 0 || result.size() != 2 || result[0] != "forwarded") {
            std::fprintf(stderr, "a station did not forward; the figures are not valid\n");
            std::exit(1);
        }
        times.append(result[1].toDouble());
    }
    return times;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 9;
    QTextStream out(stdout);

    // Catch-up: fresh stations each round, one with 1,000 rows the concentrator lacks.
    QList<double> plain;
    QList<double> catchUp;
    for (int r = 0; r < rounds; ++r) {
        QTemporaryDir a;
        QTemporaryDir b;
        bench::makeStation(a.path(), true);
        bench::storeRows(bench::makeStation(b.path(), true), QStringLiteral("M1-"), 1000);
        plain.append(oneSave(a.path()));
        catchUp.append(oneSave(b.path()));
    }
    const double base = bench::median(plain);
    out << "save with catch-up, median of " << rounds << " rounds\n";
    out << QStringLiteral("  plain save                 %1 ms\n").arg(base, 8, 'f', 2);
    out << QStringLiteral("  1,000 rows caught up       %1 ms   x%2   (goal x3)\n")
               .arg(bench::median(catchUp), 8, 'f', 2)
               .arg(bench::median(catchUp) / base, 0, 'f', 2);

    // The concentrator's size: the same station kinds, concentrators of 0 and 100,000 rows.
    QTemporaryDir empty;
    QTemporaryDir full;
    bench::makeStation(empty.path(), true);
    bench::makeStation(full.path(), true);
    bench::storeRows(concentratorFile(full.path()), QStringLiteral("M2-"), 100000);
    oneSave(empty.path()); // warm-up: the concentrators get their Id index
    oneSave(full.path());
    QList<double> small;
    QList<double> large;
    for (int r = 0; r < rounds * 2; ++r) {
        small.append(oneSave(empty.path()));
        large.append(oneSave(full.path()));
    }
    out << "save by the concentrator's size, median of " << rounds * 2 << " rounds\n";
    out << QStringLiteral("  empty concentrator         %1 ms\n")
               .arg(bench::median(small), 8, 'f', 2);
    out << QStringLiteral("  100,000 rows               %1 ms   x%2   (goal x1.10)\n")
               .arg(bench::median(large), 8, 'f', 2)
               .arg(bench::median(large) / bench::median(small), 0, 'f', 2);

    // Stations at once, each in its own process.
    const QList<double> alone = stationsAtOnce(1);
    QList<double> worst;
    QList<double> all;
    for (int r = 0; r < 3; ++r) {
        const QList<double> times = stationsAtOnce(64);
        worst.append(*std::max_element(times.begin(), times.end()));
        all.append(times);
    }
    out << "64 stations saving at once (3 rounds)\n";
    out << QStringLiteral("  one station alone          %1 ms\n").arg(alone[0], 8, 'f', 2);
    out << QStringLiteral("  median save of the 64      %1 ms\n")
               .arg(bench::median(all), 8, 'f', 2);
    out << QStringLiteral("  worst save of the 64       %1 ms   (worst round; goal < 1000)\n")
               .arg(*std::max_element(worst.begin(), worst.end()), 8, 'f', 2);
    return 0;
}
