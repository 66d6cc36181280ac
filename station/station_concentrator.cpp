#include "sondix/station/station_concentrator.h"

#include "sondix/central/concentrator_opener.h"
#include "sondix/central/server.h"
#include "sondix/platform/error.h"
#include "sondix/platform/files.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"

#include <QFile>
#include <QFileInfo>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>

namespace sondix::station {

namespace {

// Whether two paths name one file by its identity (device and inode): a hard link or a bind
// mount of the station database has another path, even canonical, but the same identity.
bool sameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void refuseUnsafeFolder(const QString& folder) {
    if (platform::isRelativePath(folder))
        throw platform::Error(
            QStringLiteral("the concentrator folder \"%1\" is empty or relative").arg(folder));
    const QString station = QFileInfo(platform::mapPath(kStationDatabasePath)).canonicalFilePath();
    const QString target =
        QFileInfo(platform::mapPath(concentratorDataSource(folder))).canonicalFilePath();
    if ((!target.isEmpty() && target == station) ||
        sameFile(platform::mapPath(kStationDatabasePath),
                 platform::mapPath(concentratorDataSource(folder))))
        throw platform::Error(
            QStringLiteral("the concentrator \"%1\" is the station's own database").arg(target));
}

} // namespace

std::unique_ptr<survey::Concentrator> openStationConcentrator(const QString& concentratorLine,
                                                              int timeoutSeconds) {
    if (!central::isServerUri(concentratorLine))
        refuseUnsafeFolder(concentratorLine);
    return central::openConcentrator(concentratorLine, timeoutSeconds);
}

// A connection made ahead, shared by the thread that makes it and the opener, so that either may
// end first.
struct StationConcentratorOpener::Attempt {
    QString line;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::unique_ptr<survey::Concentrator> concentrator;
    std::exception_ptr failure;
};

StationConcentratorOpener::StationConcentratorOpener(int timeoutSeconds)
    : timeoutSeconds_(timeoutSeconds) {}

StationConcentratorOpener::~StationConcentratorOpener() = default;

void StationConcentratorOpener::openAhead() {
    if (std::exchange(openedAhead_, true))
        return;
    QString line;
    try {
        if (!platform::fileExists(kStationConcentratorFile))
            return;
        line = platform::readTextLines(kStationConcentratorFile).value(0);
    } catch (const platform::Error&) {
        return; // the save reads the file again and reports what is wrong with it
    }
    if (!central::isServerUri(line))
        return;
    auto ahead = std::make_shared<Attempt>();
    ahead->line = line;
    try {
        std::thread([attempt = ahead, timeout = timeoutSeconds_] {
            std::unique_ptr<survey::Concentrator> concentrator;
            std::exception_ptr failure;
            try {
                concentrator = openStationConcentrator(attempt->line, timeout);
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard lock(attempt->mutex);
            attempt->concentrator = std::move(concentrator);
            attempt->failure = failure;
            attempt->done = true;
            attempt->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return; // no thread to spare: the save connects as it always did
    }
    ahead_ = std::move(ahead);
}

void StationConcentratorOpener::waitAhead() {
    if (!ahead_)
        return;
    std::unique_lock lock(ahead_->mutex);
    ahead_->finished.wait(lock, [&] { return ahead_->done; });
}

std::unique_ptr<survey::Concentrator>
StationConcentratorOpener::open(const QString& concentratorLine) {
    const std::shared_ptr<Attempt> attempt = std::exchange(ahead_, nullptr);
    if (attempt && attempt->line == concentratorLine) {
        std::unique_lock lock(attempt->mutex);
        const bool underWay = !attempt->done;
        attempt->finished.wait(lock, [&] { return attempt->done; });
        if (attempt->concentrator)
            return std::move(attempt->concentrator);
        if (underWay)
            std::rethrow_exception(attempt->failure);
    }
    return openStationConcentrator(concentratorLine, timeoutSeconds_);
}

} // namespace sondix::station
