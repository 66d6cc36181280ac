// The anonymity rules. A reader who knows every respondent's profile and keeps every report
// solves the published figures exactly (tests/results/attacker.cpp). Against the per-breakdown
// hiding alone (each breakdown's small groups and their complement, as the report did before the
// audit) that reader isolates single people across breakdowns and across reports; through the
// audit, over hundreds of random organisations and waves of newcomers, nobody.
#include "attacker.h"
#include "respondents.h"
#include "sondix/results/figures/tally.h"
#include "sondix/results/figures/words.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <numeric>
#include <random>
#include <set>

namespace sondix::results {
namespace {

constexpr Suppression S = Suppression::Shown;
constexpr Suppression H = Suppression::Small;
constexpr Suppression C = Suppression::Complement;

// The per-row hiding that workstations' counts still go through.
TEST(Anonymity, WhichGroupsARowHides) {
    struct Case {
        QList<int> respondents;
        int minGroup;
        QList<Suppression> expected;
    };
    const Case cases[] = {
        {{10, 8, 6}, 5, {S, S, S}},
        {{10, 4, 6}, 5, {S, H, C}},       // one hidden: the next smallest goes too
        {{10, 3, 0, 6}, 5, {S, H, S, C}}, // an empty group hides nothing
        {{2, 2, 20}, 5, {H, H, C}},       // 2 + 2 would still single out four people
        {{3, 4, 20}, 5, {H, H, S}},       // two hidden groups of seven together
        {{1, 9, 9}, 5, {H, C, S}},        // equals: the first
        {{1, 1, 1, 30, 2}, 5, {H, H, H, S, H}},
        {{4}, 5, {H}}, // the whole set is below the minimum
        {{0, 0}, 5, {S, S}},
        {{5, 5}, 5, {S, S}},
        {{2, 3, 3}, 3, {H, C, S}},
        {{}, 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(suppress(c.respondents, c.minGroup), c.expected)
            << "groups " << c.respondents.size() << ", first " << c.respondents.value(0);
}

const survey::Questionnaire& q() {
    return survey::Questionnaire::instance();
}

const QStringList& dimensionKeys() {
    static const QStringList keys{QStringLiteral("Planta"), QStringLiteral("Turno"),
                                  QStringLiteral("Clasificacion"), QStringLiteral("Departamento")};
    return keys;
}

// The index of a classification question among a person's groups.
int dimensionOf(const survey::Question& question) {
    const auto d = static_cast<int>(dimensionKeys().indexOf(question.key));
    if (d < 0)
        throw std::logic_error("a breakdown of an unknown question");
    return d;
}

// One respondent of a scenario: option places, and the report before which they answered.
struct Member {
    int plant, shift, classification, department;
    int arrival = 1;
    unsigned seed = 0;
    QString comment;
    int service = 1; // each service's place: 1 "Adecuado", 2 "Inadecuado", 3 "No aplica"
};

struct Encoded {
    test::Row row;
    std::vector<int> groups;
    unsigned topics = 0;
    std::vector<long long> favourable; // per topic
};

struct Topics {
    QList<const survey::Page*> pages;
    QList<QStringList> keys; // questions of each
};

const Topics& topics() {
    static const Topics t = [] {
        Topics result;
        for (const survey::Page& page : q().pages()) {
            if (page.kind != survey::PageKind::Scale)
                continue;
            result.pages.append(&page);
            QStringList keys;
            for (const survey::Question& question : page.questions) {
                if (question.kind == survey::QuestionKind::Scale)
                    keys.append(question.key);
            }
            result.keys.append(keys);
        }
        return result;
    }();
    return t;
}

Encoded encode(const Member& m, int n) {
    test::Respondent r;
    r.plant = m.plant;
    r.shift = m.shift;
    r.classification = m.classification;
    r.department = m.department;
    const unsigned seed = m.seed;
    r.agreement = [seed](const survey::Question& question) {
        return static_cast<int>((seed * 2654435761U + static_cast<unsigned>(qHash(question.key))) %
                                5) +
               1;
    };
    r.comment = m.comment;
    r.service = m.service;
    Encoded e{test::encodeRespondent(QStringLiteral("M%1-%2").arg(n % 3).arg(n), r), {}, 0, {}};
    for (const QString& key : dimensionKeys())
        e.groups.push_back(e.row.answers[static_cast<std::size_t>(test::answerColumn(key))]);
    for (qsizetype t = 0; t < topics().pages.size(); ++t) {
        long long favourable = 0;
        bool answered = false;
        for (const QString& key : topics().keys[t]) {
            const int value = e.row.answers[static_cast<std::size_t>(test::answerColumn(key))];
            answered = answered || value != 0;
            favourable += value >= 4 ? 1 : 0;
        }
        e.topics |= answered ? 1U << t : 0U;
        e.favourable.push_back(favourable);
    }
    return e;
}

int lastRelease(const std::vector<Release>& releases, int population,
                const std::optional<GroupKey>& group) {
    for (int j = static_cast<int>(releases.size()); j >= 1; --j) {
        const PopulationRelease& r = releases[static_cast<std::size_t>(j - 1)]
                                         .populations[static_cast<std::size_t>(population)];
        if (r.published && (!group || std::binary_search(r.groups.begin(), r.groups.end(), *group)))
            return j;
    }
    throw std::logic_error("a shown figure no release showed");
}

// The topics attacked: one everybody answers, and the one ADMINISTRATIVO skips.
constexpr int kAttacked[] = {0, 1};

struct Outcome {
    // [topic] the figures each report published, and who they counted.
    std::vector<std::vector<std::vector<test::Figure>>> figures; // [report][attacked topic]
    std::vector<int> since;                                      // per member
    std::vector<Report> reports;
    // Groups of a single question the first report would show without the crossed breakdown
    // but does not show with it, over every population.
    int singleLost = 0;
    // [report][attacked topic] the topic figure of every area page (Tally::area) of the report,
    // and how many of them differed from the site's own cell of the group.
    std::vector<std::vector<std::vector<test::Figure>>> areaFigures;
    int areaMismatches = 0;
};

// The topic figures of every area page a report can have: each group of each breakdown.
std::vector<std::vector<test::Figure>> areaPageFigures(const Tally& tally, const Report& r,
                                                       int& mismatches) {
    std::vector<std::vector<test::Figure>> perTopic(std::size(kAttacked));
    const auto site = std::make_shared<const Report>(r);
    for (qsizetype d = 0; d < r.breakdowns.size(); ++d) {
        const Breakdown& breakdown = r.breakdowns[d];
        for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
            const Report area = tally.area(site, d, g);
            const Group& group = breakdown.groups[g];
            std::vector<GroupKey> groups{{dimensionOf(*breakdown.dimension), group.value}};
            GroupKey key{static_cast<int>(d), group.value};
            if (breakdown.across) {
                groups.push_back({dimensionOf(*breakdown.across), group.acrossValue});
                key.value = crossedValue(group.value, group.acrossValue);
            }
            for (std::size_t a = 0; a < std::size(kAttacked); ++a) {
                const int t = kAttacked[a];
                const Cell& cell = breakdown.cells[t][g];
                const bool shown = area.anyShown && area.topics[t].figures.has_value();
                // Whatever an area page shows is the site's cell of its group. A group whose
                // count is hidden gets a page without figures, even where its cells are shown.
                if (shown &&
                    (!cell.figures || area.topics[t].figures->counts != cell.figures->counts ||
                     area.topics[t].figures->respondents != cell.figures->respondents))
                    ++mismatches;
                if (!shown)
                    continue;
                perTopic[a].push_back({1 + t, groups, lastRelease(r.releases, 1 + t, key),
                                       area.topics[t].figures->favourable()});
            }
        }
    }
    return perTopic;
}

// The figures of the attacked topics a report shows, each as of the release that published it
// (or, given `upTo`, as counting everybody up to that).
std::vector<std::vector<test::Figure>> publishedFigures(const Report& r, int upTo = 0) {
    std::vector<std::vector<test::Figure>> perTopic;
    for (int t : kAttacked) {
        std::vector<test::Figure> figures;
        const int population = 1 + t;
        if (r.topics[t].figures)
            figures.push_back({population,
                               {},
                               upTo > 0 ? upTo : lastRelease(r.releases, population, std::nullopt),
                               r.topics[t].figures->favourable()});
        for (qsizetype d = 0; d < r.breakdowns.size(); ++d) {
            const Breakdown& breakdown = r.breakdowns[d];
            for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
                const Cell& cell = breakdown.cells[t][g];
                if (!cell.figures)
                    continue;
                const Group& group = breakdown.groups[g];
                // The reader sees a group by its codes; the audit's releases name it by the
                // dimension of its breakdown.
                std::vector<GroupKey> groups{{dimensionOf(*breakdown.dimension), group.value}};
                GroupKey key{static_cast<int>(d), group.value};
                if (breakdown.across) {
                    groups.push_back({dimensionOf(*breakdown.across), group.acrossValue});
                    key.value = crossedValue(group.value, group.acrossValue);
                }
                figures.push_back({population, groups,
                                   upTo > 0 ? upTo : lastRelease(r.releases, population, key),
                                   cell.figures->favourable()});
            }
        }
        perTopic.push_back(figures);
    }
    return perTopic;
}

// Every report of the scenario made through the audit, each new respondent first counted when a
// report publishes with them.
Outcome withAudit(const std::vector<Member>& members, const std::vector<Encoded>& encoded,
                  int reports, int minGroup, int minComments = 10) {
    Outcome outcome;
    outcome.since.assign(members.size(), 0);
    std::vector<Release> history;
    for (int report = 1; report <= reports; ++report) {
        Tally tally(true);
        for (std::size_t m = 0; m < members.size(); ++m) {
            if (members[m].arrival <= report)
                tally.add(encoded[m].row.id, encoded[m].row.values(), encoded[m].row.comment,
                          encoded[m].row.comment2, outcome.since[m]);
        }
        const Report r = tally.report(Rules{minGroup, minComments}, {}, history);
        std::vector<Atom> counted = tally.atoms();
        if (report == 1 && r.published) {
            std::vector<Atom> single = counted;
            for (Atom& atom : single)
                atom.groups.resize(dimensionKeys().size());
            const Release alone = audit(single, {}, tally.populations(), minGroup).release;
            for (std::size_t p = 0; p < alone.populations.size(); ++p) {
                const std::vector<GroupKey>& crossed = r.releases.back().populations[p].groups;
                for (const GroupKey& group : alone.populations[p].groups)
                    outcome.singleLost +=
                        std::binary_search(crossed.begin(), crossed.end(), group) ? 0 : 1;
            }
        }
        if (!r.published)
            std::erase_if(counted, [](const Atom& a) { return a.wave == 0; });
        EXPECT_TRUE(nothingExposed(counted, r.releases, tally.populations(), minGroup));
        if (r.published) {
            for (std::size_t m = 0; m < members.size(); ++m) {
                if (members[m].arrival <= report && outcome.since[m] == 0)
                    outcome.since[m] = static_cast<int>(r.releases.size());
            }
        }
        history = r.releases;
        outcome.figures.push_back(publishedFigures(r));
        outcome.areaFigures.push_back(areaPageFigures(tally, r, outcome.areaMismatches));
        outcome.reports.push_back(r);
    }
    return outcome;
}

// The same reports under the per-breakdown hiding alone: each report counts everybody who had
// answered, and each breakdown row hides its small groups and their complement.
std::vector<std::vector<std::vector<test::Figure>>>
perBreakdownOnly(const std::vector<Member>& members, const std::vector<Encoded>& encoded,
                 int reports, int minGroup) {
    std::vector<std::vector<std::vector<test::Figure>>> result;
    for (int report = 1; report <= reports; ++report) {
        long long everyone = 0;
        for (const Member& m : members)
            everyone += m.arrival <= report ? 1 : 0;
        std::vector<std::vector<test::Figure>> perTopic;
        for (int t : kAttacked) {
            std::vector<test::Figure> figures;
            const int population = 1 + t;
            auto sum = [&](const std::vector<GroupKey>& groups, long long& people) {
                long long total = 0;
                people = 0;
                for (std::size_t m = 0; m < members.size(); ++m) {
                    const Encoded& e = encoded[m];
                    if (members[m].arrival > report || !(e.topics >> t & 1U))
                        continue;
                    if (std::any_of(groups.begin(), groups.end(), [&](const GroupKey& group) {
                            return e.groups[static_cast<std::size_t>(group.dimension)] !=
                                   group.value;
                        }))
                        continue;
                    ++people;
                    total += e.favourable[static_cast<std::size_t>(t)];
                }
                return total;
            };
            long long people = 0;
            const long long total = sum({}, people);
            if (everyone >= minGroup && people >= minGroup)
                figures.push_back({population, {}, report, total});
            // Each question's groups in a row, then plant x shift in one more row.
            std::vector<std::vector<std::vector<GroupKey>>> rows;
            for (qsizetype d = 0; d < dimensionKeys().size(); ++d) {
                rows.emplace_back();
                for (const survey::Option& option : q().question(dimensionKeys()[d])->options)
                    rows.back().push_back({{static_cast<int>(d), option.value}});
            }
            rows.emplace_back();
            for (const survey::Option& plant : q().question(dimensionKeys()[0])->options) {
                for (const survey::Option& shift : q().question(dimensionKeys()[1])->options)
                    rows.back().push_back({{0, plant.value}, {1, shift.value}});
            }
            for (const auto& row : rows) {
                QList<int> counts;
                QList<long long> values;
                for (const std::vector<GroupKey>& groups : row) {
                    long long n = 0;
                    values.append(sum(groups, n));
                    counts.append(static_cast<int>(n));
                }
                const QList<Suppression> hidden = suppress(counts, minGroup);
                for (qsizetype g = 0; g < counts.size(); ++g) {
                    if (everyone >= minGroup && hidden[g] == Suppression::Shown && counts[g] > 0)
                        figures.push_back(
                            {population, row[static_cast<std::size_t>(g)], report, values[g]});
                }
            }
            perTopic.push_back(figures);
        }
        result.push_back(perTopic);
    }
    return result;
}

std::vector<test::Person> people(const std::vector<Member>& members,
                                 const std::vector<Encoded>& encoded, const std::vector<int>& since,
                                 int topic) {
    std::vector<test::Person> result;
    for (std::size_t m = 0; m < members.size(); ++m)
        result.push_back({encoded[m].groups, encoded[m].topics, members[m].arrival, since[m],
                          encoded[m].favourable[static_cast<std::size_t>(topic)]});
    return result;
}

// The leaks a reader finds in the given reports' figures of one attacked topic.
std::vector<test::Leak> leaksIn(const std::vector<Member>& members,
                                const std::vector<Encoded>& encoded, const std::vector<int>& since,
                                const std::vector<std::vector<std::vector<test::Figure>>>& figures,
                                std::size_t topic, int from, int to, int minGroup) {
    std::vector<test::Figure> all;
    for (int r = from; r <= to; ++r) {
        const auto& f = figures[static_cast<std::size_t>(r - 1)][topic];
        all.insert(all.end(), f.begin(), f.end());
    }
    const std::vector<test::Leak> leaks =
        test::attack(people(members, encoded, since, kAttacked[topic]), all, minGroup);
    for (const test::Leak& leak : leaks)
        EXPECT_EQ(leak.value, leak.truth) << "the attacker's sum is exact";
    return leaks;
}

std::vector<Encoded> encodeAll(const std::vector<Member>& members) {
    std::vector<Encoded> encoded;
    for (std::size_t m = 0; m < members.size(); ++m)
        encoded.push_back(encode(members[m], static_cast<int>(m)));
    return encoded;
}

// A random organisation: departments nested in one classification, or in one plant, or
// neither; some of one person; ADMINISTRATIVO skipping p9; then waves of 1..N-1 newcomers, and
// sometimes a wave of at least N.
std::vector<Member> randomOrganisation(std::mt19937& random, int minGroup, int& reports) {
    auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    const int nesting = pick(0, 2);
    const int departments = pick(3, 8);
    std::vector<int> places(17);
    std::iota(places.begin(), places.end(), 1);
    std::shuffle(places.begin(), places.end(), random);
    struct Department {
        int place, classification, plant;
    };
    std::vector<Department> org;
    for (int d = 0; d < departments; ++d)
        org.push_back({places[static_cast<std::size_t>(d)], pick(1, 3), pick(1, 3)});
    std::vector<Member> members;
    auto member = [&](const Department& d, int arrival) {
        const int plant = nesting == 1 ? d.plant : pick(1, 3);
        const int shift = pick(1, 2) == 1 ? 1 : 2 * pick(1, 2); // place 3 cannot be picked
        const int classification = nesting == 0 ? d.classification : pick(1, 3);
        return Member{
            plant, shift, classification, d.place, arrival, static_cast<unsigned>(random()), {}};
    };
    for (const Department& d : org) {
        const int size = pick(0, 3) == 0 ? 1 : pick(2, 12);
        for (int i = 0; i < size; ++i)
            members.push_back(member(d, 1));
    }
    reports = 1;
    // A wave too small to be told apart, then sometimes one large enough.
    const int small = pick(1, minGroup - 1);
    reports = 2;
    for (int i = 0; i < small; ++i)
        members.push_back(member(org[static_cast<std::size_t>(pick(0, departments - 1))], 2));
    if (pick(0, 1) == 1) {
        reports = 3;
        const int large = pick(minGroup, minGroup + 4);
        for (int i = 0; i < large; ++i)
            members.push_back(member(org[static_cast<std::size_t>(pick(0, departments - 1))], 3));
    }
    return members;
}

TEST(Anonymity, AReaderWhoKnowsEveryProfileSolvesNothingThroughTheAudit) {
    std::mt19937 random(20261215);
    int crossLeaks = 0, timeLeaks = 0, auditedLeaks = 0, sets = 0;
    std::array<long long, 2> shownBefore{}, stillShown{};
    int singleLost = 0;
    for (int round = 0; round < 200; ++round) {
        const int minGroup = std::uniform_int_distribution<int>(3, 6)(random);
        int reports = 1;
        const std::vector<Member> members = randomOrganisation(random, minGroup, reports);
        const std::vector<Encoded> encoded = encodeAll(members);
        ++sets;

        const auto before = perBreakdownOnly(members, encoded, reports, minGroup);
        std::vector<int> arrival;
        for (const Member& m : members)
            arrival.push_back(m.arrival);
        bool cross = false, time = false;
        for (std::size_t t = 0; t < std::size(kAttacked); ++t) {
            bool single = false;
            for (int r = 1; r <= reports; ++r)
                single = single ||
                         !leaksIn(members, encoded, arrival, before, t, r, r, minGroup).empty();
            cross = cross || single;
            if (!single &&
                !leaksIn(members, encoded, arrival, before, t, 1, reports, minGroup).empty())
                time = true;
        }
        crossLeaks += cross ? 1 : 0;
        timeLeaks += time ? 1 : 0;

        const Outcome audited = withAudit(members, encoded, reports, minGroup);
        singleLost += audited.singleLost;
        for (std::size_t t = 0; t < std::size(kAttacked); ++t) {
            const auto leaks =
                leaksIn(members, encoded, audited.since, audited.figures, t, 1, reports, minGroup);
            auditedLeaks += static_cast<int>(leaks.size());
            for (const test::Leak& leak : leaks)
                ADD_FAILURE() << "round " << round << ": " << leak.people
                              << " people's favourable answers: " << leak.value;
        }
        // Cells of the first report the per-breakdown hiding showed that the audit still shows:
        // [0] of the single breakdowns, [1] of plant x shift.
        for (std::size_t t = 0; t < std::size(kAttacked); ++t) {
            std::set<std::vector<GroupKey>> kept;
            for (const test::Figure& f : audited.figures[0][t])
                kept.insert(f.groups);
            for (const test::Figure& f : before[0][t]) {
                const std::size_t crossed = f.groups.size() > 1 ? 1 : 0;
                ++shownBefore[crossed];
                stillShown[crossed] += static_cast<long long>(kept.count(f.groups));
            }
        }
    }
    std::cout << "[ audit    ] " << sets << " organisations: per-breakdown hiding alone leaked "
              << "across breakdowns in " << crossLeaks << ", across reports only in " << timeLeaks
              << "; through the audit " << auditedLeaks << " leaks; of the cells the per-breakdown "
              << "hiding showed in a first report, the audit shows " << stillShown[0] << " of "
              << shownBefore[0] << " (everyone and the single breakdowns) and " << stillShown[1]
              << " of " << shownBefore[1] << " (plant x shift); groups of a single question "
              << "the plant x shift breakdown cost: " << singleLost << "\n";
    EXPECT_GT(crossLeaks, 10);
    EXPECT_GT(timeLeaks, 10);
    EXPECT_EQ(auditedLeaks, 0);
    // The audit hides crews before plants, shifts, classifications or departments: on these data
    // the crossed breakdown hides no group of the single ones.
    EXPECT_EQ(singleLost, 0);
    // What the guarantee against the answers' bounds costs on these small, fragmented data:
    // every class of respondents counted alike must hold the minimum, so the audit keeps 42 % of
    // the single cells and 6 % of the crews (94 % and 49 % when it refused linear combinations
    // only).
    EXPECT_GE(stillShown[0] * 100, shownBefore[0] * 40);
    EXPECT_GE(stillShown[1] * 100, shownBefore[1] * 5);
}

// Every area page of every report beside the site's: the attacker holding all of them together
// solves nothing more, and each area's topic is the site's cell of its group.
TEST(Anonymity, EveryAreaPageWithTheSitesGivesNobodyAway) {
    std::mt19937 random(20261219);
    int leaks = 0, areaFigures = 0, mismatches = 0;
    for (int round = 0; round < 60; ++round) {
        const int minGroup = std::uniform_int_distribution<int>(3, 6)(random);
        int reports = 1;
        const std::vector<Member> members = randomOrganisation(random, minGroup, reports);
        const std::vector<Encoded> encoded = encodeAll(members);
        Outcome audited = withAudit(members, encoded, reports, minGroup);
        mismatches += audited.areaMismatches;
        for (std::size_t r = 0; r < audited.figures.size(); ++r) {
            for (std::size_t t = 0; t < std::size(kAttacked); ++t) {
                std::vector<test::Figure>& all = audited.figures[r][t];
                const std::vector<test::Figure>& areas = audited.areaFigures[r][t];
                areaFigures += static_cast<int>(areas.size());
                all.insert(all.end(), areas.begin(), areas.end());
            }
        }
        for (std::size_t t = 0; t < std::size(kAttacked); ++t) {
            const auto found =
                leaksIn(members, encoded, audited.since, audited.figures, t, 1, reports, minGroup);
            leaks += static_cast<int>(found.size());
            for (const test::Leak& leak : found)
                ADD_FAILURE() << "round " << round << ": " << leak.people
                              << " people's favourable answers: " << leak.value;
        }
    }
    std::cout << "[ areas    ] " << areaFigures
              << " area topic figures beside the sites': " << leaks << " leaks, " << mismatches
              << " unlike the site's cell\n";
    EXPECT_GT(areaFigures, 500);
    EXPECT_EQ(leaks, 0);
    EXPECT_EQ(mismatches, 0);
}

// The comparison with an earlier survey (--anterior): its figures are one more publication of
// that survey, audited against that survey's ledger, beside every report of both surveys. A
// reader holding them all, and knowing who answered which survey, solves nothing. A comparison
// that audited the earlier survey's data afresh, without its ledger, would give away the
// earlier survey's late responses (rows collected after its last report).
TEST(Anonymity, TheComparisonWithAnEarlierSurveyGivesNobodyAway) {
    std::mt19937 random(20261216);
    constexpr int kFresh = 100; // the fresh comparison counts everybody up to it
    int freshLeaks = 0, auditedLeaks = 0;
    for (int round = 0; round < 100; ++round) {
        const int minGroup = std::uniform_int_distribution<int>(3, 6)(random);
        // The earlier survey's own reports, then the comparison as its last report.
        int earlierReports = 1, currentReports = 1;
        const std::vector<Member> earlier = randomOrganisation(random, minGroup, earlierReports);
        const std::vector<Member> current = randomOrganisation(random, minGroup, currentReports);
        const std::vector<Encoded> earlierEncoded = encodeAll(earlier);
        const std::vector<Encoded> currentEncoded = encodeAll(current);
        const Outcome audited = withAudit(earlier, earlierEncoded, earlierReports, minGroup);
        const Outcome now = withAudit(current, currentEncoded, currentReports, minGroup);

        // The same earlier reports, but the comparison counted everybody with no history.
        const Outcome own = withAudit(earlier, earlierEncoded, earlierReports - 1, minGroup);
        Tally everybody(true);
        for (const Encoded& e : earlierEncoded)
            everybody.add(e.row.id, e.row.values(), e.row.comment, e.row.comment2);
        const auto fresh = publishedFigures(everybody.report(Rules{minGroup, 10}), kFresh);
        std::vector<int> freshSince = own.since;
        for (int& since : freshSince)
            since = since == 0 ? kFresh : since;

        for (std::size_t t = 0; t < std::size(kAttacked); ++t) {
            const auto attack = [&](const Outcome& earlierOutcome, const std::vector<int>& since,
                                    const std::vector<std::vector<test::Figure>>* extra) {
                std::vector<test::Person> all =
                    people(earlier, earlierEncoded, since, kAttacked[t]);
                std::vector<test::Person> others =
                    people(current, currentEncoded, now.since, kAttacked[t]);
                for (test::Person& person : others)
                    person.survey = 1;
                all.insert(all.end(), others.begin(), others.end());
                std::vector<test::Figure> figures;
                for (const auto& report : earlierOutcome.figures)
                    figures.insert(figures.end(), report[t].begin(), report[t].end());
                if (extra)
                    figures.insert(figures.end(), (*extra)[t].begin(), (*extra)[t].end());
                for (const auto& report : now.figures) {
                    for (test::Figure figure : report[t]) {
                        figure.survey = 1;
                        figures.push_back(figure);
                    }
                }
                const std::vector<test::Leak> leaks = test::attack(all, figures, minGroup);
                for (const test::Leak& leak : leaks)
                    EXPECT_EQ(leak.value, leak.truth) << "the attacker's sum is exact";
                return leaks;
            };
            const auto leaks = attack(audited, audited.since, nullptr);
            auditedLeaks += static_cast<int>(leaks.size());
            for (const test::Leak& leak : leaks)
                ADD_FAILURE() << "round " << round << ": " << leak.people
                              << " people's favourable answers: " << leak.value;
            freshLeaks += attack(own, freshSince, &fresh).empty() ? 0 : 1;
        }
    }
    std::cout << "[ audit    ] comparisons: audited afresh, without the earlier survey's ledger, "
              << freshLeaks << " leaking topics; through its ledger " << auditedLeaks << " leaks\n";
    EXPECT_GT(freshLeaks, 10);
    EXPECT_EQ(auditedLeaks, 0);
}

} // namespace
} // namespace sondix::results

namespace sondix::results {
namespace {

std::vector<Member> many(int count, Member m) {
    std::vector<Member> result;
    for (int i = 0; i < count; ++i) {
        m.seed = static_cast<unsigned>(i * 7 + m.department * 131 + m.arrival * 17);
        result.push_back(m);
    }
    return result;
}

std::vector<Member> joined(std::initializer_list<std::vector<Member>> parts) {
    std::vector<Member> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The three ways the report gave people away, as small fixtures.
TEST(Anonymity, TheThreeLeaksOfTheOldReport) {
    constexpr int minGroup = 5;
    {
        // Across breakdowns: FINANZAS (6) + RECURSOS HUMANOS (8) + IPO (1) are all of
        // ADMINISTRATIVO; hiding IPO's one person took SBM (5) with it, so ADMINISTRATIVO less
        // the two shown departments was the IPO person.
        const std::vector<Member> members = joined({
            many(6, {1, 1, 3, 1, 1, 0, {}}),
            many(8, {1, 1, 3, 2, 1, 0, {}}),
            many(1, {1, 1, 3, 8, 1, 0, QStringLiteral("Solo yo trabajo aquí")}),
            many(5, {1, 1, 2, 7, 1, 0, {}}),
            many(20, {1, 1, 1, 11, 1, 0, {}}),
        });
        const std::vector<Encoded> encoded = encodeAll(members);
        std::vector<int> arrival(members.size(), 1);
        const auto before = perBreakdownOnly(members, encoded, 1, minGroup);
        const auto leaks = leaksIn(members, encoded, arrival, before, 0, 1, 1, minGroup);
        ASSERT_FALSE(leaks.empty());
        EXPECT_EQ(leaks.front().people, 1);

        const Outcome audited = withAudit(members, encoded, 1, minGroup, 1);
        for (std::size_t t = 0; t < std::size(kAttacked); ++t)
            EXPECT_TRUE(leaksIn(members, encoded, audited.since, audited.figures, t, 1, 1, minGroup)
                            .empty());
        // The staff list never says "1 de 1": IPO's count reads "menos de 5".
        Tally tally(true);
        for (const Encoded& e : encoded)
            tally.add(e.row.id, e.row.values(), e.row.comment, e.row.comment2);
        const Report report =
            tally.report(Rules{minGroup, 1}, StaffList{{QStringLiteral("Departamento"), {{8, 1}}}});
        const Group& ipo = report.breakdowns[3].groups[7];
        EXPECT_EQ(ipo.caption, QStringLiteral("IPO"));
        EXPECT_FALSE(ipo.respondents);
        EXPECT_EQ(ipo.suppression, Suppression::Small);
        EXPECT_EQ(ipo.headcount, 1);
    }
    {
        // Across time: a plant of 23, then one more. Before, the second report less the first
        // was the newcomer; now the second keeps the first's figures and waits for four more.
        std::vector<Member> members = joined({
            many(9, {2, 1, 1, 11, 1, 0, QStringLiteral("Bien")}),
            many(8, {2, 2, 2, 12, 1, 0, {}}),
            many(6, {2, 4, 3, 1, 1, 0, {}}),
            many(1, {2, 2, 1, 11, 2, 0, QStringLiteral("Nuevo aquí")}),
        });
        const std::vector<Encoded> encoded = encodeAll(members);
        std::vector<int> arrival;
        for (const Member& m : members)
            arrival.push_back(m.arrival);
        const auto before = perBreakdownOnly(members, encoded, 2, minGroup);
        const auto leaks = leaksIn(members, encoded, arrival, before, 0, 1, 2, minGroup);
        ASSERT_FALSE(leaks.empty());
        EXPECT_EQ(leaks.front().people, 1);

        const Outcome audited = withAudit(members, encoded, 2, minGroup, 1);
        for (std::size_t t = 0; t < std::size(kAttacked); ++t)
            EXPECT_TRUE(leaksIn(members, encoded, audited.since, audited.figures, t, 1, 2, minGroup)
                            .empty());
        const Report& second = audited.reports[1];
        EXPECT_FALSE(second.published);
        EXPECT_EQ(second.responses, 23);
        EXPECT_EQ(second.waiting, 1);
        EXPECT_EQ(second.waitingFor, 4);
        EXPECT_TRUE(second.topics[0].retained);
        // The newcomer's comment waits with them.
        ASSERT_TRUE(second.comments[0].comments);
        for (const auto& [text, count] : *second.comments[0].comments)
            EXPECT_NE(text, QStringLiteral("Nuevo aquí"));
    }
    {
        // Small numbers: one response shows its number only; typed non-comments are neither
        // counted nor listed; identical comments are listed once with their number.
        const std::vector<Member> one = many(1, {1, 1, 1, 11, 1, 0, QStringLiteral("Hola")});
        Tally alone(true);
        for (const Encoded& e : encodeAll(one))
            alone.add(e.row.id, e.row.values(), e.row.comment, e.row.comment2);
        const Report small = alone.report(Rules{minGroup, 1});
        EXPECT_EQ(small.responses, 1);
        EXPECT_FALSE(small.anyShown);
        for (const ServiceFigures& s : small.services)
            EXPECT_FALSE(s.figures);
        EXPECT_FALSE(small.comments[0].count);

        std::vector<Member> members = many(12, {1, 1, 1, 11, 1, 0, {}});
        const char* texts[] = {"Más luz",      "Más luz",         "Comedor",    "Baños",
                               "Sillas",       "Horario",         "Casilleros", "N/A",
                               "  Ninguno.  ", "sin comentarios", "-",          "NADA"};
        for (std::size_t i = 0; i < members.size(); ++i)
            members[i].comment = QString::fromUtf8(texts[i]);
        Tally tally(true);
        for (const Encoded& e : encodeAll(members))
            tally.add(e.row.id, e.row.values(), e.row.comment, e.row.comment2);
        EXPECT_FALSE(tally.report(Rules{minGroup, 10}).comments[0].comments);
        const Report report = tally.report(Rules{minGroup, 7});
        EXPECT_EQ(report.comments[0].count, 7);
        ASSERT_TRUE(report.comments[0].comments);
        EXPECT_EQ(report.comments[0].comments->size(), 6);
        EXPECT_TRUE(report.comments[0].comments->contains({QStringLiteral("Más luz"), 2}));
    }
}

// A small organisation, small enough for the reader who tries every data set: two or three
// departments of one to four people, two plants, two shifts, three classifications, then a wave
// of newcomers too small to be told apart and sometimes one large enough.
std::vector<Member> smallOrganisation(std::mt19937& random, int minGroup, int& reports) {
    auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    std::vector<int> places(17);
    std::iota(places.begin(), places.end(), 1);
    std::shuffle(places.begin(), places.end(), random);
    const int departments = pick(2, 3);
    std::vector<Member> members;
    auto member = [&](int arrival) {
        return Member{pick(1, 2), pick(1, 2) == 1 ? 1 : 2,
                      pick(1, 3), places[static_cast<std::size_t>(pick(0, departments - 1))],
                      arrival,    static_cast<unsigned>(random()),
                      {}};
    };
    for (int d = 0; d < departments; ++d) {
        const int size = pick(1, 4);
        for (int i = 0; i < size; ++i) {
            Member m = member(1);
            m.department = places[static_cast<std::size_t>(d)];
            members.push_back(m);
        }
    }
    reports = 2;
    for (int i = pick(1, minGroup - 1); i > 0; --i)
        members.push_back(member(2));
    if (pick(0, 1) == 1 && members.size() + static_cast<std::size_t>(minGroup) <= 14) {
        reports = 3;
        for (int i = 0; i < minGroup; ++i)
            members.push_back(member(3));
    }
    return members;
}

// The figures of one attacked topic over every report.
std::vector<test::Figure> allReports(const std::vector<std::vector<std::vector<test::Figure>>>& f,
                                     std::size_t topic) {
    std::vector<test::Figure> all;
    for (const auto& report : f)
        all.insert(all.end(), report[topic].begin(), report[topic].end());
    return all;
}

// A reader who knows that every answer is bounded and tries every data set of small
// organisations (each person's secret 0 or 1: one question answered favourably or not) pins
// people under the per-breakdown hiding, and through the audit pins nobody but groups of the
// minimum or more who all answered alike.
TEST(Anonymity, AReaderWhoUsesTheAnswersBoundsPinsNobodyThroughTheAudit) {
    std::mt19937 random(20261219);
    constexpr int minGroup = 3;
    int before = 0, audited = 0, organisations = 0;
    for (int round = 0; round < 300; ++round) {
        int reports = 1;
        const std::vector<Member> members = smallOrganisation(random, minGroup, reports);
        if (members.size() > 14)
            continue;
        ++organisations;
        const std::vector<Encoded> encoded = encodeAll(members);
        std::vector<int> arrival;
        for (const Member& m : members)
            arrival.push_back(m.arrival);
        const auto shownBefore = perBreakdownOnly(members, encoded, reports, minGroup);
        const Outcome outcome = withAudit(members, encoded, reports, minGroup);
        bool leaked = false;
        for (std::size_t t = 0; t < std::size(kAttacked); ++t) {
            leaked = leaked || !test::pinWithBounds(people(members, encoded, arrival, kAttacked[t]),
                                                    allReports(shownBefore, t), minGroup, 1)
                                    .empty();
            for (const test::Pinned& pin :
                 test::pinWithBounds(people(members, encoded, outcome.since, kAttacked[t]),
                                     allReports(outcome.figures, t), minGroup, 1)) {
                ++audited;
                ADD_FAILURE() << "round " << round << ": " << pin.people << " people pinned";
            }
        }
        before += leaked ? 1 : 0;
    }
    std::cout << "[ audit    ] " << organisations << " small organisations, every data set: "
              << "the per-breakdown hiding let the reader pin people in " << before
              << "; through the audit " << audited << " sets pinned\n";
    EXPECT_GT(organisations, 250);
    EXPECT_GT(before, 20);
    EXPECT_EQ(audited, 0);
}

// The difference of two groups of the minimum that sits at an end of its range: one person alone
// in plant 1's department 12, four of department 11 in plant 2, and department 11's others in
// plant 1. Plant 1 less department 11 is that person less the four: five people, so a check of
// linear combinations alone allowed it, but where the person answered favourably and the four
// did not it reaches its top and pins all five. The audit no longer shows the two together.
TEST(Anonymity, ABoundedDifferenceOfTwoGroupsPinsNobody) {
    constexpr int minGroup = 5;
    const std::vector<Member> members = joined({
        many(1, {1, 1, 1, 12, 1, 0, {}}), // the person
        many(4, {2, 1, 1, 11, 1, 0, {}}), // the four
        many(4, {1, 1, 1, 11, 1, 0, {}}), // department 11 in plant 1
        many(5, {2, 1, 1, 13, 1, 0, {}}), // the others
    });
    const std::vector<Encoded> encoded = encodeAll(members);
    const std::vector<int> counted(members.size(), 1);
    const std::vector<test::Person> who = people(members, encoded, counted, kAttacked[0]);
    const int population = 1 + kAttacked[0];
    // What that check allowed: everyone, plant 1 and department 11.
    const std::vector<test::Figure> linearOnly{
        {population, {}, 1, 0}, {population, {{0, 1}}, 1, 0}, {population, {{3, 11}}, 1, 0}};
    const std::vector<test::Pinned> pins = test::pinWithBounds(who, linearOnly, minGroup, 1);
    ASSERT_FALSE(pins.empty());
    EXPECT_TRUE(test::attack(who, linearOnly, minGroup).empty()) << "no linear leak";
    bool personAndFour = false;
    for (const test::Pinned& pin : pins)
        personAndFour = personAndFour || (pin.data[0] == 1 && pin.data[1] == 0 && pin.data[4] == 0);
    EXPECT_TRUE(personAndFour) << "the person's favourable answer and the four's";

    const Outcome outcome = withAudit(members, encoded, 1, minGroup);
    ASSERT_TRUE(outcome.reports[0].published);
    const std::vector<PopulationRelease>& shown = outcome.reports[0].releases[0].populations;
    const std::vector<GroupKey>& groups = shown[static_cast<std::size_t>(population)].groups;
    EXPECT_FALSE(std::binary_search(groups.begin(), groups.end(), GroupKey{0, 1}) &&
                 std::binary_search(groups.begin(), groups.end(), GroupKey{3, 11}));
    EXPECT_TRUE(test::pinWithBounds(who, allReports(outcome.figures, 0), minGroup, 1).empty());
}

// The number of a group's respondents beside its base on the page that ADMINISTRATIVO skips:
// crew (plant 1, shift 1) has one ADMINISTRATIVO respondent among others, so its count less its
// count on p9 was that one person's having answered. The audit keeps the two from being shown
// together.
TEST(Anonymity, APagesBaseBesideAGroupsCountSinglesOutNobody) {
    constexpr int minGroup = 5;
    const std::vector<Member> members = joined({
        many(1, {1, 1, 3, 8, 1, 0, {}}),  // ADMINISTRATIVO, crew 1-1
        many(6, {1, 1, 1, 11, 1, 0, {}}), // DIRECTO, crew 1-1
        many(6, {2, 2, 3, 8, 1, 0, {}}),  // ADMINISTRATIVO elsewhere
        many(6, {2, 2, 1, 11, 1, 0, {}}),
    });
    const std::vector<Encoded> encoded = encodeAll(members);
    const std::vector<int> counted(members.size(), 1);
    // p9 is the attacked topic ADMINISTRATIVO skips; everybody's secret is 1: counts.
    const int p9 = 1 + kAttacked[1];
    std::vector<test::Person> who = people(members, encoded, counted, kAttacked[1]);
    for (test::Person& person : who)
        person.secret = 1;
    ASSERT_EQ(who[0].topics >> kAttacked[1] & 1U, 0U) << "ADMINISTRATIVO skips p9";
    const std::vector<test::Figure> bothShown{
        {0, {}, 1, 19}, {0, {{0, 1}, {1, 1}}, 1, 7}, {p9, {}, 1, 12}, {p9, {{0, 1}, {1, 1}}, 1, 6}};
    const std::vector<test::Leak> leaks = test::attack(who, bothShown, minGroup);
    ASSERT_FALSE(leaks.empty());
    EXPECT_EQ(leaks.front().people, 1);
    EXPECT_EQ(leaks.front().value, 1);

    // Through the audit: every figure it shows of everyone and of p9, counts of respondents.
    Tally tally(true);
    for (const Encoded& e : encoded)
        tally.add(e.row.id, e.row.values(), e.row.comment, e.row.comment2);
    const Report report = tally.report(Rules{minGroup, 10});
    ASSERT_TRUE(report.published);
    std::vector<test::Figure> counts;
    const Release& release = report.releases.back();
    for (const int population : {0, p9}) {
        const PopulationRelease& r = release.populations[static_cast<std::size_t>(population)];
        if (!r.published)
            continue;
        counts.push_back({population, {}, 1, 0});
        for (const GroupKey& group : r.groups) {
            std::vector<GroupKey> groups{group};
            if (group.dimension >= static_cast<int>(dimensionKeys().size()))
                groups = {{0, group.value / 100}, {1, group.value % 100}};
            counts.push_back({population, groups, 1, 0});
        }
    }
    EXPECT_TRUE(test::attack(who, counts, minGroup).empty());
}

// HR knows who claims a service. Thirty people, six of whom rated the services (one
// "Adecuado"), then a wave of five newcomers with one new claimant, who rated them "Inadecuado":
// n 6 to 7 with "Adecuado" still 1 gave that person's rating. The services stay as first
// published, marked so, until their raters in each class are none or the minimum again.
TEST(Anonymity, ANewClaimantOfAServiceIsNotToldApart) {
    constexpr int minGroup = 5;
    const auto with = [](std::vector<Member> members, int service) {
        for (Member& m : members)
            m.service = service;
        return members;
    };
    const std::vector<Member> members = joined({
        with(many(1, {1, 1, 1, 11, 1, 0, {}}), 1),
        with(many(5, {1, 1, 1, 11, 1, 0, {}}), 2),
        with(many(24, {1, 1, 1, 11, 1, 0, {}}), 3),
        with(many(1, {1, 1, 1, 11, 2, 0, {}}), 2), // the new claimant
        with(many(4, {1, 1, 1, 11, 2, 0, {}}), 3),
    });
    const Outcome outcome = withAudit(members, encodeAll(members), 2, minGroup, 1);
    ASSERT_TRUE(outcome.reports[1].published);
    EXPECT_EQ(outcome.reports[1].responses, 35);
    for (const std::size_t r : {0U, 1U}) {
        for (const ServiceFigures& service : outcome.reports[r].services) {
            ASSERT_TRUE(service.figures) << r;
            EXPECT_EQ(service.figures->base(), 6) << r;
            EXPECT_EQ(service.figures->adequate, 1) << r;
            EXPECT_EQ(service.retained, r == 1);
        }
    }
}

TEST(Anonymity, CommentsThatSayNothing) {
    for (const char* nothing :
         {"", "   ", "Sin Comentarios", "sin comentarios", "N/A", "n/a", "NINGUNO", "ninguno.",
          "Nada", "no", "No.", "-", ".", "...", "¡!", "Ningún comentario", "na"})
        EXPECT_TRUE(saysNothing(QString::fromUtf8(nothing))) << nothing;
    for (const char* something : {"No hay agua", "Nada de luz en el pasillo", "5", "sí", "Nunca"})
        EXPECT_FALSE(saysNothing(QString::fromUtf8(something))) << something;
}

// A text of ASCII only takes a short way through plainWords; one letter past ASCII at its end
// sends the same text the general way (decomposed, case folded, Unicode's letters and digits).
TEST(Anonymity, PlainWordsOfAsciiAsOfAnyText) {
    for (char16_t c = 0; c < 0x80; ++c) {
        for (const QString& text :
             {QString(QChar(c)), QStringLiteral("xY") + QChar(c) + QStringLiteral("Z9"),
              QStringLiteral("N/A ") + QChar(c) + QChar(c) + QStringLiteral(" Sin  Comentarios")}) {
            // "É" is "e" once its accent and case are dropped.
            EXPECT_EQ(plainWords(text + QStringLiteral(" \u00c9")),
                      (plainWords(text) + QStringLiteral(" e")).trimmed())
                << int(c);
        }
    }
}

} // namespace
} // namespace sondix::results
