#include "sondix/results/audit/audit.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace sondix::results {

namespace {

bool holds(const PopulationRelease& release, GroupKey group) {
    return std::binary_search(release.groups.begin(), release.groups.end(), group);
}

// Whether the atom is counted in release j (1-based) of `count` releases, the last of which
// counts the newcomers.
bool counted(const Atom& atom, int j, int count) {
    return atom.wave == 0 ? j == count : atom.wave <= j;
}

// What the figures of one population say of an atom: for each release that counts it, whether
// it is in the population and, if so, which of its groups were shown. Atoms of equal signatures
// over every population are counted by exactly the same figures.
void appendSignature(const Atom& atom, int population,
                     const std::vector<const PopulationRelease*>& releases,
                     std::vector<int>& signature) {
    const int count = static_cast<int>(releases.size());
    const bool member = atom.inPopulation(population);
    for (int j = 1; j <= count; ++j) {
        const PopulationRelease& release = *releases[static_cast<std::size_t>(j - 1)];
        if (!release.published || !counted(atom, j, count))
            continue;
        signature.push_back(j);
        if (!member) {
            signature.push_back(-2);
            continue;
        }
        for (std::size_t d = 0; d < atom.groups.size(); ++d) {
            const GroupKey group{static_cast<int>(d), atom.groups[d]};
            signature.push_back(holds(release, group) ? group.value : -1);
        }
    }
    signature.push_back(-3); // the end of one population's part
}

std::vector<const PopulationRelease*> releasesOf(const std::vector<Release>& releases,
                                                 int population) {
    std::vector<const PopulationRelease*> result;
    for (const Release& release : releases) {
        if (static_cast<int>(release.populations.size()) <= population)
            throw std::invalid_argument("a publication without every population");
        result.push_back(&release.populations[static_cast<std::size_t>(population)]);
    }
    return result;
}

using PerPopulation = std::vector<std::vector<const PopulationRelease*>>;

// The class of each atom (respondents whom every figure of every population, in every release,
// counts alike), -1 for an atom in no figure, and each class's respondents. `releases[p]` holds
// population p's releases in order, the last counting the atoms of wave 0.
struct Classes {
    std::vector<int> of;
    std::vector<long long> size;
};

Classes classify(const std::vector<Atom>& atoms, const PerPopulation& releases) {
    Classes result;
    result.of.assign(atoms.size(), -1);
    std::map<std::vector<int>, int> index;
    std::vector<int> signature;
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        if (atoms[a].respondents == 0)
            continue;
        signature.clear();
        for (std::size_t p = 0; p < releases.size(); ++p)
            appendSignature(atoms[a], static_cast<int>(p), releases[p], signature);
        if (signature.size() == releases.size())
            continue; // one end mark per population: in no figure
        const auto [it, fresh] = index.emplace(signature, static_cast<int>(result.size.size()));
        if (fresh)
            result.size.push_back(0);
        result.of[a] = it->second;
        result.size[static_cast<std::size_t>(it->second)] += atoms[a].respondents;
    }
    return result;
}

// The classes as a new release is built, figure by figure: each figure added splits every class
// into those it counts and those it does not, so a class is an element of a partition refined
// one figure at a time, in time proportional to the atoms.
//
// That every class holds the minimum is the whole rule. A combination of the figures is a vector
// over the classes; a reader who also knows every answer's bounds learns something exact from it
// only where it reaches an end of its range, which pins every respondent it counts positively at
// one bound and every one it counts negatively at the other. Each class's column of the figures
// is an extreme ray of the cone of all the columns (a nonnegative combination of other columns
// equal to it would have to put all its weight, release by release and group by group, on
// classes of the same signature: only the class itself), so for each class some combination
// counts that class alone positively, and a class of fewer than the minimum is pinned wherever
// its answers sit at an end. With every class of the minimum or more, swapping two respondents
// of one class changes no figure, so a set of fewer than the minimum (never a whole class) has
// a sum that a reader can work out only where every class it meets answered alike in every data
// set the figures allow: a whole class at an end of its range, the exception of a group of the
// minimum or more who all answered alike. The same holds of counts: a class's respondents are
// counted alike in every population.
//
// The partition starts from the history's classes, where a class under the minimum (kept in a
// ledger written before this rule) may stand as long as no new figure splits it: it then learns
// nothing new of it. The release's newcomers start as one class of their own.
class Partition {
public:
    Partition(const std::vector<Atom>& atoms, const PerPopulation& history, int minGroup)
        : atoms_(&atoms), minGroup_(minGroup) {
        const Classes before = classify(atoms, history);
        of_ = before.of;
        size_ = before.size;
        mayBeSmall_.assign(size_.size(), 1);
        const int none = static_cast<int>(size_.size());
        bool any = false;
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            if (atoms[a].respondents == 0 || of_[a] >= 0)
                continue;
            of_[a] = none;
            any = true;
        }
        if (any) {
            size_.push_back(0);
            mayBeSmall_.push_back(0);
            for (std::size_t a = 0; a < atoms.size(); ++a) {
                if (of_[a] == none)
                    size_.back() += atoms[a].respondents;
            }
        }
    }

    // Splits every class by the new figure that counts the atoms for which `counts` holds, and
    // returns true, where every class then holds the minimum (or stands unsplit); otherwise
    // returns false and changes nothing.
    template <typename Counts> bool add(const Counts& counts) {
        const std::vector<Atom>& atoms = *atoms_;
        std::vector<long long> part(size_.size(), 0);
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            if (atoms[a].respondents > 0 && counts(atoms[a]))
                part[static_cast<std::size_t>(of_[a])] += atoms[a].respondents;
        }
        for (std::size_t c = 0; c < size_.size(); ++c) {
            const long long rest = size_[c] - part[c];
            if (part[c] > 0 && rest > 0 && (part[c] < minGroup_ || rest < minGroup_))
                return false;
        }
        const std::size_t classes = size_.size();
        std::vector<int> split(classes, -1);
        for (std::size_t c = 0; c < classes; ++c) {
            if (part[c] == 0 || part[c] == size_[c])
                continue;
            split[c] = static_cast<int>(size_.size());
            size_.push_back(part[c]);
            size_[c] -= part[c];
            mayBeSmall_.push_back(0);
            mayBeSmall_[c] = 0;
        }
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            if (atoms[a].respondents == 0 || !counts(atoms[a]))
                continue;
            const int to = split[static_cast<std::size_t>(of_[a])];
            if (to >= 0)
                of_[a] = to;
        }
        return true;
    }

    // Whether the newcomers (or any class) start under the minimum: then nothing new holds.
    bool holds() const {
        for (std::size_t c = 0; c < size_.size(); ++c) {
            if (size_[c] > 0 && size_[c] < minGroup_ && mayBeSmall_[c] == 0)
                return false;
        }
        return true;
    }

private:
    const std::vector<Atom>* atoms_;
    int minGroup_;
    std::vector<int> of_;
    std::vector<long long> size_;
    std::vector<char> mayBeSmall_;
};

// Each group's respondents in one population.
std::map<GroupKey, long long> groupSizes(const std::vector<Atom>& atoms, int population) {
    std::map<GroupKey, long long> sizes;
    for (const Atom& atom : atoms) {
        if (!atom.inPopulation(population))
            continue;
        for (std::size_t d = 0; d < atom.groups.size(); ++d)
            sizes[GroupKey{static_cast<int>(d), atom.groups[d]}] += atom.respondents;
    }
    return sizes;
}

// One figure a release may add: a group of one population.
struct Item {
    int population;
    GroupKey group;
    long long size;
};

// The groups of `minGroup` respondents or more of every population published, largest first.
std::vector<Item> candidates(const std::vector<Atom>& atoms, const Release& release, int minGroup) {
    std::vector<Item> items;
    for (std::size_t p = 0; p < release.populations.size(); ++p) {
        if (!release.populations[p].published)
            continue;
        for (const auto& [group, size] : groupSizes(atoms, static_cast<int>(p))) {
            if (size >= minGroup)
                items.push_back({static_cast<int>(p), group, size});
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.size > b.size; });
    return items;
}

// Adds each item that keeps every class at the minimum, in order, to `release`.
void grow(Partition& partition, Release& release, const std::vector<Item>& order) {
    for (const Item& item : order) {
        const auto d = static_cast<std::size_t>(item.group.dimension);
        const bool added = partition.add([&](const Atom& atom) {
            return atom.inPopulation(item.population) && atom.groups[d] == item.group.value;
        });
        if (added) {
            std::vector<GroupKey>& groups =
                release.populations[static_cast<std::size_t>(item.population)].groups;
            groups.insert(std::upper_bound(groups.begin(), groups.end(), item.group), item.group);
        }
    }
}

} // namespace

bool nothingExposed(const std::vector<Atom>& atoms, const std::vector<Release>& releases,
                    int populations, int minGroup) {
    PerPopulation perPopulation;
    for (int p = 0; p < populations; ++p)
        perPopulation.push_back(releasesOf(releases, p));
    const Classes classes = classify(atoms, perPopulation);
    return std::none_of(classes.size.begin(), classes.size.end(),
                        [&](long long size) { return size < minGroup; });
}

bool partHolds(const std::vector<Atom>& atoms, const std::vector<long long>& part,
               const std::vector<Release>& releases, int minGroup) {
    const Classes classes = classify(atoms, {releasesOf(releases, 0)});
    std::vector<long long> in(classes.size.size(), 0);
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        if (classes.of[a] >= 0)
            in[static_cast<std::size_t>(classes.of[a])] += part[a];
    }
    return std::all_of(in.begin(), in.end(), [&](long long n) { return n == 0 || n >= minGroup; });
}

AuditResult audit(const std::vector<Atom>& atoms, const std::vector<Release>& history,
                  int populations, int minGroup, int crossedFrom) {
    long long newcomers = 0;
    for (const Atom& atom : atoms) {
        if (atom.wave == 0)
            newcomers += atom.respondents;
    }
    AuditResult result;
    // Fewer newcomers than the minimum would be told apart by the change they make.
    if (newcomers > 0 && newcomers < minGroup) {
        result.waitingFor = static_cast<int>(minGroup - newcomers);
        return result;
    }
    if (newcomers == 0 && history.empty()) {
        result.waitingFor = minGroup;
        return result;
    }
    static const PopulationRelease nothing;
    PerPopulation past;
    for (int p = 0; p < populations; ++p) {
        past.push_back(releasesOf(history, p));
        past.back().push_back(&nothing);
    }
    Partition partition(atoms, past, minGroup);
    if (!partition.holds())
        return {false, minGroup, {}};
    // Every population's own figure first, everyone's before the others: one whose membership
    // alone would split off a class under the minimum (a few respondents who skipped its page)
    // is not published.
    Release& release = result.release;
    release.populations.resize(static_cast<std::size_t>(populations));
    for (int p = 0; p < populations; ++p) {
        release.populations[static_cast<std::size_t>(p)].published =
            partition.add([&](const Atom& atom) { return atom.inPopulation(p); });
    }
    // Then the groups of a single question, of every population together, so that no difference
    // between two populations' figures singles out a few either. Which groups can be shown
    // together depends on the order they are tried in, so several orders are tried and the one
    // that shows the most is kept (the first of equals): the largest groups first, and each order
    // of the questions, a whole breakdown before the next, its largest groups first. Crossed
    // groups come after every single one, the largest first, so that crossing costs the single
    // breakdowns nothing.
    const std::vector<Item> all = candidates(atoms, release, minGroup);
    std::vector<Item> singles, crossed;
    std::vector<int> questions;
    for (const Item& item : all) {
        (item.group.dimension >= crossedFrom ? crossed : singles).push_back(item);
        if (item.group.dimension < crossedFrom &&
            std::find(questions.begin(), questions.end(), item.group.dimension) == questions.end())
            questions.push_back(item.group.dimension);
    }
    std::vector<std::vector<Item>> orders{singles};
    std::sort(questions.begin(), questions.end());
    do {
        std::vector<Item> order;
        for (const int question : questions) {
            for (const Item& item : singles) {
                if (item.group.dimension == question)
                    order.push_back(item);
            }
        }
        orders.push_back(std::move(order));
    } while (questions.size() > 1 && std::next_permutation(questions.begin(), questions.end()));
    std::optional<std::pair<Partition, Release>> best;
    std::size_t bestShown = 0;
    for (const std::vector<Item>& order : orders) {
        Partition tried = partition;
        Release shown = release;
        grow(tried, shown, order);
        std::size_t count = 0;
        for (const PopulationRelease& p : shown.populations)
            count += p.groups.size();
        if (!best || count > bestShown) {
            best.emplace(std::move(tried), std::move(shown));
            bestShown = count;
        }
        if (bestShown == singles.size())
            break;
    }
    partition = std::move(best->first);
    release = std::move(best->second);
    grow(partition, release, crossed);
    // Everyone's release always holds here (the newcomers are at least the minimum, and earlier
    // classes held when they were shown); without it nothing would be counted.
    result.publishes = release.populations[0].published;
    if (!result.publishes)
        result.waitingFor = minGroup;
    return result;
}

} // namespace sondix::results
