/*
 * Decides whether a blocked operation should be tried again, sleeping a random step before it says
 * yes. Attempt 0 starts the clock and later attempts measure from it, so one object times one wait
 * at a time.
 */
#include "detail/lock_wait.h"

#include <QRandomGenerator>
#include <thread>

namespace sondix::platform::detail {

LockWait::LockWait(std::function<std::chrono::milliseconds()> limit,
                   std::function<Clock::time_point()> now,
                   std::function<void(Clock::duration)> sleep)
    : limit_(std::move(limit)), now_(std::move(now)), sleep_(std::move(sleep)) {
    if (!sleep_)
        sleep_ = [](Clock::duration step) { std::this_thread::sleep_for(step); };
}

bool LockWait::operator()(int attempt) {
    const Clock::time_point now = now_();
    if (attempt == 0)
        start_ = now;
    // The limit is asked for again on each attempt, so a change takes effect during a wait. With
    // 100 ms allowed and 97 gone, the sleep is at most 3 ms.
    const Clock::duration left = limit_() - (now - start_);
    if (left <= Clock::duration::zero())
        return false;
    const std::chrono::microseconds step(QRandomGenerator::global()->bounded(
        static_cast<qint64>(kShortestStep.count()), static_cast<qint64>(kLongestStep.count()) + 1));
    // The last step ends at the limit, so the wait never outlasts it by a whole step.
    sleep_(std::min<Clock::duration>(step, left));
    return !stillWorthIt_ || stillWorthIt_();
}

int LockWait::handler(void* lockWait, int attempt) {
    return (*static_cast<LockWait*>(lockWait))(attempt) ? 1 : 0;
}

} // namespace sondix::platform::detail
