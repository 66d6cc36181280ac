#pragma once
// What the station does before QApplication and beside its start, in one place for Sondix.exe's
// main and the start-up benchmark.
#include "sondix/platform/fonts.h"

#include <optional>

namespace sondix::station {

class StationStart {
public:
    // Before QApplication: the process's threads share one malloc arena, and the system's font
    // configuration is read on a thread of its own while QApplication starts.
    StationStart();

    // Once QApplication exists, before the window: waits for the font configuration's reader.
    // Nothing of the station may fork before this (the window's accessibility bridge may start a
    // D-Bus session launcher).
    void applicationStarted();

private:
    std::optional<platform::FontConfigurationReader> fontConfiguration_;
};

} // namespace sondix::station
