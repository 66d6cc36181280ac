#pragma once
// A reader who knows every respondent's profile (groups, pages answered, when they arrived and
// when they were first counted) and holds every figure ever published, and solves them exactly:
// rational elimination over the atoms they can tell apart, then every set of fewer than the
// minimum whose figure the published ones determine.
#include "sondix/results/audit/audit.h"

#include <optional>
#include <vector>

namespace sondix::test {

struct Person {
    std::vector<int> groups; // value of each classification question
    unsigned topics = 0;     // bit t: answered topic t
    int arrival = 1;         // the report before which they had answered
    int since = 1;           // figures with upTo >= since count them; 0: never counted
    long long secret = 0;    // what the figures add up (e.g. favourable answers in one topic)
    int survey = 0;          // of several surveys held side by side: which one they answered
};

// One published figure: the sum of `secret` over the people of one survey in the population (0:
// everyone, 1 + t: those who answered topic t) in the group counted up to `upTo`. The group is
// everyone in all of `groups` (none: everyone; two: a crossed group, such as one plant's shift).
struct Figure {
    int population = 0;
    std::vector<results::GroupKey> groups;
    int upTo = 1;
    long long value = 0;
    int survey = 0; // the survey whose respondents it counts
};

// A set the reader worked out: its size, the figure they computed and the true one.
struct Leak {
    long long people;
    long long value;
    long long truth;
};

// Every set of 1..minGroup-1 people whose sum the figures determine (searched exhaustively over
// unions of the classes the figures cannot split, up to a limit of candidate sets).
std::vector<Leak> attack(const std::vector<Person>& people, const std::vector<Figure>& figures,
                         int minGroup);

} // namespace sondix::test

namespace sondix::test {

// A set the reader pinned with the answers' bounds: its people, and the data set (each person's
// secret, in order) where the figures leave it only one value.
struct Pinned {
    long long people;
    std::vector<int> data;
};

// A reader who knows, besides the profiles, that every secret is a whole number from 0 to
// `bound`, and reasons with nothing less than every data set the figures allow: over every
// possible data set of the people (so at most 16 of them, (bound + 1)^people data sets in all),
// the sets of 1..minGroup-1 people, unions of what the reader can tell apart, whose sum takes
// one value in every data set that gives the same figures. Sets pinned because every one of
// them is among minGroup or more people pinned to the same value (a group who all answered
// alike) are not counted. Figures' values are ignored: each data set gives its own.
std::vector<Pinned> pinWithBounds(const std::vector<Person>& people,
                                  const std::vector<Figure>& figures, int minGroup, int bound);

} // namespace sondix::test
