/*
 * Works out, from sums published over groups of people, which sets of fewer than minGroup people
 * have their own sum given away. attack merges people with equal profiles into atoms, turns the
 * figures into linear equations over the atoms' totals, reduces these in exact fractions and tests
 * unions of small classes against the reduced rows. pinWithBounds works by enumeration instead: it
 * lists every assignment of secrets from 0 to bound, groups those that give equal figures and
 * looks in each group for a set whose sum does not vary. The two functions share no state.
 */
#include "attacker.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <stdexcept>
#include <tuple>

namespace sondix::test {

namespace {

// The builtins return true when the exact result does not fit, so an overflow ends the whole
// computation with an exception instead of feeding a wrapped number into the elimination.
long long checked(long long a, long long b, bool multiply) {
    long long result = 0;
    if (multiply ? __builtin_mul_overflow(a, b, &result) : __builtin_add_overflow(a, b, &result))
        throw std::overflow_error("the attacker's fractions overflowed");
    return result;
}

// An exact rational with a positive denominator, always reduced.
class Fraction {
public:
    // The sign moves to the numerator and the gcd is divided out, so 2/-4 is stored as -1/2. Zero
    // becomes 0/1 whatever its denominator, because gcd(0, d) is d. Comparing fractions member by
    // member relies on this single form. The denominator passed in must not be zero.
    Fraction(long long n = 0, long long d = 1) : n_(n), d_(d) {
        if (d_ < 0) {
            n_ = -n_;
            d_ = -d_;
        }
        const long long g = std::gcd(n_, d_);
        if (g > 1) {
            n_ /= g;
            d_ /= g;
        }
    }
    bool zero() const { return n_ == 0; }
    Fraction operator-(const Fraction& o) const {
        // Cross-multiplies without looking for a common denominator: 1/2 - 1/3 gives (3 - 2)/6.
        // The products are checked before reduction, so this can throw even where the reduced
        // result would fit.
        return {checked(checked(n_, o.d_, true), -checked(o.n_, d_, true), false),
                checked(d_, o.d_, true)};
    }
    Fraction operator+(const Fraction& o) const {
        return {checked(checked(n_, o.d_, true), checked(o.n_, d_, true), false),
                checked(d_, o.d_, true)};
    }
    Fraction operator*(const Fraction& o) const {
        return {checked(n_, o.n_, true), checked(d_, o.d_, true)};
    }
    Fraction operator/(const Fraction& o) const {
        // The divisor must not be zero. A negative one makes the new denominator negative, which
        // the constructor turns round.
        return {checked(n_, o.d_, true), checked(d_, o.n_, true)};
    }
    bool operator==(const Fraction& o) const { return n_ == o.n_ && d_ == o.d_; }
    long long numerator() const { return n_; }
    long long denominator() const { return d_; }

private:
    long long n_;
    long long d_;
};

using Row = std::vector<Fraction>; // one coefficient per atom, then the figure's value

} // namespace

std::vector<Leak> attack(const std::vector<Person>& people, const std::vector<Figure>& figures,
                         int minGroup) {
    // The atoms the reader can tell apart.
    std::map<std::tuple<std::vector<int>, unsigned, int, int, int>, std::size_t> index;
    // Parallel vectors indexed by atom: index maps a profile to its position in them. The pointers
    // refer to elements of people, which is not changed during the call.
    std::vector<const Person*> representative;
    std::vector<long long> size, truth;
    for (const Person& person : people) {
        const auto key = std::make_tuple(person.groups, person.topics, person.arrival, person.since,
                                         person.survey);
        // The current count is the new atom's position if the profile is new; otherwise emplace
        // changes nothing and it points to the atom already there.
        auto [it, fresh] = index.emplace(key, representative.size());
        if (fresh) {
            representative.push_back(&person);
            size.push_back(0);
            truth.push_back(0);
        }
        ++size[it->second];
        truth[it->second] += person.secret;
    }
    const std::size_t atoms = representative.size();

    // One row per distinct figure.
    std::map<std::vector<char>, long long> distinct;
    for (const Figure& figure : figures) {
        std::vector<char> covers(atoms, 0);
        bool any = false;
        for (std::size_t a = 0; a < atoms; ++a) {
            const Person& p = *representative[a];
            // Population 1 + t tests bit t, so 3 looks at bit 2. Shifting binds tighter than the
            // &.
            const bool inPopulation =
                figure.population == 0 || (p.topics >> (figure.population - 1) & 1U) != 0;
            // With no groups listed all_of is true, which makes the figure count everyone.
            const bool inGroup =
                std::all_of(figure.groups.begin(), figure.groups.end(), [&](const auto& group) {
                    return p.groups[static_cast<std::size_t>(group.dimension)] == group.value;
                });
            covers[a] = p.survey == figure.survey && inPopulation && inGroup && p.since > 0 &&
                        p.since <= figure.upTo;
            any = any || covers[a];
        }
        // A figure that covers no atom would only add a row of zeros. For figures with the same
        // cover, emplace keeps the first value met.
        if (any)
            distinct.emplace(covers, figure.value);
    }
    std::vector<Row> rows;
    for (const auto& [covers, value] : distinct) {
        Row row(atoms + 1);
        for (std::size_t a = 0; a < atoms; ++a)
            row[a] = Fraction(covers[a]);
        row[atoms] = Fraction(value);
        rows.push_back(std::move(row));
    }

    // Reduced row echelon form.
    std::vector<std::size_t> pivots;
    // Counts the pivot rows found so far and is also the index where the next one goes.
    std::size_t rank = 0;
    for (std::size_t column = 0; column < atoms && rank < rows.size(); ++column) {
        std::size_t found = rank;
        while (found < rows.size() && rows[found][column].zero())
            ++found;
        // No remaining row has this column, so it gets no pivot and rank stays put for the next
        // column.
        if (found == rows.size())
            continue;
        std::swap(rows[rank], rows[found]);
        // Copied, not referenced: the loop below overwrites this very element with 1, and the rest
        // of the row must still be divided by the old value.
        const Fraction lead = rows[rank][column];
        for (Fraction& x : rows[rank])
            x = x / lead;
        // Clears the column above the pivot as well as below. With A + B = 5 and B = 2, the rows
        // (1 1 | 5) and (0 1 | 2) end as (1 0 | 3) and (0 1 | 2).
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r == rank || rows[r][column].zero())
                continue;
            const Fraction factor = rows[r][column];
            // Starts at column because the pivot row already holds zeros to the left of it.
            for (std::size_t c = column; c <= atoms; ++c)
                rows[r][c] = rows[r][c] - factor * rows[rank][c];
        }
        pivots.push_back(column);
        ++rank;
    }
    rows.resize(rank);

    // Atoms with equal columns are never told apart: a determined set holds whole classes.
    std::map<std::vector<std::pair<long long, long long>>, std::vector<std::size_t>> byColumn;
    for (std::size_t a = 0; a < atoms; ++a) {
        std::vector<std::pair<long long, long long>> column;
        bool nonzero = false;
        for (const Row& row : rows) {
            // Pairs serve as the map key because Fraction has no ordering. Since fractions are
            // kept reduced, equal values give equal pairs.
            column.emplace_back(row[a].numerator(), row[a].denominator());
            nonzero = nonzero || !row[a].zero();
        }
        // An atom with a zero column is in no figure, so no determined set can contain it.
        if (nonzero)
            byColumn[column].push_back(a);
    }
    struct Class {
        std::vector<std::size_t> atoms;
        long long people = 0;
    };
    std::vector<Class> small;
    for (const auto& [column, members] : byColumn) {
        Class c{members, 0};
        for (std::size_t a : members)
            c.people += size[a];
        if (c.people < minGroup)
            small.push_back(c);
    }

    // Whether a set of atoms is in the row space, and the value of its figure.
    auto solve = [&](const std::vector<char>& set) -> std::optional<Fraction> {
        Row v(atoms + 1);
        for (std::size_t a = 0; a < atoms; ++a)
            v[a] = Fraction(set[a]);
        // Each pivot column is nonzero in its own row only, so subtracting c times row k clears
        // one pivot without disturbing the others. For the set {A} and the row (1 0 | 3), v ends
        // as (0 0 | -3) and the answer is 3.
        for (std::size_t k = 0; k < rank; ++k) {
            const Fraction c = v[pivots[k]];
            if (c.zero())
                continue;
            for (std::size_t col = 0; col <= atoms; ++col)
                v[col] = v[col] - c * rows[k][col];
        }
        // Anything left over means that no combination of the figures gives exactly this set.
        for (std::size_t a = 0; a < atoms; ++a) {
            if (!v[a].zero())
                return std::nullopt;
        }
        return Fraction(0) - v[atoms]; // v started at 0 and lost the combination's value
    };

    std::vector<Leak> leaks;
    std::vector<char> set(atoms, 0);
    // Shared by all levels of the recursion, so the limit holds for the whole search and not for
    // each branch.
    int tried = 0;
    constexpr int kLimit = 20000;
    // Unions of small classes of fewer than minGroup people in all, each tried once.
    auto search = [&](auto& self, std::size_t from, long long count) -> void {
        for (std::size_t i = from; i < small.size() && tried < kLimit; ++i) {
            // Moves on instead of stopping, because the classes are not sorted by size and a later
            // one may still fit.
            if (count + small[i].people >= minGroup)
                continue;
            for (std::size_t a : small[i].atoms)
                set[a] = 1;
            ++tried;
            if (const auto value = solve(set)) {
                long long actual = 0;
                for (std::size_t a = 0; a < atoms; ++a)
                    actual += set[a] ? truth[a] : 0;
                if (value->denominator() != 1)
                    throw std::logic_error("a determined sum that is not whole");
                leaks.push_back({count + small[i].people, value->numerator(), actual});
            }
            // Goes on even when the set was determined, so larger unions that contain it are tried
            // too.
            self(self, i + 1, count + small[i].people);
            for (std::size_t a : small[i].atoms)
                set[a] = 0;
        }
    };
    search(search, 0, 0);
    return leaks;
}

} // namespace sondix::test

namespace sondix::test {

std::vector<Pinned> pinWithBounds(const std::vector<Person>& people,
                                  const std::vector<Figure>& figures, int minGroup, int bound) {
    const std::size_t n = people.size();
    // The number of data sets is (bound + 1)^n: 16 people with bound 1 already give 65536.
    if (n > 16 || bound < 1)
        throw std::invalid_argument("too many people to try every data set");
    // Who each figure counts.
    std::vector<std::vector<char>> covers;
    for (const Figure& figure : figures) {
        std::vector<char> c(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const Person& p = people[i];
            const bool inPopulation =
                figure.population == 0 || (p.topics >> (figure.population - 1) & 1U) != 0;
            const bool inGroup =
                std::all_of(figure.groups.begin(), figure.groups.end(), [&](const auto& group) {
                    return p.groups[static_cast<std::size_t>(group.dimension)] == group.value;
                });
            c[i] = p.survey == figure.survey && inPopulation && inGroup && p.since > 0 &&
                   p.since <= figure.upTo;
        }
        covers.push_back(std::move(c));
    }
    // The sets the reader can name: unions of atoms of fewer than minGroup people.
    std::map<std::tuple<std::vector<int>, unsigned, int, int, int>, std::vector<std::size_t>> atoms;
    for (std::size_t i = 0; i < n; ++i) {
        const Person& p = people[i];
        atoms[std::make_tuple(p.groups, p.topics, p.arrival, p.since, p.survey)].push_back(i);
    }
    std::vector<std::vector<std::size_t>> atomList;
    for (const auto& [key, members] : atoms)
        atomList.push_back(members);
    std::vector<std::vector<std::size_t>> sets;
    std::vector<std::size_t> current;
    auto unions = [&](auto& self, std::size_t from) -> void {
        for (std::size_t a = from; a < atomList.size(); ++a) {
            if (current.size() + atomList[a].size() >= static_cast<std::size_t>(minGroup))
                continue;
            // current works as a stack: the resize after the recursion drops exactly the members
            // appended here.
            current.insert(current.end(), atomList[a].begin(), atomList[a].end());
            sets.push_back(current);
            self(self, a + 1);
            current.resize(current.size() - atomList[a].size());
        }
    };
    unions(unions, 0);

    // Every data set, grouped by the figures it gives.
    std::size_t total = 1;
    for (std::size_t i = 0; i < n; ++i)
        total *= static_cast<std::size_t>(bound + 1);
    std::vector<std::vector<int>> data(total, std::vector<int>(n));
    std::map<std::vector<long long>, std::vector<std::size_t>> alike;
    for (std::size_t d = 0; d < total; ++d) {
        // Reads d as a number in base bound + 1, one digit a person. With bound 2, d = 5 gives 2
        // to the first person, 1 to the second and 0 to the rest.
        std::size_t rest = d;
        for (std::size_t i = 0; i < n; ++i) {
            data[d][i] = static_cast<int>(rest % static_cast<std::size_t>(bound + 1));
            rest /= static_cast<std::size_t>(bound + 1);
        }
        std::vector<long long> values;
        values.reserve(covers.size());
        for (const std::vector<char>& c : covers) {
            long long v = 0;
            for (std::size_t i = 0; i < n; ++i)
                v += c[i] ? data[d][i] : 0;
            values.push_back(v);
        }
        // Data sets under one key cannot be told apart by the figures. With no figures at all,
        // they all share the empty key.
        alike[values].push_back(d);
    }

    std::vector<Pinned> pinned;
    for (const auto& [values, sets_of_data] : alike) {
        // Who is pinned, and to what.
        std::vector<char> fixed(n, 1);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t d : sets_of_data)
                fixed[i] = fixed[i] && data[d][i] == data[sets_of_data.front()][i];
        }
        std::map<int, long long> pinnedTo;
        for (std::size_t i = 0; i < n; ++i) {
            if (fixed[i])
                ++pinnedTo[data[sets_of_data.front()][i]];
        }
        // Take three people, bound 1, minGroup 3 and one figure over all of them. A figure of 3
        // pins everyone to 1, and all three are excused. A figure of 1 leaves three data sets, in
        // which the sum of any one or two people varies.
        const auto excused = [&](std::size_t i) {
            return fixed[i] && pinnedTo[data[sets_of_data.front()][i]] >= minGroup;
        };
        for (const std::vector<std::size_t>& set : sets) {
            // Skipped only if every member is excused; one member outside such a group keeps the
            // set in play.
            if (std::all_of(set.begin(), set.end(), excused))
                continue;
            const auto sum = [&](std::size_t d) {
                long long s = 0;
                for (std::size_t i : set)
                    s += data[d][i];
                return s;
            };
            const long long first = sum(sets_of_data.front());
            if (std::all_of(sets_of_data.begin(), sets_of_data.end(),
                            [&](std::size_t d) { return sum(d) == first; })) {
                pinned.push_back({static_cast<long long>(set.size()), data[sets_of_data.front()]});
                break; // one set a data set is enough to say it gives someone away
            }
        }
    }
    return pinned;
}

} // namespace sondix::test
