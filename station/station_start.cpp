#include "sondix/station/station_start.h"

#include "sondix/platform/error.h"
#include "sondix/platform/fonts.h"
#include "sondix/station/station_save.h"

#include <QString>
#include <malloc.h>
#include <utility>

namespace sondix::station {

StationStart::StationStart() {
    // One respondent's window needs no malloc arena a thread: the thread below would otherwise
    // keep a heap of its own, about 0.13 MiB of the title page's peak. Set before the thread
    // starts. Where it is refused (another allocator), the station runs the same on a little more
    // memory.
    static_cast<void>(mallopt(M_ARENA_MAX, 1));
    thread_ = std::thread([this] {
        platform::readFontConfiguration();
        try {
            station_.emplace(StationSave::openStationDatabase());
        } catch (...) {
            failure_ = std::current_exception();
        }
    });
}

StationStart::~StationStart() {
    applicationStarted();
}

void StationStart::applicationStarted() {
    if (thread_.joinable())
        thread_.join();
}

platform::Connection StationStart::takeStationDatabase() {
    applicationStarted();
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
    if (!station_)
        throw platform::Error(QStringLiteral("the station database was taken already"));
    platform::Connection station = std::move(*station_);
    station_.reset();
    return station;
}

} // namespace sondix::station
