// The concentrator file swapped under saving stations: replaced by a fresh concentrator and put
// back, again and again, while eight stations save in a loop. A save that wrote into a file the
// path no longer names, or found another file there, is a failed forwarding (the box and a line
// of the log); its rows go again with a later save. At the end the concentrator is sound and
// holds every station row exactly once.
#include "fault_fixture.h"

#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/platform/transaction.h"
#include "sqlite_tool.h"

#include <QFile>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace sondix::test {

namespace {

constexpr int kStations = 8;
constexpr int kBacklog = 5;
constexpr int kSwaps = 20;

struct Tally {
    int forwarded = 0;
    int failed = 0;
};

TEST(SwapTest, AConcentratorSwappedOutAndBackWhileStationsSaveLosesAndDoublesNothing) {
    Site site;
    const QString file = site.concentratorFile();
    const QString aside = file + QStringLiteral(".fuera");
    const QString fresh = site.root() + QStringLiteral("/nuevo.mdb");
    ASSERT_TRUE(QFile::copy(file, fresh));
    std::vector<Station> stations;
    for (int n = 1; n <= kStations; ++n)
        stations.push_back(site.addStation(n, kBacklog));

    // The swaps: the file moved aside and a fresh concentrator put in its place, as a careless
    // restore does it, with stations in the middle of their saves; then the original put back
    // while the fresh file's write lock is held, so that no station is in the middle of writing
    // it (a station's journal left at the path for another file is what nothing can guard).
    std::atomic<bool> swapping{true};
    std::atomic<int> swapFailures{0};
    std::thread swapper([&] {
        try {
            for (int i = 0; i < kSwaps; ++i) {
                QThread::msleep(120);
                const QString copy = file + QStringLiteral(".copia");
                QFile::remove(copy);
                if (!QFile::copy(fresh, copy) ||
                    ::rename(QFile::encodeName(file).constData(),
                             QFile::encodeName(aside).constData()) ||
                    ::rename(QFile::encodeName(copy).constData(),
                             QFile::encodeName(file).constData()))
                    ++swapFailures;
                QThread::msleep(120);
                // Opening the fresh file may meet a station's journal of the original at the path
                // and fail (a disk I/O error while that station deletes it): tried again.
                for (int attempt = 1;; ++attempt) {
                    try {
                        platform::Connection holder(
                            concentratorConnectionString(site.concentratorFolder()));
                        platform::Transaction lock(holder, platform::Transaction::Kind::Exclusive);
                        if (::rename(QFile::encodeName(aside).constData(),
                                     QFile::encodeName(file).constData()))
                            ++swapFailures;
                        break;
                    } catch (const platform::DatabaseError&) {
                        if (attempt == 10)
                            throw;
                        QThread::msleep(20);
                    }
                }
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the swap failed: %s\n", e.what());
            ++swapFailures;
        }
        swapping = false;
    });

    std::vector<Tally> tallies(kStations);
    std::vector<std::unique_ptr<QProcess>> drivers(kStations);
    int seed = 0;
    const auto collect = [&](int i) {
        const DriverRun run = resultOf(*drivers[std::size_t(i)]);
        EXPECT_EQ(run.exitCode, run.result == QStringLiteral("failed") ? 1 : 0)
            << "station " << i + 1 << ": " << run.errors.toStdString();
        Tally& tally = tallies[std::size_t(i)];
        if (run.result == QStringLiteral("forwarded"))
            ++tally.forwarded;
        else if (run.result == QStringLiteral("failed"))
            ++tally.failed;
        else
            ADD_FAILURE() << "station " << i + 1 << " did " << run.result.toStdString();
        drivers[std::size_t(i)].reset();
    };
    const auto start = [&](int i) {
        drivers[std::size_t(i)] = startDriver(stations[std::size_t(i)],
                                              {QStringLiteral("--seed"), QString::number(++seed)});
    };
    for (int i = 0; i < kStations; ++i)
        start(i);
    while (swapping) {
        for (int i = 0; i < kStations; ++i) {
            if (drivers[std::size_t(i)]->state() == QProcess::NotRunning ||
                drivers[std::size_t(i)]->waitForFinished(5)) {
                collect(i);
                start(i);
            }
        }
    }
    swapper.join();
    ASSERT_EQ(swapFailures, 0);
    for (int i = 0; i < kStations; ++i)
        collect(i);

    // Two more rounds with the file in place: every save forwards, and brings what is missing.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kStations; ++i)
            start(i);
        for (int i = 0; i < kStations; ++i) {
            const DriverRun run = resultOf(*drivers[std::size_t(i)]);
            EXPECT_EQ(run.result.toStdString(), "forwarded")
                << "station " << i + 1 << ": "
                << stations[std::size_t(i)].log().section(QLatin1Char('\n'), -2).toStdString();
            if (run.result == QStringLiteral("failed"))
                ++tallies[std::size_t(i)].failed;
        }
    }

    expectSound(file);
    int stationRows = 0;
    int failed = 0;
    for (int i = 0; i < kStations; ++i) {
        const Station& station = stations[std::size_t(i)];
        stationRows += rowCount(station.database());
        EXPECT_EQ(rowsMissingFromConcentrator(site, station), 0) << "station " << i + 1;
        // Every failed forwarding said so in the station's log, one line each.
        EXPECT_EQ(station.log().count(QLatin1Char('\n')), tallies[std::size_t(i)].failed)
            << "station " << i + 1 << ": " << station.log().toStdString();
        failed += tallies[std::size_t(i)].failed;
    }
    EXPECT_EQ(rowCount(file), stationRows);
    EXPECT_GT(failed, 0) << "no save met a swap";
    std::printf("%d swaps under %d stations: %d saves failed, every row arrived once\n", kSwaps,
                kStations, failed);
}

} // namespace
} // namespace sondix::test
