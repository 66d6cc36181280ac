// 64 station processes save at the same moment into one concentrator, each with a backlog of 10
// rows it could not forward before: every row arrives exactly once and no station fails. The
// worst save time is printed (the benchmark measures it on a quiet machine).
#include "fault_fixture.h"

#include <QList>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace sondix::test {

namespace {

constexpr int kStations = 64;
constexpr int kBacklog = 10;

TEST(ManyStationsTest, SixtyFourStationsWithBacklogsForwardEveryRowOnce) {
    Site site;
    QList<Station> stations;
    for (int n = 1; n <= kStations; ++n)
        stations.append(site.addStation(n, kBacklog));

    std::vector<std::unique_ptr<QProcess>> drivers;
    for (const Station& station : stations)
        drivers.push_back(startDriver(station, {QStringLiteral("--wait"), QStringLiteral("--seed"),
                                                QString::number(station.number)}));
    for (const auto& driver : drivers) {
        while (!driver->canReadLine() && driver->waitForReadyRead(60000)) {
        }
        ASSERT_EQ(driver->readLine().trimmed(), QByteArray("ready"))
            << driver->readAllStandardError().toStdString();
    }
    for (const auto& driver : drivers)
        ASSERT_EQ(driver->write("go\n"), 3);

    double worst = 0;
    for (int i = 0; i < kStations; ++i) {
        ASSERT_TRUE(drivers[i]->waitForFinished(300000)) << "station " << i + 1;
        const DriverRun run = resultOf(*drivers[i]);
        EXPECT_EQ(run.exitCode, 0) << "station " << i + 1 << ": " << run.errors.toStdString();
        EXPECT_EQ(run.result, QStringLiteral("forwarded")) << "station " << i + 1;
        worst = std::max(worst, run.milliseconds);
    }

    EXPECT_EQ(rowCount(site.concentratorFile()), kStations * (kBacklog + 1));
    expectSound(site.concentratorFile());
    for (const Station& station : stations)
        EXPECT_EQ(rowsMissingFromConcentrator(site, station), 0) << "station " << station.number;
    std::printf("%d stations with %d rows waiting each: worst save %.0f ms\n", kStations, kBacklog,
                worst);
}

} // namespace
} // namespace sondix::test
