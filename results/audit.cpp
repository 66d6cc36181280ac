#include "sondix/results/audit.h"

#include <algorithm>
#include <map>
#include <numeric>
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
    explicit IntegerRank(std::size_t width)
        : width_(width), basis_(width * width), pivots_(width) {}
    void clear() { rank_ = 0; }
    // Adds the vector; returns the rank after it.
    std::size_t add(const long long* vector) {
        if (rank_ == width_)
            return rank_;
        long long* x = &basis_[rank_ * width_];
        std::copy(vector, vector + width_, x);
        for (std::size_t b = 0; b < rank_; ++b) {
            const long long* row = &basis_[b * width_];
            const std::size_t p = pivots_[b];
            if (x[p] == 0)
                continue;
            const long long g = std::gcd(row[p], x[p]);
            const long long keep = row[p] / g;
            const long long drop = x[p] / g;
            for (std::size_t i = 0; i < width_; ++i)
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
    std::size_t width_;
    std::vector<long long> basis_; // row r: the r-th vector kept
    std::vector<std::size_t> pivots_;
    std::size_t rank_ = 0;
};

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
    std::map<std::vector<int>, std::size_t> classIndex;
    std::vector<std::vector<int>> classSignature;
    std::vector<long long> classSize;
    std::vector<std::vector<std::size_t>> classAtoms;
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
    std::vector<std::size_t> allSmall;
    for (std::size_t c = 0; c < classes; ++c) {
        if (classSize[c] < minGroup)
            allSmall.insert(allSmall.end(), classAtoms[c].begin(), classAtoms[c].end());
    }
    if (allSmall.empty())
        return {};

    // One row per figure: release j's everyone, and each group it showed.
    const std::size_t dimensions = atoms.empty() ? 0 : atoms.front().groups.size();
    std::set<std::vector<char>> distinct;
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
        return allSmall; // undecided: every small class counts as exposed
    }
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

// The new release of one population: its groups of at least `minGroup` respondents, less the
// smallest group holding a small class (a crossed group before any other), one at a time, until
// every class holds.
PopulationRelease choose(const std::vector<Atom>& atoms, const std::vector<Release>& history,
                         int population, int minGroup, int crossedFrom) {
    std::map<GroupKey, long long> sizes;
    for (const Atom& atom : atoms) {
        if (!atom.inPopulation(population))
            continue;
        for (std::size_t d = 0; d < atom.groups.size(); ++d)
            sizes[GroupKey{static_cast<int>(d), atom.groups[d]}] += atom.respondents;
    }
    PopulationRelease release{true, {}};
    for (const auto& [group, size] : sizes) {
        if (size >= minGroup)
            release.groups.push_back(group); // std::map keeps them sorted
    }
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
        auto hidden = release.groups.end();
        auto order = [&](const GroupKey& group) {
            return std::make_tuple(group.dimension < crossedFrom, sizes[group], group);
        };
        auto consider = [&](std::vector<GroupKey>::iterator it) {
            if (hidden == release.groups.end() || order(*it) < order(*hidden))
                hidden = it;
        };
        for (std::size_t a : small) {
            for (std::size_t d = 0; d < atoms[a].groups.size(); ++d) {
                const GroupKey group{static_cast<int>(d), atoms[a].groups[d]};
                const auto it =
                    std::lower_bound(release.groups.begin(), release.groups.end(), group);
                if (it != release.groups.end() && *it == group) {
                    consider(it);
                    continue;
                }
                for (auto other = release.groups.begin(); other != release.groups.end(); ++other) {
                    if (other->dimension == group.dimension)
                        consider(other);
                }
            }
        }
        if (hidden == release.groups.end())
            return PopulationRelease{}; // small classes that no group of this release splits
        release.groups.erase(hidden);
    }
}

} // namespace

bool nothingExposed(const std::vector<Atom>& atoms, const std::vector<Release>& releases,
                    int populations, int minGroup) {
    for (int p = 0; p < populations; ++p) {
        if (!exposed(atoms, p, releasesOf(releases, p), minGroup).empty())
            return false;
    }
    return true;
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
    result.release.populations.reserve(static_cast<std::size_t>(populations));
    // Populations of the same respondents with the same history (every topic but a skipped
    // one) get the same choice: made once.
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
            result.release.populations.push_back(
                result.release.populations[static_cast<std::size_t>(same)]);
        } else {
            result.release.populations.push_back(choose(atoms, history, p, minGroup, crossedFrom));
            decided.emplace_back(std::move(members), p);
        }
    }
    // Everyone's release always holds here (the newcomers are at least the minimum, and earlier
    // classes held when they were shown); without it nothing would be counted.
    result.publishes = result.release.populations[0].published;
    if (!result.publishes)
        result.waitingFor = minGroup;
    return result;
}

} // namespace sondix::results
