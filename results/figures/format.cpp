/*
 * Does the report's rounding and writes its numbers as Spanish text. Ratios pass through
 * roundedRatio() or pointsChange(), which work in 128 bits, round half away from zero in
 * roundHalfAway() and return to 64 bits through narrow(). The text functions put signs and units
 * around those results. Over a zero base the numeric functions throw, while the text functions
 * taking a part and a base write a dash.
 */
#include "sondix/results/figures/format.h"

#include <QLocale>
#include <limits>
#include <stdexcept>

namespace sondix::results {

namespace {

// Products of two 64-bit counts are taken in 128 bits, where they cannot overflow.
__extension__ using Wide = __int128;

const QLocale& spanish() {
    static const QLocale locale(QLocale::Spanish, QLocale::Spain);
    return locale;
}

// numerator / denominator, rounded half away from zero.
Wide roundHalfAway(Wide numerator, Wide denominator) {
    if (denominator == 0)
        throw std::domain_error("a ratio over a zero base");
    // Moves the sign to the numerator, since the remainder test below needs a positive
    // denominator.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const bool negative = numerator < 0;
    const Wide magnitude = negative ? -numerator : numerator;
    Wide quotient = magnitude / denominator;
    // Compares twice the remainder with the denominator, so no fraction is lost: -5/2 has
    // magnitude 5, quotient 2 and remainder 1, becomes 3, and returns as -3.
    if (2 * (magnitude % denominator) >= denominator)
        ++quotient;
    return negative ? -quotient : quotient;
}

// A whole number with its sign: "−12" (a minus sign), "+12" when asked for, "1.234".
QString signedText(long long value, bool plus) {
    // Negating in unsigned arithmetic also covers the lowest 64-bit value, whose magnitude does
    // not fit in a long long.
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    const QString digits = spanish().toString(static_cast<qulonglong>(magnitude));
    if (value < 0)
        return QStringLiteral("\u2212") + digits;
    return plus && value > 0 ? QLatin1Char('+') + digits : digits;
}

// The range test must come before the cast, which would otherwise silently change an oversized
// value.
long long narrow(Wide value) {
    if (value > std::numeric_limits<long long>::max() ||
        value < std::numeric_limits<long long>::min())
        throw std::overflow_error("a rounded figure beyond 64 bits");
    return static_cast<long long>(value);
}

// A value in hundredths with two decimals and a decimal comma: 326 -> "3,26", -5 -> "−0,05".
QString hundredthsText(long long hundredths) {
    // The whole part carries the sign; −5 hundredths is "−0,05", so its sign is written apart.
    const long long whole = hundredths / 100;
    // The remainder takes the sign of the value: -326 splits into -3 and -26, so the cents are
    // made positive before printing "−3,26". Padding to two digits turns 5 into "05".
    const long long cents = hundredths % 100;
    QString text = hundredths < 0 && whole == 0 ? QStringLiteral("\u2212") : QString();
    text += signedText(whole, false) + QLatin1Char(',') +
            QString::number(cents < 0 ? -cents : cents).rightJustified(2, QLatin1Char('0'));
    return text;
}

} // namespace

long long roundedRatio(long long numerator, long long denominator, long long scale) {
    // Widening before the multiplication keeps numerator * scale from overflowing. For example, 1
    // of 8 at scale 100 is 12.5, which rounds to 13.
    return narrow(roundHalfAway(Wide{numerator} * scale, denominator));
}

long long percentOf(long long part, long long whole) {
    return roundedRatio(part, whole, 100);
}

long long meanHundredths(long long sum, long long count) {
    return roundedRatio(sum, count, 100);
}

long long pointsChange(long long part, long long whole, long long earlierPart,
                       long long earlierWhole) {
    if (whole == 0 || earlierWhole == 0)
        throw std::domain_error("a change against a zero base");
    // Below 2^59 each cross product stays below 2^118, their difference below 2^119 and a
    // hundred times it below 2^126.
    constexpr long long limit = 1LL << 59;
    // Checked before any product is formed, and on both signs, because the bounds above hold only
    // for magnitudes under the limit.
    for (const long long count : {part, whole, earlierPart, earlierWhole}) {
        if (count >= limit || count <= -limit)
            throw std::overflow_error("a count of 2^59 or more in a change");
    }
    const Wide difference = Wide{part} * earlierWhole - Wide{earlierPart} * whole;
    return narrow(roundHalfAway(difference * 100, Wide{whole} * earlierWhole));
}

QString countText(long long count) {
    return spanish().toString(count);
}

QString countText(long long count, QStringView singular, QStringView plural) {
    return countText(count) + QLatin1Char(' ') +
           (count == 1 || count == -1 ? singular : plural).toString();
}

QString percentText(long long part, long long whole) {
    // This test must precede percentOf(), which throws on a zero base.
    if (whole == 0)
        return QStringLiteral("—");
    return percentText(percentOf(part, whole));
}

QString percentText(long long percent) {
    // The no-break space keeps the number and its percent sign on one line.
    return signedText(percent, false) + QStringLiteral("\u00a0%");
}

QString meanText(long long sum, long long count) {
    if (count == 0)
        return QStringLiteral("—");
    return hundredthsText(meanHundredths(sum, count));
}

QString pointsText(long long points) {
    // Positive changes carry a plus sign; zero is written without a sign.
    return signedText(points, true);
}

QString fewerThanText(int minGroup) {
    return QStringLiteral("menos de %1").arg(minGroup);
}

QString reservedText() {
    return QStringLiteral("reservado");
}

} // namespace sondix::results
