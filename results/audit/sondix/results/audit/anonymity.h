#pragma once
// The anonymity rules every output that breaks results down goes through.
#include "sondix/results/audit/audit.h"

#include <QList>

namespace sondix::results {

// The lowest minimum group size anybody may choose, and the defaults.
inline constexpr int kLowestMinGroup = 3;
inline constexpr int kDefaultMinGroup = 5;
inline constexpr int kDefaultMinComments = 10;

struct Rules {
    int minGroup = kDefaultMinGroup;       // no figure of fewer respondents is shown
    int minComments = kDefaultMinComments; // a comment question's comments need this many
};

// Throws std::invalid_argument with an English message when the rules are below their limits.
void checkRules(const Rules& rules);

enum class Suppression {
    Shown,
    Small,     // fewer respondents than the minimum
    Complement // hidden so that no small group can be worked out by subtraction
};

// One row of a breakdown: the respondents of each group (0 for a group nobody belongs to). A
// group of fewer than the minimum is hidden. Then, while the hidden groups together hold fewer
// than the minimum, the smallest group still shown (the first of equals) is hidden too: the
// total less the shown groups then only ever gives the figures of at least `minGroup` people
// taken together, never those of one hidden group. Empty groups have nothing to hide.
QList<Suppression> suppress(const QList<int>& respondents, int minGroup);

} // namespace sondix::results
