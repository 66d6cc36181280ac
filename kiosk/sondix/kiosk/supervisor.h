#pragma once
// sondix-kiosk's loop: the program of a kiosk session, which ends when its first program ends.
// A station ends itself after every respondent and starts its next copy, so the supervisor
// waits while any station process of its user lives and starts one when none does.
#include <chrono>
#include <string>

namespace sondix::kiosk {

struct SupervisorSettings {
    std::string program; // the station's program file, started in `folder`
    std::string folder;
    // How often the processes are looked for; a station that ends is also noticed at once.
    std::chrono::milliseconds poll{250};
    // A station that ends sooner than this after a start counts as dying at start: the next
    // start waits, twice as long each time in a row, from `firstPause` up to `longestPause`.
    std::chrono::milliseconds shortLife{5'000};
    std::chrono::milliseconds firstPause{1'000};
    std::chrono::milliseconds longestPause{60'000};
};

// The pause before the next start after `quickEnds` stations in a row ended soon after their
// start (0: none, start at once).
std::chrono::milliseconds pauseBeforeStart(int quickEnds, const SupervisorSettings& settings);

// Runs until SIGTERM, SIGINT or SIGHUP, then ends every station process of its user (SIGTERM,
// then SIGKILL after five seconds) and returns 0. Each start is logged with its cause to the
// station's sondix.log and to standard error. Never gives up.
int runSupervisor(const SupervisorSettings& settings);

} // namespace sondix::kiosk
