#pragma once
// What the station does before QApplication and beside its start, in one place for Sondix.exe's
// main and the start-up benchmark.
#include "sondix/platform/database.h"

#include <exception>
#include <optional>
#include <thread>

namespace sondix::station {

class StationStart {
public:
    // Before QApplication: the process's threads share one malloc arena, and a thread of its own
    // reads the system's font configuration, then opens the station database, while QApplication
    // starts.
    StationStart();
    ~StationStart();
    StationStart(const StationStart&) = delete;
    StationStart& operator=(const StationStart&) = delete;

    // Once QApplication exists, before the window: waits for that thread. Nothing of the station
    // may fork before this (the window's accessibility bridge may start a D-Bus session
    // launcher), because a child forked while the thread held a lock could wait for it forever.
    void applicationStarted();

    // After applicationStarted(), once: the station database, opened; throws what opening it
    // threw.
    platform::Connection takeStationDatabase();

private:
    std::optional<platform::Connection> station_;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace sondix::station
