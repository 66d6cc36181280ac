#pragma once
// The audit every anonymous output goes through: which groups a publication may show, given
// everything published before.
//
// A reader is assumed to know every respondent's groups (plant, shift, classification,
// department), which pages each answered, and in which publication each was first counted; what
// they do not know are the answers. Respondents alike in all of that form an atom. Every figure
// is a sum over a group of one population (those who answered a topic, or everyone) as it stood
// at one publication. The audit chooses the groups so that, over every publication of the
// survey and every population together, the respondents whom every figure counts alike (a
// class) are never fewer than the minimum: then no set of fewer, nor a difference between such
// sets, can be worked out, by linear algebra or with every answer's bounds, unless a whole class
// answered alike. It decides by counting, in integers.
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
};

// Chooses the new publication's groups, one population after the other, each checked with all
// the others: every group of at least `minGroup` respondents in a population, less the smallest
// groups holding a class of fewer, one at a time, then each group so hidden shown again, the
// largest first, where every class still holds. A population whose membership alone would split
// off a class of fewer is not published. Newcomers fewer than `minGroup` are not counted at all.
// Dimensions from `crossedFrom` on hold crossed groups (one plant's shift: unions of whole atoms
// like any group, checked with all the others); unless every group can be shown, they are added
// one at a time after the groups of a single question are chosen, so that crossing costs the
// single breakdowns nothing.
AuditResult audit(const std::vector<Atom>& atoms, const std::vector<Release>& history,
                  int populations, int minGroup, int crossedFrom = std::numeric_limits<int>::max());

// True when every class of the releases' figures (in order, the last one counting the atoms of
// wave 0 as its own), over every population together, holds at least `minGroup` respondents:
// the audit's own check.
bool nothingExposed(const std::vector<Atom>& atoms, const std::vector<Release>& releases,
                    int populations, int minGroup);

// True when, in every class of everyone's figures in `releases` (respondents counted alike by
// all of them), the respondents `part` counts of each atom (a service's raters, whom HR knows as
// its claimants) are none or at least `minGroup`: then a figure summed over that part alone, in
// groups everyone's figures show, singles out nobody either. Atoms of wave 0 count in the last
// release.
bool partHolds(const std::vector<Atom>& atoms, const std::vector<long long>& part,
               const std::vector<Release>& releases, int minGroup);

} // namespace sondix::results
