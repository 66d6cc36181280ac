// Central server benchmark: 64 station processes saving at the same moment into a PostgreSQL
// server and into a concentrator file on local disk, the two in turn round after round so that a
// busy moment of the machine hits both alike; then one station saving alone into each. Every
// save is the station's real save (store, then forward) in its own process, timed by itself.
// A station connects to a server while its respondent answers: each driver does so before it
// waits for its start signal, so the times are the respondent's wait. One station alone is
// timed connecting in the save too.
//
//   sondix_bench_central [rounds]
//
// The server is a real PostgreSQL 15 started for the run, with fsync on, as the file has its
// synchronous writes.
#include "bench_support.h"
#include "postgres_server.h"

#include "sondix/central/server.h"
#include "sondix/central/server_schema.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace sondix;

constexpr int kStations = 64;
constexpr int kSingleSaves = 15;

struct Times {
    QList<double> all;
    QList<double> worstOfRound;
};

// Whether a process is blocked reading its standard input: the driver's wait for "go".
bool waitingOnInput(qint64 pid) {
    QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!syscall.open(QIODevice::ReadOnly))
        return false;
    return syscall.readAll().startsWith("0 0x0 ");
}

class Bench {
public:
    Bench() : server_(test::PostgresServer::Options{true}) {
        if (!root_.isValid())
            throw std::runtime_error("no temporary folder");
        server_.createDatabase(QStringLiteral("sondix"));
        {
            central::Session admin(server_.adminUri(QStringLiteral("sondix")), 60);
            central::createServerSchema(admin);
        }
        server_.createLogin(QStringLiteral("estacion"), QStringLiteral("clave-estacion"),
                            central::kStationRole);
        passwordFile_ = root_.path() + QStringLiteral("/pgpass");
        server_.writePasswordFile(passwordFile_,
                                  {{QStringLiteral("estacion"), QStringLiteral("clave-estacion")}});
        serverLine_ = server_.uri(QStringLiteral("estacion"), QStringLiteral("sondix"));

        fileLine_ = root_.path() + QStringLiteral("/concentrador/");
        QDir().mkpath(fileLine_);
        platform::createDatabase(fileLine_ + kDatabaseFileName, databasePassword(),
                                 schema::freshDatabaseStatements());

        for (int n = 1; n <= kStations; ++n) {
            const QString home = root_.path() + QStringLiteral("/estacion%1").arg(n);
            const QString database = bench::makeStation(home, false);
            platform::Connection station(fileConnectionString(database));
            station.execute(QStringLiteral("UPDATE tbl_app_Consecutivo SET Equipo = ?"),
                            {QStringLiteral("M%1-").arg(n)});
            homes_.append(home);
        }
    }

    // Every station saves at the same moment into the concentrator the line names.
    QList<double> allAtOnce(const QString& line) {
        for (const QString& home : homes_)
            writeConcentratorLine(home, line);
        std::vector<std::unique_ptr<QProcess>> drivers;
        for (int i = 0; i < kStations; ++i)
            drivers.push_back(startDriver(homes_.at(i), i, false));
        for (const auto& driver : drivers)
            while (!waitingOnInput(driver->processId())) {
                if (driver->state() == QProcess::NotRunning)
                    throw std::runtime_error("a driver ended before saving: " +
                                             driver->readAllStandardError().toStdString());
                QThread::msleep(5);
            }
        for (const auto& driver : drivers) {
            driver->write("go\n");
            driver->waitForBytesWritten(10000);
        }
        QList<double> times;
        for (const auto& driver : drivers)
            times.append(timeOf(*driver));
        return times;
    }

    // One station saves alone; a cold one connects in its save.
    double alone(const QString& line, bool cold = false) {
        writeConcentratorLine(homes_.first(), line);
        const auto driver = startDriver(homes_.first(), 0, cold);
        while (!waitingOnInput(driver->processId()) && driver->state() != QProcess::NotRunning)
            QThread::msleep(5);
        driver->write("go\n");
        driver->waitForBytesWritten(10000);
        return timeOf(*driver);
    }

    QString serverLine() const { return serverLine_; }
    QString fileLine() const { return fileLine_; }

private:
    static void writeConcentratorLine(const QString& home, const QString& line) {
        QFile ini(home + QStringLiteral("/sondix/drive_c/VEXA_Encuesta/") + kConcentratorFileName);
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            ini.write(line.toUtf8() + "\r\n") < 0)
            throw std::runtime_error("cannot write concentrador.ini");
    }

    std::unique_ptr<QProcess> startDriver(const QString& home, int seed, bool cold) const {
        auto driver = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home);
        env.insert(QStringLiteral("PGPASSFILE"), passwordFile_);
        driver->setProcessEnvironment(env);
        QStringList arguments{QStringLiteral("--wait"), QStringLiteral("--seed"),
                              QString::number(seed)};
        if (cold)
            arguments.append(QStringLiteral("--cold"));
        driver->start(QStringLiteral(SONDIX_STATION_DRIVER), arguments);
        if (!driver->waitForStarted(10000))
            throw std::runtime_error("the station driver did not start");
        return driver;
    }

    // The save's milliseconds as the driver measured them; a save that did not forward fails
    // the benchmark.
    static double timeOf(QProcess& driver) {
        if (!driver.waitForFinished(300000))
            throw std::runtime_error("a station driver did not finish");
        QByteArray last;
        for (const QByteArray& line : driver.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                last = line;
        const QList<QByteArray> words = last.split(' ');
        if (driver.exitCode() != 0 || words.size() != 2 || words.at(0) != "forwarded")
            throw std::runtime_error("a save did not forward: " + last.toStdString() + " " +
                                     driver.readAllStandardError().toStdString());
        return words.at(1).toDouble();
    }

    QTemporaryDir root_;
    test::PostgresServer server_;
    QString passwordFile_;
    QString serverLine_;
    QString fileLine_;
    QStringList homes_;
};

double worst(const QList<double>& values) {
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    try {
        Bench bench;
        struct Target {
            const char* name;
            QString line;
            Times times;
            QList<double> alone;
            QList<double> aloneCold;
        };
        Target targets[2] = {{"file on local disk", bench.fileLine(), {}, {}, {}},
                             {"PostgreSQL server", bench.serverLine(), {}, {}, {}}};

        for (int round = 0; round < rounds; ++round)
            for (int k = 0; k < 2; ++k) {
                Target& target = targets[(round + k) % 2];
                const QList<double> times = bench.allAtOnce(target.line);
                target.times.all.append(times);
                target.times.worstOfRound.append(worst(times));
            }
        for (int i = 0; i < kSingleSaves; ++i) {
            for (int k = 0; k < 2; ++k) {
                Target& target = targets[(i + k) % 2];
                target.alone.append(bench.alone(target.line));
            }
            targets[1].aloneCold.append(bench.alone(targets[1].line, true));
        }

        std::printf("%d stations saving at once, %d rounds:\n", kStations, rounds);
        for (const Target& target : targets)
            std::printf("  into the %-18s median %7.1f ms, worst %7.1f ms (median of the "
                        "rounds' worst %7.1f ms)\n",
                        target.name, bench::median(target.times.all), worst(target.times.all),
                        bench::median(target.times.worstOfRound));
        const double fileAlone = bench::median(targets[0].alone);
        const double serverAlone = bench::median(targets[1].alone);
        const double serverCold = bench::median(targets[1].aloneCold);
        std::printf("one station saving alone (median of %d): file %.1f ms, server %.1f ms "
                    "(ratio %.2f); connecting in the save %.1f ms (ratio %.2f)\n",
                    kSingleSaves, fileAlone, serverAlone, serverAlone / fileAlone, serverCold,
                    serverCold / fileAlone);
        const bool worstOk = worst(targets[1].times.all) < 1000 &&
                             worst(targets[1].times.all) < worst(targets[0].times.all);
        const bool aloneOk = serverAlone <= 1.5 * fileAlone;
        std::printf("goals: worst into the server below 1 s and below the file's: %s; one save "
                    "within 1.5 x the file's: %s\n",
                    worstOk ? "met" : "MISSED", aloneOk ? "met" : "MISSED");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sondix_bench_central: %s\n", e.what());
        return 1;
    }
    return 0;
}
