/*
 * Draws a one-line status on a terminal's standard error, each text erasing the last; row counts
 * are throttled, steps are not.
 */
#include "sondix/results/publication/progress.h"

#include <cstdio>
#include <unistd.h>

namespace sondix::results {

namespace {

constexpr auto kEvery = std::chrono::milliseconds(250);
// Back to the start of the line, and the rest of it erased.
constexpr const char* kClear = "\r\033[K";

} // namespace

Progress::Progress() : shown_(::isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
    if (shown_) {
        std::fputs(kClear, stderr);
        std::fflush(stderr);
    }
}

void Progress::rows(int count) {
    // Stored before the throttle can return, so that step() has the latest count: rows(100), then
    // rows(200) 10 ms later, leaves 100 on screen, but step() writes 200.
    rows_ = count;
    if (!shown_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_)
        return;
    next_ = now + kEvery;
    show("sondix-report: " + std::to_string(count) + " rows read");
}

void Progress::step(const char* what) {
    if (!shown_)
        return;
    show(std::string("sondix-report: ") + std::to_string(rows_) + " rows read, " + what);
}

void Progress::show(const std::string& line) {
    std::fputs(kClear, stderr);
    // No newline follows, so the cursor stays on this line for the next kClear to erase.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace sondix::results
