#pragma once
// How a connection waits for a lock another connection holds: in short steps of a random 1 to 8
// ms, so that many waiters neither sleep long past the lock's release nor wake in step, and no
// longer in all than the command time-out.
#include <chrono>
#include <functional>

namespace sondix::platform::detail {

class LockWait {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kShortestStep{1000};
    static constexpr std::chrono::microseconds kLongestStep{8000};

    // `limit` is read at each refusal, so a changed time-out counts from the next one on. The
    // clock and the sleep are the real ones unless given.
    explicit LockWait(std::function<std::chrono::milliseconds()> limit,
                      std::function<Clock::time_point()> now = &Clock::now,
                      std::function<void(Clock::duration)> sleep = nullptr);

    // Called each time the lock is refused; `attempt` counts the refusals of one wait from 0.
    // Sleeps one step and returns true while the wait has lasted less than the limit; returns
    // false at once when it has, and the refusal then becomes the command's error.
    bool operator()(int attempt);

    // Asked after every step: while it returns false the wait ends at once (a file replaced
    // while its lock was awaited is none to wait for).
    void setStillWorthIt(std::function<bool()> check) { stillWorthIt_ = std::move(check); }

    // The SQLite busy handler over a LockWait.
    static int handler(void* lockWait, int attempt);

private:
    std::function<std::chrono::milliseconds()> limit_;
    std::function<Clock::time_point()> now_;
    std::function<void(Clock::duration)> sleep_;
    std::function<bool()> stillWorthIt_;
    Clock::time_point start_;
};

} // namespace sondix::platform::detail
