// A full disk under the station database, and separately under the concentrator, on a small
// tmpfs (mounting needs root; CI runs as root). The save fails as designed (an error before the
// forwarding, or the forwarding's message), both files stay sound, the counter and the rows are
// what the steps before the failure stored, and once space is freed the next save works and
// brings every row to the concentrator.
#include "fault_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace sondix::test {

namespace {

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A size-limited tmpfs over a folder, unmounted at the end.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder) : folder_(folder) {
        EXPECT_TRUE(QDir().mkpath(folder));
        mounted_ = run(QStringLiteral("mount"),
                       {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("size=1m"), QStringLiteral("tmpfs"), folder});
        EXPECT_TRUE(mounted_) << "mount over " << folder.toStdString();
    }
    ~SmallDisk() {
        if (mounted_)
            run(QStringLiteral("umount"), {folder_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Writes a filler file until the disk refuses another byte.
    void fill() {
        QFile filler(fillerPath());
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, '\0');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(1, '\0');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }
    void free() { ASSERT_TRUE(QFile::remove(fillerPath())); }

private:
    QString fillerPath() const { return folder_ + QStringLiteral("/relleno"); }
    QString folder_;
    bool mounted_ = false;
};

enum class Full { Station, Concentrator };

class DiskFullTest : public ::testing::TestWithParam<Full> {};

TEST_P(DiskFullTest, SaveFailsCleanlyAndTheNextOneAfterFreeingSpaceWorks) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs as root); not root here";
    const bool stationFull = GetParam() == Full::Station;
    Site site(false);
    std::unique_ptr<SmallDisk> disk;
    if (!stationFull) {
        disk = std::make_unique<SmallDisk>(site.concentratorFolder().chopped(1));
        site.makeConcentrator();
    }
    Station station{4, site.root() + QStringLiteral("/estacion4")};
    if (stationFull)
        disk = std::make_unique<SmallDisk>(station.folder());
    station = site.addStation(4, 3);
    if (stationFull)
        site.makeConcentrator();

    ASSERT_NO_FATAL_FAILURE(disk->fill());
    for (int i = 0; i < 3; ++i) {
        const DriverRun run = runDriver(station);
        ASSERT_TRUE(run.finished);
        // The station's own file refuses the counter or the row: an error before the forwarding.
        // The concentrator's refuses the insert: the forwarding's message.
        EXPECT_EQ(run.exitCode, stationFull ? 3 : 1) << run.errors.toStdString();
        expectSound(station.database());
        expectSound(site.concentratorFile());
        expectCounterAboveRows(station);
        EXPECT_EQ(rowCount(station.database()), stationFull ? 3 : 4 + i);
        EXPECT_EQ(rowCount(site.concentratorFile()), 0);
    }

    ASSERT_NO_FATAL_FAILURE(disk->free());
    const DriverRun after = runDriver(station);
    EXPECT_EQ(after.result, QStringLiteral("forwarded")) << after.errors.toStdString();
    EXPECT_EQ(rowCount(site.concentratorFile()), rowCount(station.database()));
    EXPECT_EQ(rowsMissingFromConcentrator(site, station), 0);
    expectSound(station.database());
    expectSound(site.concentratorFile());
}

INSTANTIATE_TEST_SUITE_P(Disks, DiskFullTest, ::testing::Values(Full::Station, Full::Concentrator),
                         [](const ::testing::TestParamInfo<Full>& param) {
                             return param.param == Full::Station ? std::string("StationDatabase")
                                                                 : std::string("Concentrator");
                         });

} // namespace
} // namespace sondix::test
