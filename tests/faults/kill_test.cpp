// A station process killed with SIGKILL at random moments of its save, each kill followed by a
// fresh save on the same station. After every kill both files are sound, no row is stored twice,
// the counter stands above every stored number, and the next save brings the concentrator up to
// the station's rows; at the end the concentrator holds every station row exactly once.
//
// SONDIX_KILLS sets the number of kills (200 by default; scripts/stress.sh runs 2,000).
// SONDIX_KILL_SEED replays a run: the seed it prints picks the same moments again, each as the
// same share of the longest save measured at the start.
#include "fault_fixture.h"

#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace sondix::test {

namespace {

TEST(KillTest, KillsDuringTheSaveLoseNothingAndRepeatNothing) {
    const int kills = qEnvironmentVariableIntValue("SONDIX_KILLS") > 0
                          ? qEnvironmentVariableIntValue("SONDIX_KILLS")
                          : 200;
    Site site;
    const Station station = site.addStation(1);

    // The kills fall anywhere from the start of the save to a while after its usual end.
    double longest = 0;
    for (int i = 0; i < 3; ++i) {
        const DriverRun run =
            runDriver(station, {QStringLiteral("--seed"), QString::number(1000000 + i)});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        ASSERT_EQ(run.result, QStringLiteral("forwarded"));
        longest = std::max(longest, run.milliseconds);
    }
    bool seedGiven = false;
    const unsigned given = qEnvironmentVariable("SONDIX_KILL_SEED").toUInt(&seedGiven);
    const unsigned seed = seedGiven ? given : std::random_device{}();
    std::printf("random seed %u (SONDIX_KILL_SEED=%u replays it)\n", seed, seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, int(longest * 1500)); // microseconds
    int killedMidSave = 0;

    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE(testing::Message() << "kill " << k << ", random seed " << seed);
        const std::unique_ptr<QProcess> victim =
            startDriver(station, {QStringLiteral("--seed"), QString::number(k)});
        while (!victim->canReadLine() && victim->waitForReadyRead(30000)) {
        }
        ASSERT_EQ(victim->readLine().trimmed(), QByteArray("saving"))
            << victim->readAllStandardError().toStdString();
        QThread::usleep(static_cast<unsigned long>(delay(random)));
        if (victim->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(victim->processId()), SIGKILL);
            ++killedMidSave;
        }
        ASSERT_TRUE(victim->waitForFinished(30000));

        ASSERT_NO_FATAL_FAILURE(expectSound(station.database()));
        ASSERT_NO_FATAL_FAILURE(expectSound(site.concentratorFile()));
        ASSERT_NO_FATAL_FAILURE(expectCounterAboveRows(station));

        const DriverRun next =
            runDriver(station, {QStringLiteral("--seed"), QString::number(500000 + k)});
        ASSERT_EQ(next.exitCode, 0) << next.errors.toStdString();
        ASSERT_EQ(next.result, QStringLiteral("forwarded"));
        ASSERT_EQ(rowsMissingFromConcentrator(site, station), 0);
    }

    EXPECT_EQ(rowCount(site.concentratorFile()), rowCount(station.database()));
    expectSound(site.concentratorFile());
    // Most kills must land inside the save, or the test proves little.
    EXPECT_GT(killedMidSave, kills / 2);
    std::printf("%d kills, %d inside the save; %d rows stored, each forwarded once\n", kills,
                killedMidSave, rowCount(station.database()));
}

} // namespace
} // namespace sondix::test
