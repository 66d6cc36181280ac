/*
 * Rejects rules whose minimums are too low by throwing, and separately marks which groups to hide:
 * first the small ones, then larger ones to cover for them.
 */
#include "sondix/results/audit/anonymity.h"

#include <stdexcept>
#include <string>

namespace sondix::results {

void checkRules(const Rules& rules) {
    if (rules.minGroup < kLowestMinGroup)
        throw std::invalid_argument("the minimum group size cannot be below " +
                                    std::to_string(kLowestMinGroup));
    if (rules.minComments < 1)
        throw std::invalid_argument("the minimum number of comments must be at least 1");
}

// With a minimum of 5, sizes 3, 6, 9 give Small, Complement, Shown: 3 hidden is too few, 3 + 6 is
// enough.
QList<Suppression> suppress(const QList<int>& respondents, int minGroup) {
    QList<Suppression> result(respondents.size(), Suppression::Shown);
    long long hiddenTotal = 0;
    bool anyHidden = false;
    for (qsizetype i = 0; i < respondents.size(); ++i) {
        if (respondents[i] > 0 && respondents[i] < minGroup) {
            result[i] = Suppression::Small;
            hiddenTotal += respondents[i];
            anyHidden = true;
        }
    }
    // Subtracting the shown groups from a known total would reveal the hidden sum, so that must
    // reach the minimum too.
    while (anyHidden && hiddenTotal < minGroup) {
        qsizetype smallest = -1;
        for (qsizetype i = 0; i < respondents.size(); ++i) {
            // Empty groups stay shown, since hiding them adds nothing; the first of equals is
            // taken.
            if (result[i] == Suppression::Shown && respondents[i] > 0 &&
                (smallest < 0 || respondents[i] < respondents[smallest]))
                smallest = i;
        }
        if (smallest < 0)
            break; // every group is hidden: the total itself is below the minimum
        result[smallest] = Suppression::Complement;
        hiddenTotal += respondents[smallest];
    }
    return result;
}

} // namespace sondix::results
