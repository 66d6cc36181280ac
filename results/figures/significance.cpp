/*
 * Decides whether two shares differ by more than chance, using a pooled two-proportion z test.
 * Figures become samples, zScore() compares two of them, and beyondChance() holds the result
 * against the critical value. A sample or score that cannot be formed ends as false, so missing
 * data never counts as a difference.
 */
#include "sondix/results/figures/significance.h"

#include <cmath>

namespace sondix::results {

std::optional<Sample> favourableSample(const std::optional<Distribution>& figures) {
    const std::optional<Share> share = favourableShare(figures);
    if (!share || figures->respondents <= 0)
        return std::nullopt;
    // The share counts answers, but the sample size is people: a respondent may give several
    // answers to a topic, and those are not independent observations.
    return Sample{*share, figures->respondents};
}

std::optional<Sample> adequateSample(const std::optional<ServiceCounts>& figures) {
    const std::optional<Share> share = adequateShare(figures);
    if (!share)
        return std::nullopt;
    return Sample{*share, figures->base()};
}

// Subtracts a group from the whole that contains it. When the group is everybody, nobody remains
// and there is no sample.
std::optional<Sample> restOf(const Sample& whole, const Sample& part) {
    const Sample rest{{whole.share.part - part.share.part, whole.share.whole - part.share.whole},
                      whole.people - part.people};
    if (rest.people <= 0 || rest.share.whole <= 0 || rest.share.part < 0)
        return std::nullopt;
    return rest;
}

std::optional<double> zScore(const Sample& a, const Sample& b) {
    if (a.people <= 0 || b.people <= 0)
        return std::nullopt;
    const long double pa = static_cast<long double>(a.share.part) / a.share.whole;
    const long double pb = static_cast<long double>(b.share.part) / b.share.whole;
    const long double na = static_cast<long double>(a.people);
    const long double nb = static_cast<long double>(b.people);
    // With 60 of 100 against 50 of 100, pooled is 0.55, the variance 0.00495 and z about 1.42.
    const long double pooled = (pa * na + pb * nb) / (na + nb);
    const long double variance = pooled * (1 - pooled) * (1 / na + 1 / nb);
    // The variance is zero when everyone or no one is favourable in both samples; dividing by its
    // root would then be meaningless. Written as a negation, the test also rejects NaN.
    if (!(variance > 0))
        return std::nullopt;
    return static_cast<double>((pa - pb) / std::sqrt(variance));
}

bool beyondChance(const std::optional<double>& z) {
    return z && std::fabs(*z) >= kCriticalZ;
}

bool changeBeyondChance(const std::optional<Distribution>& now,
                        const std::optional<Distribution>& before) {
    const std::optional<Sample> a = favourableSample(now);
    const std::optional<Sample> b = favourableSample(before);
    return a && b && beyondChance(zScore(*a, *b));
}

bool changeBeyondChance(const std::optional<ServiceCounts>& now,
                        const std::optional<ServiceCounts>& before) {
    const std::optional<Sample> a = adequateSample(now);
    const std::optional<Sample> b = adequateSample(before);
    return a && b && beyondChance(zScore(*a, *b));
}

bool differenceBeyondChance(const std::optional<Distribution>& group,
                            const std::optional<Distribution>& site) {
    const std::optional<Sample> a = favourableSample(group);
    const std::optional<Sample> whole = favourableSample(site);
    if (!a || !whole)
        return false;
    // The site includes the group, so comparing them directly would count the same people on both
    // sides; the test needs separate samples.
    const std::optional<Sample> rest = restOf(*whole, *a);
    return rest && beyondChance(zScore(*a, *rest));
}

int zHundredths(double z) {
    // Rounds half away from zero: 1.421 becomes 142.
    return static_cast<int>(std::lround(z * 100));
}

} // namespace sondix::results
