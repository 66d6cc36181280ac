#include "sondix/station/station_start.h"

#include <malloc.h>

namespace sondix::station {

StationStart::StationStart() {
    // One respondent's window needs no malloc arena a thread: the font configuration's reader
    // would otherwise keep a heap of its own, about 0.13 MiB of the title page's peak. Set before
    // the reader starts. Where it is refused (another allocator), the station runs the same on a
    // little more memory.
    static_cast<void>(mallopt(M_ARENA_MAX, 1));
    fontConfiguration_.emplace();
}

void StationStart::applicationStarted() {
    fontConfiguration_.reset();
}

} // namespace sondix::station
