#pragma once
// The audit every anonymous output goes through: which groups a publication may show, given
// everything published before.
//
// A reader is assumed to know every respondent's groups (plant, shift, classification,
// department), which pages each answered, and in which publication each was first counted; what
// they do not know are the answers. Respondents alike in all of that form an atom. Every figure
// is a sum over a group of one population (those who answered a topic, or everyone) as it stood
// at one publication, so whatever a reader can work out from all of them exactly is a linear
// combination of those sums. The audit chooses the groups so that, over every publication of the
// survey, every nonzero such combination involves at least the minimum number of respondents:
// no set of fewer (nor a difference between such sets) can be worked out. It decides with exact
// rational elimination over the atoms, never with floating point; where a decision would take too
// long or overflow, it hides more.
#include <limits>
#include <vector>

namespace sondix::results {

// One group of a classification question.
struct GroupKey {
    int dimension;
    int value;
    bool operator==(const GroupKey&) const = default;
    bool operator<(const GroupKey& o) const {
        return dimension != o.dimension ? dimension < o.dimension : value < o.value;
    }
};

// What one publication showed of one population: nothing, or everyone and these groups.
struct PopulationRelease {
    bool published = false;
    std::vector<GroupKey> groups; // sorted
    bool operator==(const PopulationRelease&) const = default;
};

// One publication: a release per population (0: everyone; 1 + t: those who answered topic t).
struct Release {
    std::vector<PopulationRelease> populations;
    bool operator==(const Release&) const = default;
};

// Respondents alike in everything a reader knows of them.
struct Atom {
    std::vector<int> groups; // the value of each classification question
    unsigned topics = 0;     // bit t: the topic's page was answered
    int wave = 0;            // the publication (1, 2, ...) that first counted them; 0: none yet
    int respondents = 0;
    bool inPopulation(int population) const {
        return population == 0 || (topics >> (population - 1) & 1U) != 0;
    }
};

struct AuditResult {
    // True: this is a new publication (history.size() + 1), and the atoms of wave 0 are counted
    // in it. False: nothing new is shown; every figure stays as last published.
    bool publishes = false;
    // When it does not publish: the responses the newcomers (or a first report) wait for.
    int waitingFor = 0;
    Release release; // what the new publication shows, when it publishes
    // True when the rank search ran out of the report's budget and the groups were chosen by the
    // cheaper choices (sound too, hiding more; see audit()).
    bool fellBack = false;
};

// The elimination work (one entry of a vector reduced against one row of a basis, or copied) the
// audit's rank search may spend on one report: about a fifth of a second. On random sites of
// 3,000 responses it needs 2 million for a first report and 13.5 billion (10 s) for the next
// with 50 more responses.
inline constexpr long long kAuditBudget = 200'000'000;

// Chooses the new publication's groups: every group of at least `minGroup` respondents in a
// population, less the smallest groups involved in a combination of fewer, one at a time, then
// each group so hidden shown again, the largest first, where the check allows it.
// Newcomers fewer than `minGroup` are not counted at all. Integer arithmetic throughout.
// Dimensions from `crossedFrom` on hold crossed groups (one plant's shift: unions of whole atoms
// like any group, checked with all the others); unless every group can be shown, they are added
// one at a time after the groups of a single question are chosen, so that crossing costs the
// single breakdowns nothing. That check spends at most `budget` over the whole call; where it
// runs out, every population's groups are chosen by cheaper means, sound too but hiding more: a
// population published before keeps those of its last publication that the respondents counted
// since then allow (checked alone, which is exact for them), and gains others while a second
// budget of `kAuditBudget` lasts; one never published before is chosen by the search over
// candidate combinations (crossed groups hidden before any other).
AuditResult audit(const std::vector<Atom>& atoms, const std::vector<Release>& history,
                  int populations, int minGroup, int crossedFrom = std::numeric_limits<int>::max(),
                  long long budget = kAuditBudget);

// True when no combination of the releases' figures (in order, the last one counting the atoms
// of wave 0 as its own) involves fewer than `minGroup` respondents, in any population. The
// audit's own check.
bool nothingExposed(const std::vector<Atom>& atoms, const std::vector<Release>& releases,
                    int populations, int minGroup);

} // namespace sondix::results
