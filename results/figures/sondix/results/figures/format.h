#pragma once
// Numbers as the report writes them, in Spanish: "1.234", "45 %", "3,85".
//
// One rounding rule for every figure a person reads, on the page, in the workbook and in the
// figures file alike: a figure is a fraction of whole counts (favourable answers over answers,
// the sum of the answers over their number, respondents over headcount), rounded once, half
// away from zero, on the exact fraction, in integer arithmetic. 29 of 200 is 14.5 % and reads
// "15 %"; a mean of 651 / 200 = 3.255 reads "3,26". No floating-point value is ever rounded for
// a reader, so the same counts read the same wherever they are shown.
#include "sondix/results/figures/captions.h" // the report's names, beside its numbers

#include <QString>
#include <QStringView>

namespace sondix::results {

// numerator / denominator × scale, rounded half away from zero: (29, 200, 100) is 15, (−29, 200,
// 100) is −15, (651, 200, 100) is 326. Exact for any 64-bit operands. Throws std::domain_error
// on a zero denominator, std::overflow_error when the result does not fit in 64 bits.
long long roundedRatio(long long numerator, long long denominator, long long scale);
// Whole percent of part in whole: roundedRatio(part, whole, 100).
long long percentOf(long long part, long long whole);
// A mean of `count` values adding up to `sum`, in hundredths: 326 for 3.255.
long long meanHundredths(long long sum, long long count);
// The change from earlierPart / earlierWhole to part / whole in whole percentage points,
// rounded once on the exact difference (so it may differ by one from the difference of the two
// rounded percentages: 14.5 % after 13.4 % reads 15 % and 13 % but a change of 1 point).
// Throws std::domain_error on a zero whole, std::overflow_error for counts of 2^59 or more.
long long pointsChange(long long part, long long whole, long long earlierPart,
                       long long earlierWhole);

QString countText(long long count);
// "1 persona", "2 personas", "1.234 personas": the count and the noun in its number.
QString countText(long long count, QStringView singular, QStringView plural);
// "15 %": the whole percent of part in whole; "—" when whole is 0.
QString percentText(long long part, long long whole);
// "15 %" for a percentage already rounded (percentOf).
QString percentText(long long percent);
// "3,26": the mean to two decimals; "—" when count is 0.
QString meanText(long long sum, long long count);
// "+3", "−2" (a minus sign), "0": a change in points (pointsChange), signed.
QString pointsText(long long points);
// "menos de 5": what a hidden figure reads.
QString fewerThanText(int minGroup);
// What a cell hidden to protect a smaller group reads.
QString reservedText();

} // namespace sondix::results
