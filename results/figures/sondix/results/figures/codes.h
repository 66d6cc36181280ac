#pragma once
// What a stored value means for each column: which values a question can hold and the label of
// each, taken from the questionnaire (option captions, scale column labels).
#include "sondix/survey/questionnaire.h"

#include <QList>
#include <QString>

namespace sondix::results {

// The agreement scale's bands.
enum class Band { Unfavourable, Neutral, Favourable };
Band bandOf(int agreementValue); // 1..5

// The value a scale question holds when its page was not asked (p9 skipped).
inline constexpr int kNotAsked = 0;
// The service value "No aplica": left out of a service's base, counted apart.
inline constexpr int kNotApplicable = 0;
inline constexpr int kAdequate = 1;
inline constexpr int kInadequate = 2;

struct Code {
    int value;
    QString label;
};

// Every value the question can hold, with its label, in the order of the question's options
// (a scale question's "not asked" last). A choice option no respondent can see (the shift
// "TERCERO") holds no storable value and is left out.
QList<Code> codesOf(const survey::Question& question);

} // namespace sondix::results
