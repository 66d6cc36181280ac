#include "sondix/station/station_concentrator.h"

#include "sondix/central/concentrator_opener.h"
#include "sondix/central/server.h"
#include "sondix/central/server_concentrator.h"
#include "sondix/platform/error.h"
#include "sondix/platform/files.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <exception>
#include <mutex>
#include <sys/stat.h>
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

// A connection made ahead. The timer moves it on from the opener's thread (the window's), the
// save takes it from its own thread: the mutex keeps them apart.
struct StationConcentratorOpener::Ahead {
    QString line;
    std::mutex mutex;
    std::unique_ptr<central::ServerConcentratorStart> start;
    std::unique_ptr<QTimer> timer;
    // Once taken from `start`.
    std::unique_ptr<survey::Concentrator> concentrator;
    std::exception_ptr failure;
};

namespace {

// How often the timer moves a connection under way on: each step only reads and writes what the
// socket has ready, so a connection is made within a few steps of each server answer.
constexpr int kAheadStepMilliseconds = 5;

} // namespace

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
    auto ahead = std::make_unique<Ahead>();
    ahead->line = line;
    try {
        ahead->start = std::make_unique<central::ServerConcentratorStart>(line, timeoutSeconds_);
    } catch (const platform::Error&) {
        return; // the save tries again and reports what is wrong
    }
    // With an event loop the connection goes on while the respondent answers; without one
    // (the benchmarks' driver) waitAhead() or the save takes it the rest of the way.
    if (QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        ahead->timer = std::make_unique<QTimer>();
        ahead->timer->setInterval(kAheadStepMilliseconds);
        Ahead* const state = ahead.get();
        QObject::connect(state->timer.get(), &QTimer::timeout, state->timer.get(), [state] {
            const std::lock_guard lock(state->mutex);
            if (!state->start || state->start->advance())
                state->timer->stop();
        });
        ahead->timer->start();
    }
    ahead_ = std::move(ahead);
}

void StationConcentratorOpener::waitAhead() {
    if (!ahead_)
        return;
    const std::lock_guard lock(ahead_->mutex);
    if (!ahead_->start)
        return;
    // take() waits for what is left; the concentrator, or its failure, is kept for the save.
    try {
        ahead_->concentrator = ahead_->start->take();
    } catch (...) {
        ahead_->failure = std::current_exception();
    }
    ahead_->start.reset();
}

std::unique_ptr<survey::Concentrator>
StationConcentratorOpener::open(const QString& concentratorLine) {
    if (ahead_ && ahead_->line == concentratorLine) {
        const std::lock_guard lock(ahead_->mutex);
        // Still under way when the save begins: its outcome is the save's (a failure now would
        // be the same). Failed before the save began: tried again, the server may be back.
        const bool underWay = ahead_->start && !ahead_->start->advance();
        if (ahead_->start) {
            try {
                ahead_->concentrator = std::exchange(ahead_->start, nullptr)->take();
            } catch (...) {
                ahead_->failure = std::current_exception();
            }
        }
        if (ahead_->concentrator)
            return std::move(ahead_->concentrator);
        if (underWay && ahead_->failure)
            std::rethrow_exception(std::exchange(ahead_->failure, nullptr));
    }
    return openStationConcentrator(concentratorLine, timeoutSeconds_);
}

} // namespace sondix::station
