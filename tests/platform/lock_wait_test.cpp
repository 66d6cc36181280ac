// The wait for a lock, on a clock of the test's own: short jittered steps, never past the limit.
#include "detail/lock_wait.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using sondix::platform::detail::LockWait;
using namespace std::chrono_literals;

namespace {

struct Recorder {
    LockWait::Clock::time_point now{};
    std::vector<LockWait::Clock::duration> steps;
    std::chrono::milliseconds limit = 200ms;

    LockWait wait() {
        return LockWait([this] { return limit; }, [this] { return now; },
                        [this](LockWait::Clock::duration step) {
                            steps.push_back(step);
                            now += step;
                        });
    }
};

// Refusals until the wait gives up; returns how many steps it slept.
int waitUntilItGivesUp(LockWait& wait, int firstAttempt = 0) {
    int attempt = firstAttempt;
    while (wait(attempt))
        ++attempt;
    return attempt - firstAttempt;
}

} // namespace

TEST(LockWait, SleepsInShortJitteredStepsUntilTheLimitAndNoLonger) {
    Recorder clock;
    LockWait wait = clock.wait();
    const int steps = waitUntilItGivesUp(wait);

    ASSERT_EQ(static_cast<std::size_t>(steps), clock.steps.size());
    EXPECT_GE(steps, 200 / 8);
    LockWait::Clock::duration total{};
    std::set<LockWait::Clock::rep> distinct;
    for (std::size_t i = 0; i < clock.steps.size(); ++i) {
        total += clock.steps[i];
        distinct.insert(clock.steps[i].count());
        EXPECT_LE(clock.steps[i], LockWait::kLongestStep);
        if (i + 1 < clock.steps.size()) { // the last one is cut at the limit
            EXPECT_GE(clock.steps[i], LockWait::kShortestStep);
        }
    }
    EXPECT_EQ(total, 200ms); // waited the whole time-out, and not a moment more
    EXPECT_GT(distinct.size(), 5u) << "the steps do not vary";

    // Once given up, a refusal fails at once without sleeping.
    const std::size_t slept = clock.steps.size();
    EXPECT_FALSE(wait(steps + 1));
    EXPECT_EQ(clock.steps.size(), slept);
}

TEST(LockWait, EachWaitStartsOverAndReadsTheLimitAfresh) {
    Recorder clock;
    LockWait wait = clock.wait();
    waitUntilItGivesUp(wait);
    const LockWait::Clock::time_point first = clock.now;

    clock.limit = 50ms; // the time-out changed between two commands
    clock.now += 10s;   // a later command, refused afresh from attempt 0
    EXPECT_GT(waitUntilItGivesUp(wait), 0);
    EXPECT_EQ(clock.now - first, 10s + 50ms);

    clock.limit = 0ms;
    EXPECT_EQ(waitUntilItGivesUp(wait), 0);
}
