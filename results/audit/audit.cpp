#include "sondix/results/audit/audit.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>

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

// The class of an atom in one population: the releases that count it and, in each, which of its
// groups were shown. Empty: no release covers it.
std::vector<int> signature(const Atom& atom,
                           const std::vector<const PopulationRelease*>& releases) {
    std::vector<int> result;
    const int count = static_cast<int>(releases.size());
    for (int j = 1; j <= count; ++j) {
        const PopulationRelease& release = *releases[static_cast<std::size_t>(j - 1)];
        if (!release.published || !counted(atom, j, count))
            continue;
        result.push_back(j);
        for (std::size_t d = 0; d < atom.groups.size(); ++d) {
            const GroupKey group{static_cast<int>(d), atom.groups[d]};
            result.push_back(holds(release, group) ? group.value : -1);
        }
    }
    return result;
}

// Integer arithmetic that throws where it would overflow; the audit then hides more rather than
// decide on a wrong number.
long long mul(long long a, long long b) {
    long long r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        throw std::overflow_error("rational overflow");
    return r;
}
long long add(long long a, long long b) {
    long long r = 0;
    if (__builtin_add_overflow(a, b, &r))
        throw std::overflow_error("rational overflow");
    return r;
}
long long negate(long long a) {
    return mul(a, -1);
}

// What the rank search may spend on one report, in units of elimination work (one entry of a
// vector reduced against one row of a basis). Once it is spent, the report falls back to the
// cheaper choices (see audit()).
struct BudgetSpent {};
class WorkBudget {
public:
    explicit WorkBudget(long long units) : left_(units) {}
    void spend(long long units) {
        left_ -= units;
        if (left_ < 0)
            throw BudgetSpent{};
    }

private:
    long long left_;
};

// An exact rational with a positive denominator, always reduced. Arithmetic that would overflow
// throws, and the audit then hides more rather than decide on a wrong number.
class Rational {
public:
    Rational(long long n = 0, long long d = 1) : n_(n), d_(d) {
        if (d_ < 0) {
            n_ = negate(n_);
            d_ = negate(d_);
        }
        const long long g = std::gcd(n_, d_);
        if (g > 1) {
            n_ /= g;
            d_ /= g;
        }
    }
    bool zero() const { return n_ == 0; }
    long long numerator() const { return n_; }
    long long denominator() const { return d_; }
    Rational operator-(const Rational& o) const {
        return {add(mul(n_, o.d_), negate(mul(o.n_, d_))), mul(d_, o.d_)};
    }
    Rational operator*(const Rational& o) const { return {mul(n_, o.n_), mul(d_, o.d_)}; }
    Rational operator/(const Rational& o) const { return {mul(n_, o.d_), mul(d_, o.n_)}; }

private:
    long long n_;
    long long d_;
};

using Matrix = std::vector<std::vector<Rational>>;

// Brings the rows to reduced row echelon form; returns the pivot column of each row kept.
std::vector<std::size_t> reduce(Matrix& rows, std::size_t columns) {
    std::vector<std::size_t> pivots;
    std::size_t rank = 0;
    for (std::size_t column = 0; column < columns && rank < rows.size(); ++column) {
        std::size_t found = rank;
        while (found < rows.size() && rows[found][column].zero())
            ++found;
        if (found == rows.size())
            continue;
        std::swap(rows[rank], rows[found]);
        const Rational lead = rows[rank][column];
        for (Rational& x : rows[rank])
            x = x / lead;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r == rank || rows[r][column].zero())
                continue;
            const Rational factor = rows[r][column];
            for (std::size_t c = column; c < columns; ++c)
                rows[r][c] = rows[r][c] - factor * rows[rank][c];
        }
        pivots.push_back(column);
        ++rank;
    }
    rows.resize(rank);
    return pivots;
}

// The rank of integer vectors of one width, added one at a time: an echelon basis kept by
// fraction-free elimination, each vector divided by the gcd of its entries so that they stay small.
class IntegerRank {
public:
    // The work of each vector added, and of each copy, is charged to `budget`, when one is given.
    explicit IntegerRank(std::size_t width, WorkBudget* budget = nullptr)
        : width_(width), basis_(width * width), pivots_(width), budget_(budget) {}
    IntegerRank(const IntegerRank& other)
        : width_(other.width_), basis_(other.basis_), pivots_(other.pivots_),
          budget_(other.budget_), rank_(other.rank_) {
        charge(basis_.size());
    }
    IntegerRank(IntegerRank&&) = default;
    IntegerRank& operator=(const IntegerRank&) = delete;
    IntegerRank& operator=(IntegerRank&&) = delete;
    ~IntegerRank() = default;
    std::size_t rank() const { return rank_; }
    void clear() { rank_ = 0; }
    // Adds the vector; returns the rank after it.
    std::size_t add(const long long* vector) {
        if (rank_ == width_)
            return rank_;
        charge(width_ + rank_);
        long long* x = &basis_[rank_ * width_];
        std::copy(vector, vector + width_, x);
        for (std::size_t b = 0; b < rank_; ++b) {
            const long long* row = &basis_[b * width_];
            const std::size_t p = pivots_[b];
            if (x[p] == 0)
                continue;
            charge(width_);
            const long long g = std::gcd(row[p], x[p]);
            const long long keep = row[p] / g;
            const long long drop = x[p] / g;
            // The row is zero before its pivot: the entries there are only scaled.
            for (std::size_t i = 0; i < p && keep != 1; ++i)
                x[i] = mul(x[i], keep);
            for (std::size_t i = p; i < width_; ++i)
                x[i] = sondix::results::add(mul(x[i], keep), negate(mul(drop, row[i])));
        }
        long long g = 0;
        std::size_t pivot = width_;
        for (std::size_t i = 0; i < width_; ++i) {
            g = std::gcd(g, x[i]);
            if (pivot == width_ && x[i] != 0)
                pivot = i;
        }
        if (pivot == width_)
            return rank_; // in the span already
        for (std::size_t i = 0; i < width_; ++i)
            x[i] /= g;
        pivots_[rank_] = pivot;
        return ++rank_;
    }

private:
    void charge(std::size_t units) {
        if (budget_ != nullptr)
            budget_->spend(static_cast<long long>(units));
    }

    std::size_t width_;
    std::vector<long long> basis_; // row r: the r-th vector kept
    std::vector<std::size_t> pivots_;
    WorkBudget* budget_;
    std::size_t rank_ = 0;
};

// The classes of one population's atoms (respondents in exactly the same published groups, never
// told apart) and the figures over them.
struct Classes {
    std::vector<long long> size;
    std::vector<std::vector<std::size_t>> atoms;
    std::vector<std::size_t> smallAtoms; // those of classes under the minimum
    std::set<std::vector<char>> figures; // each distinct figure: which classes it counts
};

Classes classify(const std::vector<Atom>& atoms, int population,
                 const std::vector<const PopulationRelease*>& releases, int minGroup) {
    Classes result;
    std::vector<long long>& classSize = result.size;
    std::vector<std::vector<std::size_t>>& classAtoms = result.atoms;
    std::map<std::vector<int>, std::size_t> classIndex;
    std::vector<std::vector<int>> classSignature;
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        if (atoms[a].respondents == 0 || !atoms[a].inPopulation(population))
            continue;
        std::vector<int> sig = signature(atoms[a], releases);
        if (sig.empty())
            continue; // in no figure
        auto [it, fresh] = classIndex.emplace(sig, classSignature.size());
        if (fresh) {
            classSignature.push_back(sig);
            classSize.push_back(0);
            classAtoms.emplace_back();
        }
        classSize[it->second] += atoms[a].respondents;
        classAtoms[it->second].push_back(a);
    }
    const std::size_t classes = classSize.size();
    for (std::size_t c = 0; c < classes; ++c) {
        if (classSize[c] < minGroup)
            result.smallAtoms.insert(result.smallAtoms.end(), classAtoms[c].begin(),
                                     classAtoms[c].end());
    }
    if (result.smallAtoms.empty())
        return result; // nothing smaller than the minimum to work out: no figure needed

    // One row per figure: release j's everyone, and each group it showed.
    const std::size_t dimensions = atoms.empty() ? 0 : atoms.front().groups.size();
    std::set<std::vector<char>>& distinct = result.figures;
    for (int j = 1; j <= static_cast<int>(releases.size()); ++j) {
        const PopulationRelease& release = *releases[static_cast<std::size_t>(j - 1)];
        if (!release.published)
            continue;
        auto row = [&](const GroupKey* group) {
            std::vector<char> covers(classes, 0);
            for (std::size_t c = 0; c < classes; ++c) {
                const std::vector<int>& sig = classSignature[c];
                for (std::size_t at = 0; at < sig.size(); at += 1 + dimensions) {
                    if (sig[at] != j)
                        continue;
                    const bool inGroup =
                        group == nullptr ||
                        sig[at + 1 + static_cast<std::size_t>(group->dimension)] == group->value;
                    covers[c] = inGroup ? 1 : 0;
                }
            }
            distinct.insert(covers);
        };
        row(nullptr);
        for (const GroupKey& group : release.groups)
            row(&group);
    }
    return result;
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

// The groups of `minGroup` respondents or more, sorted (as the map keeps them).
std::vector<GroupKey> groupsOfAtLeast(const std::map<GroupKey, long long>& sizes, int minGroup) {
    std::vector<GroupKey> groups;
    for (const auto& [group, size] : sizes) {
        if (size >= minGroup)
            groups.push_back(group);
    }
    return groups;
}

// The shown group whose hiding can merge one of the small atoms' classes with another, the least
// by `order`: a group a small atom belongs to, or, where it belongs to no shown group of a
// question, any shown group of that question. end() when no shown group splits them.
template <typename Order>
std::vector<GroupKey>::iterator groupToHide(std::vector<GroupKey>& shown,
                                            const std::vector<std::size_t>& small,
                                            const std::vector<Atom>& atoms, const Order& order) {
    auto hidden = shown.end();
    const auto consider = [&](std::vector<GroupKey>::iterator it) {
        if (hidden == shown.end() || order(*it) < order(*hidden))
            hidden = it;
    };
    for (const std::size_t a : small) {
        for (std::size_t d = 0; d < atoms[a].groups.size(); ++d) {
            const GroupKey group{static_cast<int>(d), atoms[a].groups[d]};
            const auto it = std::lower_bound(shown.begin(), shown.end(), group);
            if (it != shown.end() && *it == group) {
                consider(it);
                continue;
            }
            for (auto other = shown.begin(); other != shown.end(); ++other) {
                if (other->dimension == group.dimension)
                    consider(other);
            }
        }
    }
    return hidden;
}

namespace byCombinations {

// The most candidate sets the search looks at before it gives up and hides more.
constexpr long long kSearchLimit = 20000;

// The atoms of the population involved in some combination of the releases' figures that
// concerns fewer than `minGroup` respondents (a set's sum, or a difference of small sets); empty
// when every nonzero combination involves at least `minGroup`.
//
// Respondents in exactly the same published groups (a class) are never told apart, so every
// combination is constant on classes. When every class holds at least `minGroup`, nothing smaller
// can be worked out. Otherwise the figures are brought to reduced row echelon form over the
// classes: a combination is fixed by its coefficients on the pivot classes, so the search runs
// over sets of small pivot classes, and for each asks whether some combination of their rows
// vanishes on every other class but a few small ones.
std::vector<std::size_t> exposed(const std::vector<Atom>& atoms, int population,
                                 const std::vector<const PopulationRelease*>& releases,
                                 int minGroup, bool* undecided = nullptr) {
    const Classes grouped = classify(atoms, population, releases, minGroup);
    if (grouped.smallAtoms.empty())
        return {};
    const std::vector<long long>& classSize = grouped.size;
    const std::vector<std::vector<std::size_t>>& classAtoms = grouped.atoms;
    const std::size_t classes = classSize.size();
    const std::set<std::vector<char>>& distinct = grouped.figures;

    try {
        Matrix rows;
        for (const std::vector<char>& covers : distinct) {
            std::vector<Rational> r(classes);
            for (std::size_t c = 0; c < classes; ++c)
                r[c] = Rational(covers[c]);
            rows.push_back(std::move(r));
        }
        const std::vector<std::size_t> pivots = reduce(rows, classes);
        // The same rows scaled to integers (a row times the least common multiple of its
        // denominators spans the same combinations), for the search's many rank tests.
        std::vector<std::vector<long long>> integerRows;
        integerRows.reserve(rows.size());
        for (const std::vector<Rational>& row : rows) {
            long long scale = 1;
            for (const Rational& x : row)
                scale = mul(scale / std::gcd(scale, x.denominator()), x.denominator());
            std::vector<long long> scaled;
            scaled.reserve(row.size());
            for (const Rational& x : row)
                scaled.push_back(mul(x.numerator(), scale / x.denominator()));
            integerRows.push_back(std::move(scaled));
        }
        std::vector<char> isPivot(classes, 0);
        for (std::size_t p : pivots)
            isPivot[p] = 1;
        std::vector<std::size_t> smallPivots; // row indexes
        for (std::size_t k = 0; k < pivots.size(); ++k) {
            if (classSize[pivots[k]] < minGroup)
                smallPivots.push_back(k);
        }

        long long tried = 0;
        std::vector<std::size_t> chosen; // rows
        std::vector<std::size_t> found;  // classes of the combination found
        // Whether some nonzero combination of the chosen rows vanishes on every free class but
        // small ones of fewer than `budget` respondents in all.
        auto vanishes = [&](long long budget) {
            std::vector<std::size_t> nonzero, smallNonzero;
            for (std::size_t c = 0; c < classes; ++c) {
                if (isPivot[c])
                    continue;
                bool any = false;
                for (std::size_t k : chosen)
                    any = any || !rows[k][c].zero();
                if (!any)
                    continue;
                nonzero.push_back(c);
                if (classSize[c] < budget)
                    smallNonzero.push_back(c);
            }
            // Free classes left out of the kernel condition (they may stay in the combination).
            std::vector<char> spared(classes, 0);
            bool result = false;
            const std::size_t width = chosen.size();
            // Each nonzero class's entries in the chosen rows, as integers.
            std::vector<long long> entries;
            entries.reserve(nonzero.size() * width);
            for (std::size_t c : nonzero) {
                for (std::size_t k : chosen)
                    entries.push_back(integerRows[k][c]);
            }
            IntegerRank rank(width);
            // The columns of the chosen rows on the classes not spared: their rank below the
            // count of rows chosen means a nonzero combination vanishing on all of them.
            auto rankDrops = [&]() {
                rank.clear();
                for (std::size_t i = 0; i < nonzero.size(); ++i) {
                    if (!spared[nonzero[i]] && rank.add(&entries[i * width]) == width)
                        return false;
                }
                return true;
            };
            auto spare = [&](auto& self, std::size_t from, long long left) -> void {
                if (result || ++tried > kSearchLimit)
                    return;
                if (rankDrops()) {
                    result = true;
                    for (std::size_t c : nonzero) {
                        if (spared[c])
                            found.push_back(c);
                    }
                    return;
                }
                for (std::size_t i = from; i < smallNonzero.size() && !result; ++i) {
                    const std::size_t c = smallNonzero[i];
                    if (classSize[c] >= left)
                        continue;
                    spared[c] = 1;
                    self(self, i + 1, left - classSize[c]);
                    spared[c] = 0;
                }
            };
            spare(spare, 0, budget);
            return result;
        };
        auto choose = [&](auto& self, std::size_t from, long long size) -> bool {
            for (std::size_t i = from; i < smallPivots.size(); ++i) {
                const std::size_t k = smallPivots[i];
                const long long next = size + classSize[pivots[k]];
                if (next >= minGroup)
                    continue;
                chosen.push_back(k);
                if (vanishes(minGroup - next) || self(self, i + 1, next)) {
                    return true;
                }
                chosen.pop_back();
                if (tried > kSearchLimit)
                    throw std::overflow_error("search limit");
            }
            return false;
        };
        if (!choose(choose, 0, 0))
            return {};
        std::vector<std::size_t> result;
        for (std::size_t k : chosen)
            found.push_back(pivots[k]);
        for (std::size_t c : found)
            result.insert(result.end(), classAtoms[c].begin(), classAtoms[c].end());
        return result;
    } catch (const std::overflow_error&) {
        if (undecided != nullptr)
            *undecided = true;
        return grouped.smallAtoms; // undecided: every small class counts as exposed
    }
}

// The new release of one population: its groups of at least `minGroup` respondents, less the
// smallest group holding a small class (a crossed group before any other), one at a time, until
// every class holds.
PopulationRelease choose(const std::vector<Atom>& atoms, const std::vector<Release>& history,
                         int population, int minGroup, int crossedFrom) {
    std::map<GroupKey, long long> sizes = groupSizes(atoms, population);
    PopulationRelease release{true, groupsOfAtLeast(sizes, minGroup)};
    std::vector<const PopulationRelease*> releases = releasesOf(history, population);
    releases.push_back(&release);
    for (;;) {
        bool undecided = false;
        const std::vector<std::size_t> small =
            exposed(atoms, population, releases, minGroup, &undecided);
        if (small.empty())
            return release;
        if (release.groups.empty())
            return PopulationRelease{}; // everyone alone would single out a few: nothing new
        // Hide the smallest shown group whose hiding can merge a small class with another: one
        // the class belongs to, or, where it belongs to no shown group of a question, any shown
        // group of that question (a crossed group before any other; the first of equals). Where
        // the search gave up, every crossed group goes at once: each step would be another
        // search, and crossed groups are the first to go anyway.
        if (undecided && std::erase_if(release.groups, [&](const GroupKey& group) {
                             return group.dimension >= crossedFrom;
                         }) > 0)
            continue;
        const auto hidden = groupToHide(release.groups, small, atoms, [&](const GroupKey& group) {
            return std::make_tuple(group.dimension < crossedFrom, sizes[group], group);
        });
        if (hidden == release.groups.end())
            return PopulationRelease{}; // small classes that no group of this release splits
        release.groups.erase(hidden);
    }
}

} // namespace byCombinations

namespace byRank {

// The most steps the search takes before it gives up and hides more.
constexpr long long kSearchLimit = 20000;

// The atoms of the population involved in some combination of the releases' figures that
// concerns fewer than `minGroup` respondents (a set's sum, or a difference of small sets); empty
// when every nonzero combination involves at least `minGroup`.
//
// Respondents in exactly the same published groups (a class) are never told apart, so every
// combination is constant on classes: a vector over the classes in the span of the figures' rows.
// Some nonzero one vanishes outside a set S of classes exactly when the figures' columns outside
// S have a lower rank than all of them. So the search looks for a set S of fewer than `minGroup`
// respondents whose removal lowers the rank. While the columns outside S keep the full rank, any
// basis of them must lose a column to every larger S that succeeds (otherwise the basis stays and
// with it the rank): the search tries each column of such a basis in turn, those tried before it
// left out for good, and takes its basis from the columns left out first (classes of `minGroup`
// or more are left out from the start), so that it branches only where S may grow. Each step adds
// a respondent at least, so the search is fewer than `minGroup` steps deep and misses no set.
std::vector<std::size_t> exposed(const std::vector<Atom>& atoms, int population,
                                 const std::vector<const PopulationRelease*>& releases,
                                 int minGroup, WorkBudget* budget, bool* undecided = nullptr) {
    const Classes grouped = classify(atoms, population, releases, minGroup);
    if (grouped.smallAtoms.empty())
        return {};
    const std::vector<long long>& classSize = grouped.size;
    const std::vector<std::vector<std::size_t>>& classAtoms = grouped.atoms;
    const std::size_t classes = classSize.size();
    const std::set<std::vector<char>>& distinct = grouped.figures;
    // Each class's column: which figures count it.
    const std::size_t width = distinct.size();
    std::vector<long long> columns(classes * width);
    std::size_t figure = 0;
    for (const std::vector<char>& covers : distinct) {
        for (std::size_t c = 0; c < classes; ++c)
            columns[c * width + figure] = covers[c] != 0 ? 1 : 0;
        ++figure;
    }

    enum Place : char { kFree, kInSet, kLeftOut };
    std::vector<char> place(classes, kFree);
    for (std::size_t c = 0; c < classes; ++c) {
        if (classSize[c] >= minGroup)
            place[c] = kLeftOut;
    }
    try {
        const auto column = [&](std::size_t c) { return &columns[c * width]; };
        // The columns left out from the start (classes of `minGroup` or more); the rank of all.
        IntegerRank largeOnes(width, budget);
        for (std::size_t c = 0; c < classes; ++c) {
            if (place[c] == kLeftOut)
                largeOnes.add(column(c));
        }
        IntegerRank every = largeOnes;
        for (std::size_t c = 0; c < classes; ++c)
            every.add(column(c));
        const std::size_t full = every.rank();
        long long steps = 0;
        // Bases are taken from the largest classes first: the search then branches on columns
        // that use up more of what is left, and its branches end sooner.
        std::vector<std::size_t> order(classes);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return classSize[a] > classSize[b]; });
        // Whether the set can lower the rank with fewer than `left` more respondents: it must take
        // a column of every basis of the columns outside it that holds free ones, so one of each
        // of several bases with no free column in common. Starts from `basis` and takes more, of
        // free columns not yet taken.
        auto withinReach = [&](const IntegerRank& outside, std::vector<std::size_t> basis,
                               long long left) {
            std::vector<char> taken(classes, 0);
            long long bound = 0;
            while (!basis.empty()) {
                long long least = std::numeric_limits<long long>::max();
                for (std::size_t c : basis) {
                    taken[c] = 1;
                    least = std::min(least, classSize[c]);
                }
                bound += least;
                if (bound >= left)
                    return false;
                IntegerRank rank = outside;
                basis.clear();
                for (std::size_t k = 0; k < classes && rank.rank() < full; ++k) {
                    const std::size_t c = order[k];
                    const std::size_t before = rank.rank();
                    if (place[c] == kFree && taken[c] == 0 && rank.add(column(c)) > before)
                        basis.push_back(c);
                }
                if (rank.rank() < full)
                    break;
            }
            return true;
        };
        // `outside` holds the columns left out; the search adds the free ones to it, noting those
        // that raise its rank (a basis of the columns outside the set, taken from the left out
        // first), and returns whether the set's removal lowered the rank.
        auto search = [&](auto& self, IntegerRank outside, long long left) -> bool {
            if (++steps > kSearchLimit)
                throw std::overflow_error("search limit");
            if (outside.rank() == full)
                return false; // the columns left out keep the rank whatever the set takes
            IntegerRank rank = outside;
            std::vector<std::size_t> basis;
            for (std::size_t k = 0; k < classes && rank.rank() < full; ++k) {
                const std::size_t c = order[k];
                const std::size_t before = rank.rank();
                if (place[c] == kFree && rank.add(column(c)) > before)
                    basis.push_back(c);
            }
            if (rank.rank() < full)
                return true;
            if (!withinReach(outside, basis, left))
                return false;
            std::vector<std::size_t> tried;
            for (std::size_t c : basis) {
                if (classSize[c] < left) {
                    place[c] = kInSet;
                    if (self(self, outside, left - classSize[c]))
                        return true;
                }
                place[c] = kLeftOut;
                outside.add(column(c));
                tried.push_back(c);
            }
            for (std::size_t c : tried)
                place[c] = kFree;
            return false;
        };
        if (!search(search, largeOnes, minGroup))
            return {};
        // The set found, made minimal: the support of one combination.
        std::vector<std::size_t> result;
        for (std::size_t c = 0; c < classes; ++c) {
            if (place[c] != kInSet)
                continue;
            place[c] = kFree;
            IntegerRank outside(width, budget);
            for (std::size_t o = 0; o < classes && outside.rank() < full; ++o) {
                if (place[o] != kInSet)
                    outside.add(column(o));
            }
            if (outside.rank() == full)
                place[c] = kInSet;
        }
        for (std::size_t c = 0; c < classes; ++c) {
            if (place[c] == kInSet)
                result.insert(result.end(), classAtoms[c].begin(), classAtoms[c].end());
        }
        return result;
    } catch (const std::overflow_error&) {
        if (undecided != nullptr)
            *undecided = true;
        return grouped.smallAtoms; // undecided: every small class counts as exposed
    }
}

// The new release of one population: every group of at least `minGroup` respondents where the
// check allows it. Otherwise the groups of a single question first: every one of at least
// `minGroup`, less the smallest group holding a small class, one at a time, until every class
// holds; then each group hidden so, the largest first, shown again where the check allows it.
// Crossed groups come last, each added, the largest first, only where the check allows it, so
// that crossing costs the single breakdowns nothing.
// The groups offered are, where given, those (sorted) instead of every group of `minGroup` or more.
PopulationRelease choose(const std::vector<Atom>& atoms, const std::vector<Release>& history,
                         int population, int minGroup, int crossedFrom, WorkBudget* budget,
                         const std::vector<GroupKey>* offered = nullptr) {
    std::map<GroupKey, long long> sizes = groupSizes(atoms, population);
    PopulationRelease release{true, {}};
    if (offered != nullptr) {
        release.groups = *offered;
    } else {
        release.groups = groupsOfAtLeast(sizes, minGroup);
    }
    const std::vector<GroupKey> candidates = release.groups;
    std::vector<const PopulationRelease*> releases = releasesOf(history, population);
    releases.push_back(&release);
    bool undecided = false;
    if (exposed(atoms, population, releases, minGroup, budget, &undecided).empty() && !undecided)
        return release; // every group can be shown
    std::erase_if(release.groups,
                  [&](const GroupKey& group) { return group.dimension >= crossedFrom; });
    for (;;) {
        const std::vector<std::size_t> small =
            exposed(atoms, population, releases, minGroup, budget);
        if (small.empty())
            break;
        if (release.groups.empty())
            return PopulationRelease{}; // everyone alone would single out a few: nothing new
        // Hide the smallest shown group whose hiding can merge a small class with another: one
        // the class belongs to, or, where it belongs to no shown group of a question, any shown
        // group of that question (the first of equals).
        const auto hidden = groupToHide(release.groups, small, atoms, [&](const GroupKey& group) {
            return std::make_tuple(sizes[group], group);
        });
        if (hidden == release.groups.end())
            return PopulationRelease{}; // small classes that no group of this release splits
        release.groups.erase(hidden);
    }
    // Hiding one group at a time may hide one that a later step made safe: each group not shown
    // is tried again, single ones before crossed ones, the largest first, and kept where the
    // check (which hides on a search it gives up) finds nothing.
    std::vector<GroupKey> tries;
    for (const GroupKey& group : candidates) {
        if (!std::binary_search(release.groups.begin(), release.groups.end(), group))
            tries.push_back(group);
    }
    std::stable_sort(tries.begin(), tries.end(), [&](const GroupKey& a, const GroupKey& b) {
        return std::make_tuple(a.dimension >= crossedFrom, -sizes[a]) <
               std::make_tuple(b.dimension >= crossedFrom, -sizes[b]);
    });
    for (const GroupKey& group : tries) {
        const auto at = release.groups.insert(
            std::upper_bound(release.groups.begin(), release.groups.end(), group), group);
        undecided = false;
        if (!exposed(atoms, population, releases, minGroup, budget, &undecided).empty() ||
            undecided)
            release.groups.erase(at);
    }
    return release;
}

} // namespace byRank

namespace sinceLast {

// The new release of a population published before, chosen from the groups its last publication
// showed by a check of the respondents counted since then alone; nullopt for a population never
// published.
//
// Let j be the last publication that showed the population. A group's new figure is its figure
// in j plus the sum over its members counted since j (fresh), and no earlier figure of the
// population counts a fresh respondent (those after j did not show it). Every combination of the
// figures, old and new, is then one of the earlier figures (which the audit of their time
// allowed, with the same minimum: the ledger refuses another) plus one of the new figures'
// fresh parts, over disjoint respondents: it involves fewer than `minGroup` respondents only
// where one of the two does. (The sources hold every respondent an earlier figure counted: the
// report is refused otherwise.) So checking the fresh parts alone, a problem of the newcomers'
// size, decides exactly which of j's groups may be shown again. Groups j did not show are then
// tried with the whole check while `budget` lasts. Where it runs out during the fresh check,
// only the population's count is new, a sum over `minGroup` fresh respondents or more.
std::optional<PopulationRelease> choose(const std::vector<Atom>& atoms,
                                        const std::vector<Release>& history, int population,
                                        int minGroup, int crossedFrom, WorkBudget* budget) {
    int last = 0;
    for (int j = 1; j <= static_cast<int>(history.size()); ++j) {
        const std::vector<PopulationRelease>& populations =
            history[static_cast<std::size_t>(j - 1)].populations;
        if (static_cast<int>(populations.size()) <= population)
            throw std::invalid_argument("a publication without every population");
        if (populations[static_cast<std::size_t>(population)].published)
            last = j;
    }
    if (last == 0)
        return std::nullopt;
    const PopulationRelease& before = history[static_cast<std::size_t>(last - 1)]
                                          .populations[static_cast<std::size_t>(population)];
    // The fresh respondents, as the newcomers of a first publication.
    std::vector<Atom> fresh;
    long long freshCount = 0;
    std::map<GroupKey, long long> freshSizes;
    for (const Atom& atom : atoms) {
        if (atom.respondents == 0 || !atom.inPopulation(population) ||
            (atom.wave != 0 && atom.wave <= last))
            continue;
        fresh.push_back(atom);
        fresh.back().wave = 0;
        freshCount += atom.respondents;
        for (std::size_t d = 0; d < atom.groups.size(); ++d)
            freshSizes[GroupKey{static_cast<int>(d), atom.groups[d]}] += atom.respondents;
    }
    if (freshCount == 0)
        return before; // every figure as it was
    if (freshCount < minGroup)
        return PopulationRelease{}; // the count alone would give the few fresh ones away
    // A group with fewer than `minGroup` fresh members gives them away by its change alone.
    std::vector<GroupKey> offered;
    for (const GroupKey& group : before.groups) {
        const auto size = freshSizes.find(group);
        if (size == freshSizes.end() || size->second >= minGroup)
            offered.push_back(group);
    }
    PopulationRelease release{true, {}};
    try {
        release = byRank::choose(fresh, {}, population, minGroup, crossedFrom, budget, &offered);
    } catch (const BudgetSpent&) {
        return release;
    }
    if (!release.published)
        return release;
    // Groups j did not show are tried with the whole check, single ones before crossed ones, the
    // largest first, while the budget lasts.
    std::map<GroupKey, long long> sizes = groupSizes(atoms, population);
    std::vector<GroupKey> tries;
    for (const auto& [group, size] : sizes) {
        if (size >= minGroup &&
            !std::binary_search(before.groups.begin(), before.groups.end(), group))
            tries.push_back(group);
    }
    std::stable_sort(tries.begin(), tries.end(), [&](const GroupKey& a, const GroupKey& b) {
        return std::make_tuple(a.dimension >= crossedFrom, -sizes[a]) <
               std::make_tuple(b.dimension >= crossedFrom, -sizes[b]);
    });
    std::vector<const PopulationRelease*> releases = releasesOf(history, population);
    releases.push_back(&release);
    for (const GroupKey& group : tries) {
        const auto at = release.groups.insert(
            std::upper_bound(release.groups.begin(), release.groups.end(), group), group);
        bool shown = false;
        try {
            bool undecided = false;
            shown = byRank::exposed(atoms, population, releases, minGroup, budget, &undecided)
                        .empty() &&
                    !undecided;
        } catch (const BudgetSpent&) {
            release.groups.erase(at);
            break; // the group tried, and those after it, stay hidden
        }
        if (!shown)
            release.groups.erase(at);
    }
    return release;
}

} // namespace sinceLast

// One release per population, each chosen by `choose` (a population of the same respondents with
// the same history as one chosen before gets the same choice, made once).
template <typename Choose>
Release chooseEach(const std::vector<Atom>& atoms, const std::vector<Release>& history,
                   int populations, const Choose& choose) {
    Release release;
    release.populations.reserve(static_cast<std::size_t>(populations));
    std::vector<std::pair<std::vector<char>, int>> decided;
    for (int p = 0; p < populations; ++p) {
        std::vector<char> members;
        members.reserve(atoms.size());
        for (const Atom& atom : atoms)
            members.push_back(atom.inPopulation(p) ? 1 : 0);
        const std::vector<const PopulationRelease*> past = releasesOf(history, p);
        int same = -1;
        for (const auto& [earlierMembers, earlier] : decided) {
            if (earlierMembers != members)
                continue;
            const std::vector<const PopulationRelease*> earlierPast = releasesOf(history, earlier);
            bool equal = true;
            for (std::size_t j = 0; j < past.size(); ++j)
                equal = equal && *past[j] == *earlierPast[j];
            if (equal) {
                same = earlier;
                break;
            }
        }
        if (same >= 0) {
            release.populations.push_back(release.populations[static_cast<std::size_t>(same)]);
        } else {
            release.populations.push_back(choose(p));
            decided.emplace_back(std::move(members), p);
        }
    }
    return release;
}

} // namespace

bool nothingExposed(const std::vector<Atom>& atoms, const std::vector<Release>& releases,
                    int populations, int minGroup) {
    for (int p = 0; p < populations; ++p) {
        if (!byRank::exposed(atoms, p, releasesOf(releases, p), minGroup, nullptr).empty())
            return false;
    }
    return true;
}

AuditResult audit(const std::vector<Atom>& atoms, const std::vector<Release>& history,
                  int populations, int minGroup, int crossedFrom, long long budget) {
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
    // The rank search keeps the most groups, but on fragmented data with a history its cost can
    // grow to minutes. Where it runs out of the budget, each population published before is
    // chosen from its last publication's groups by a check of its respondents since then (a
    // problem of the newcomers' size, exact for those groups), then the others tried with the
    // whole check while a budget of the same size lasts; a population never published before, by
    // the search over candidate combinations. All are sound (whatever they show, over every
    // publication, singles out nobody), and the choice depends on counted work only, never on
    // the time taken: the same on any machine.
    try {
        WorkBudget work(budget);
        result.release = chooseEach(atoms, history, populations, [&](int p) {
            return byRank::choose(atoms, history, p, minGroup, crossedFrom, &work);
        });
    } catch (const BudgetSpent&) {
        result.fellBack = true;
        WorkBudget work(kAuditBudget);
        result.release = chooseEach(atoms, history, populations, [&](int p) {
            if (std::optional<PopulationRelease> since =
                    sinceLast::choose(atoms, history, p, minGroup, crossedFrom, &work))
                return *std::move(since);
            return byCombinations::choose(atoms, history, p, minGroup, crossedFrom);
        });
    }
    // Everyone's release always holds here (the newcomers are at least the minimum, and earlier
    // classes held when they were shown); without it nothing would be counted.
    result.publishes = result.release.populations[0].published;
    if (!result.publishes)
        result.waitingFor = minGroup;
    return result;
}

} // namespace sondix::results
