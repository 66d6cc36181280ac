#pragma once
// Whether a difference between two favourable shares is unlikely to be chance: a two-proportion
// z test at 95 % (|z| of 1.96 or more), the two proportions pooled. Each share is weighed by the
// people counted in it, not by its answers: a topic's share takes several answers of each person,
// and they are not independent. A share of fewer than kUncertainBase people is shown as uncertain.
#include "sondix/results/figures/change.h"

#include <optional>

namespace sondix::results {

inline constexpr double kCriticalZ = 1.959963984540054; // two-sided, 95 %
inline constexpr int kUncertainBase = 30;

struct Sample {
    Share share;
    long long people = 0;
};

// The favourable share of a figure and its people; absent where it is hidden or empty.
std::optional<Sample> favourableSample(const std::optional<Distribution>& figures);
// Of a service: the share rated "Adecuado", its raters as people.
std::optional<Sample> adequateSample(const std::optional<ServiceCounts>& figures);
// Everyone of `whole` who is not in `part` (a group within the site): the site less the group.
std::optional<Sample> restOf(const Sample& whole, const Sample& part);

// z of a against b, positive when a is the higher share; absent when either has nobody or the
// pooled share is 0 or 1 (no variation, nothing to test).
std::optional<double> zScore(const Sample& a, const Sample& b);
bool beyondChance(const std::optional<double>& z);
// Whether a change between the earlier survey's figure and this one is beyond chance; false
// where either is hidden.
bool changeBeyondChance(const std::optional<Distribution>& now,
                        const std::optional<Distribution>& before);
bool changeBeyondChance(const std::optional<ServiceCounts>& now,
                        const std::optional<ServiceCounts>& before);
// Whether a group's figure differs from the rest of the site's beyond chance (the site's figure
// holds the group's).
bool differenceBeyondChance(const std::optional<Distribution>& group,
                            const std::optional<Distribution>& site);
// z in hundredths, rounded half away from zero, as the figures file gives it.
int zHundredths(double z);

} // namespace sondix::results
