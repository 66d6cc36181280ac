// The one rounding rule: half away from zero on the exact fraction, in integers.
#include "sondix/results/figures/format.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace sondix::results {
namespace {

struct RatioCase {
    long long numerator, denominator, scale, rounded;
};

TEST(Rounding, HalvesGoAwayFromZeroOnTheExactFraction) {
    constexpr long long big = std::numeric_limits<long long>::max();
    const RatioCase cases[] = {
        {29, 200, 100, 15},   // 14.5 %: 0.145 * 100 is 14.4999... in a double
        {651, 200, 100, 326}, // a mean of 3.255: 3.25499... in a double
        {7, 200, 100, 4},     // 3.5 %
        {1, 3, 100, 33},
        {2, 3, 100, 67},
        {1, 8, 100, 13}, // 12.5
        {-29, 200, 100, -15},
        {29, -200, 100, -15},
        {-29, -200, 100, 15},
        {-1, 3, 100, -33},
        {0, 7, 100, 0},
        {7, 7, 100, 100},
        {1, 200, 100, 1},
        {1, 201, 100, 0}, // 0.5 and just under it
        // Counts far beyond a double's 53 bits: the product is taken in 128.
        {big, big, 100, 100},
        {big - 1, big, 100, 100},
        {big / 2, big, 100, 50},
        {(1LL << 62) + 1, 1LL << 62, 1, 1},
        {3'000'000'000'001, 6'000'000'000'000, 100, 50},
    };
    for (const RatioCase& c : cases)
        EXPECT_EQ(roundedRatio(c.numerator, c.denominator, c.scale), c.rounded)
            << c.numerator << " / " << c.denominator << " x " << c.scale;
    EXPECT_THROW((void)roundedRatio(1, 0, 100), std::domain_error);
    EXPECT_THROW((void)roundedRatio(big, 1, 100), std::overflow_error);
}

TEST(Rounding, TextsAreTheRoundedFractions) {
    EXPECT_EQ(percentText(29, 200), QStringLiteral("15\u00a0%"));
    EXPECT_EQ(percentText(0, 0), QStringLiteral("—"));
    EXPECT_EQ(percentText(-15), QStringLiteral("\u221215\u00a0%"));
    EXPECT_EQ(percentText(std::numeric_limits<long long>::min()).left(1), QStringLiteral("\u2212"));
    EXPECT_EQ(meanText(651, 200), QStringLiteral("3,26"));
    EXPECT_EQ(meanText(649, 200), QStringLiteral("3,25")); // 3.245
    EXPECT_EQ(meanText(5, 1), QStringLiteral("5,00"));
    EXPECT_EQ(meanText(201, 200), QStringLiteral("1,01")); // 1.005
    EXPECT_EQ(meanText(-1, 20), QStringLiteral("\u22120,05"));
    EXPECT_EQ(meanText(-301, 100), QStringLiteral("\u22123,01"));
    EXPECT_EQ(meanText(3, 0), QStringLiteral("—"));
    EXPECT_EQ(pointsText(3), QStringLiteral("+3"));
    EXPECT_EQ(pointsText(-2), QStringLiteral("\u22122"));
    EXPECT_EQ(pointsText(0), QStringLiteral("0"));
    EXPECT_EQ(countText(1, u"persona", u"personas"), QStringLiteral("1 persona"));
    EXPECT_EQ(countText(0, u"persona", u"personas"), QStringLiteral("0 personas"));
    EXPECT_EQ(countText(12345, u"comentario", u"comentarios"),
              QStringLiteral("12.345 comentarios"));
}

struct ChangeCase {
    long long part, whole, earlierPart, earlierWhole, points;
};

TEST(Rounding, AChangeIsTheExactDifferenceRoundedOnce) {
    const ChangeCase cases[] = {
        {29, 200, 27, 200, 1},   // 14.5 % after 13.5 %: exactly one point
        {29, 200, 134, 1000, 1}, // 14.5 after 13.4: 1.1 points, though 15 and 13 read 2 apart
        {3, 8, 1, 4, 13},        // 37.5 after 25: 12.5 points, half away from zero
        {1, 4, 3, 8, -13},       // and back
        {1, 3, 1, 3, 0},
        {0, 5, 5, 5, -100},
        {1, 200, 0, 1, 1},                     // half a point up rounds up
        {0, 1, 1, 200, -1},                    // half a point down rounds down
        {(1LL << 58) + 1, 1LL << 58, 1, 1, 0}, // counts near the limit do not overflow
        {1LL << 57, 1LL << 58, 0, (1LL << 58) - 1, 50},
    };
    for (const ChangeCase& c : cases)
        EXPECT_EQ(pointsChange(c.part, c.whole, c.earlierPart, c.earlierWhole), c.points)
            << c.part << "/" << c.whole << " after " << c.earlierPart << "/" << c.earlierWhole;
    EXPECT_THROW((void)pointsChange(1, 0, 1, 2), std::domain_error);
    EXPECT_THROW((void)pointsChange(1, 2, 1, 0), std::domain_error);
    EXPECT_THROW((void)pointsChange(1LL << 59, 1LL << 60, 1, 2), std::overflow_error);
}

} // namespace
} // namespace sondix::results
