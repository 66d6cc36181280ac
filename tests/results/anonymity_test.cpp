// The anonymity rules: which groups a breakdown hides, and an attacker who subtracts every shown
// cell from the totals over many random data sets and must never isolate a small group.
#include "respondents.h"
#include "sondix/results/tally.h"

#include <gtest/gtest.h>
#include <random>

namespace sondix::results {
namespace {

constexpr Suppression S = Suppression::Shown;
constexpr Suppression H = Suppression::Small;
constexpr Suppression C = Suppression::Complement;

TEST(Anonymity, WhichGroupsABreakdownHides) {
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

// An attacker who knows every figure the report shows, with exact counts rather than rounded
// percentages, and every group's size from the participation tables.
TEST(Anonymity, SubtractingShownCellsFromTotalsNeverIsolatesASmallGroup) {
    std::mt19937 random(20261215);
    const survey::Questionnaire& questionnaire = survey::Questionnaire::instance();
    const QStringList dimensionKeys{QStringLiteral("Planta"), QStringLiteral("Turno"),
                                    QStringLiteral("Clasificacion"),
                                    QStringLiteral("Departamento")};
    int hiddenRowsSeen = 0;
    int complementsSeen = 0;
    for (int round = 0; round < 250; ++round) {
        const int people = std::uniform_int_distribution<int>(0, 70)(random);
        const int minGroup = std::uniform_int_distribution<int>(3, 8)(random);
        // Skewed groups: each dimension's options get random weights, some near zero.
        QList<std::discrete_distribution<int>> pick;
        QList<QList<int>> places; // visible option places of each dimension
        for (const QString& key : dimensionKeys) {
            QList<int> visible;
            std::vector<double> weights;
            for (const survey::Option& option : questionnaire.question(key)->options) {
                if (!option.visible)
                    continue;
                visible.append(option.place);
                weights.push_back(
                    std::pow(std::uniform_real_distribution<double>(0, 1)(random), 3));
            }
            places.append(visible);
            pick.append(std::discrete_distribution<int>(weights.begin(), weights.end()));
        }
        Tally tally(false);
        // Ground truth kept apart from the code under test: [dimension][group value][topic].
        QHash<QString, QHash<int, QHash<QString, int>>> truth;
        for (int n = 0; n < people; ++n) {
            test::Respondent r;
            int* fields[] = {&r.plant, &r.shift, &r.classification, &r.department};
            for (int d = 0; d < 4; ++d)
                *fields[d] = places[d][pick[d](random)];
            const unsigned seed = random();
            r.agreement = [seed](const survey::Question& question) {
                return static_cast<int>((seed + static_cast<unsigned>(qHash(question.key))) % 5) +
                       1;
            };
            const test::Row row = test::encodeRespondent(QStringLiteral("M1-%1").arg(n), r);
            tally.add(row.id, row.values(), row.comment, row.comment2);
            for (int d = 0; d < 4; ++d) {
                const int value =
                    questionnaire.question(dimensionKeys[d])->options[*fields[d] - 1].value;
                for (const survey::Page& page : questionnaire.pages()) {
                    if (page.kind != survey::PageKind::Scale)
                        continue;
                    if (page.name == QStringLiteral("p9") && r.classification == 3)
                        continue;
                    ++truth[dimensionKeys[d]][value][page.name];
                }
            }
        }
        const Report report = tally.report(Rules{minGroup, 10});
        for (const Breakdown& breakdown : report.breakdowns) {
            for (qsizetype t = 0; t < report.topics.size(); ++t) {
                const TopicFigures& total = report.topics[t];
                const QList<Cell>& cells = breakdown.cells[t];
                int shownPeople = 0;
                Distribution rest = total.figures.value_or(Distribution{});
                int hiddenGroups = 0;
                int hiddenTruth = 0;
                for (qsizetype g = 0; g < cells.size(); ++g) {
                    const int actual = truth[breakdown.dimension->key][breakdown.groups[g].value]
                                            [total.page->name];
                    ASSERT_EQ(cells[g].respondents, actual);
                    if (actual > 0 && actual < minGroup) {
                        ASSERT_FALSE(cells[g].figures) << "a small group is shown";
                    }
                    if (cells[g].figures) {
                        shownPeople += cells[g].figures->respondents;
                        for (int v = 0; v < 5; ++v)
                            rest.counts[static_cast<std::size_t>(v)] -=
                                cells[g].figures->counts[static_cast<std::size_t>(v)];
                    } else if (actual > 0) {
                        ++hiddenGroups;
                        hiddenTruth += actual;
                    }
                }
                if (hiddenGroups > 0)
                    ++hiddenRowsSeen;
                if (hiddenGroups > 1)
                    ++complementsSeen;
                if (!total.figures)
                    continue; // no total to subtract from
                const int restPeople = total.respondents - shownPeople;
                ASSERT_EQ(restPeople, hiddenTruth);
                // What the subtraction yields belongs to the hidden groups taken together.
                if (restPeople > 0) {
                    EXPECT_NE(hiddenGroups, 1) << "one hidden group equals the total less the rest";
                    EXPECT_GE(restPeople, minGroup) << "the hidden groups together are too few";
                }
                for (int v = 0; v < 5; ++v)
                    ASSERT_GE(rest.counts[static_cast<std::size_t>(v)], 0);
            }
        }
    }
    // The random sets did reach the cases that matter.
    EXPECT_GT(hiddenRowsSeen, 100);
    EXPECT_GT(complementsSeen, 100);
}

} // namespace
} // namespace sondix::results
