// The figures of a small set of respondents made through the real encoding. The expected shares,
// means and bases are worked out by hand in the comments, not by the code under test.
#include "respondents.h"
#include "sondix/results/figures/tally.h"

#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <tuple>

namespace sondix::results {
namespace {

using test::encodeRespondent;
using test::Respondent;
using test::Row;

const survey::Questionnaire& q() {
    return survey::Questionnaire::instance();
}

// Ten respondents. Every agreement question gets the respondent's level, except P2, which gets
// 6 - level. Services all take one place.
//   #  level plant shift class dept service comment
//   1    5    1     1     1    11     1    "Más capacitación"
//   2    4    1     1     1    11     1    ""
//   3    4    1     2     1    11     2    two lines
//   4    3    1     2     2    12     3    blanks only
//   5    2    2     4     2    12     1    "Que escuchen al personal"
//   6    1    2     4     3    1      2    "Sin Comentarios"
//   7    5    2     8     3    1      1    with apostrophes, removed by the encoding
//   8    5    3     5     1    13     1    ""
//   9    4    3     5     1    13     3    "Zonas de descanso"
//  10    2    3     1     2    13     1    "agua fría"
QList<Row> fixture() {
    struct Line {
        int level, plant, shift, classification, department, service;
        const char* comment;
    };
    const Line lines[] = {
        {5, 1, 1, 1, 11, 1, "Más capacitación"},
        {4, 1, 1, 1, 11, 1, ""},
        {4, 1, 2, 1, 11, 2, "Mejor comida\nen la cafetería"},
        {3, 1, 2, 2, 12, 3, "   "},
        {2, 2, 4, 2, 12, 1, "Que escuchen al personal"},
        {1, 2, 4, 3, 1, 2, "Sin Comentarios"},
        {5, 2, 8, 3, 1, 1, "Que 'aumenten' sueldos"},
        {5, 3, 5, 1, 13, 1, ""},
        {4, 3, 5, 1, 13, 3, "Zonas de descanso"},
        {2, 3, 1, 2, 13, 1, "agua fría"},
    };
    QList<Row> rows;
    int n = 0;
    for (const Line& line : lines) {
        ++n;
        Respondent r;
        r.plant = line.plant;
        r.shift = line.shift;
        r.classification = line.classification;
        r.department = line.department;
        r.service = line.service;
        const int level = line.level;
        r.agreement = [level](const survey::Question& question) {
            return question.key == QStringLiteral("P2") ? 6 - level : level;
        };
        r.comment = QString::fromUtf8(line.comment);
        const QString id =
            n <= 6 ? QStringLiteral("M1-%1").arg(n) : QStringLiteral("M2-%1").arg(n - 6);
        rows.append(encodeRespondent(id, r));
    }
    return rows;
}

Tally tallied(const QList<Row>& rows, bool keepComments = true) {
    Tally tally(keepComments);
    for (const Row& row : rows)
        tally.add(row.id, row.values(), row.comment, row.comment2);
    return tally;
}

const TopicFigures& topic(const Report& report, const char* page) {
    for (const TopicFigures& t : report.topics) {
        if (t.page->name == QString::fromLatin1(page))
            return t;
    }
    throw std::invalid_argument("no topic");
}

const QuestionFigures& question(const Report& report, const char* key) {
    for (const TopicFigures& t : report.topics) {
        for (const QuestionFigures& f : t.questions) {
            if (f.question->key == QString::fromLatin1(key))
                return f;
        }
    }
    throw std::invalid_argument("no question");
}

const Breakdown& breakdown(const Report& report, const char* key) {
    for (const Breakdown& b : report.breakdowns) {
        if (b.key() == QString::fromLatin1(key))
            return b;
    }
    throw std::invalid_argument("no breakdown");
}

qsizetype topicIndex(const Report& report, const char* page) {
    for (qsizetype i = 0; i < report.topics.size(); ++i) {
        if (report.topics[i].page->name == QString::fromLatin1(page))
            return i;
    }
    return -1;
}

const Cell& cell(const Report& report, const char* dimension, const char* page, int value) {
    const Breakdown& b = breakdown(report, dimension);
    for (qsizetype g = 0; g < b.groups.size(); ++g) {
        if (b.groups[g].value == value)
            return b.cells[topicIndex(report, page)][g];
    }
    throw std::invalid_argument("no group");
}

TEST(Figures, SharesMeansAndBasesOfTheFixture) {
    const Report report = tallied(fixture()).report(Rules{});
    EXPECT_EQ(report.responses, 10);
    EXPECT_EQ(report.damagedRows, 0);

    // P1 = level: values 1:1 2:2 3:1 4:3 5:3; mean 35/10.
    const QuestionFigures& p1 = question(report, "P1");
    ASSERT_TRUE(p1.figures);
    EXPECT_EQ(p1.figures->counts, (std::array<int, 5>{1, 2, 1, 3, 3}));
    EXPECT_EQ(p1.figures->base(), 10);
    EXPECT_DOUBLE_EQ(p1.figures->share(p1.figures->unfavourable()), 0.3);
    EXPECT_DOUBLE_EQ(p1.figures->share(p1.figures->neutral()), 0.1);
    EXPECT_DOUBLE_EQ(p1.figures->share(p1.figures->favourable()), 0.6);
    EXPECT_DOUBLE_EQ(p1.figures->mean(), 3.5);

    // P2 = 6 - level: 1:3 2:3 3:1 4:2 5:1; mean 25/10.
    const QuestionFigures& p2 = question(report, "P2");
    ASSERT_TRUE(p2.figures);
    EXPECT_EQ(p2.figures->counts, (std::array<int, 5>{3, 3, 1, 2, 1}));
    EXPECT_DOUBLE_EQ(p2.figures->share(p2.figures->favourable()), 0.3);
    EXPECT_DOUBLE_EQ(p2.figures->mean(), 2.5);

    // P7 (page p9): the two ADMINISTRATIVO respondents stored 0 and skipped the page, so its
    // base would be everyone less them: beside everyone's 10 it would give their number, 2, which
    // the classification breakdown hides as "menos de 5". The page is not published.
    const QuestionFigures& p7 = question(report, "P7");
    EXPECT_FALSE(p7.respondents);
    EXPECT_FALSE(p7.figures);
    EXPECT_FALSE(topic(report, "p9").figures);

    // Topic p7 pools six questions of ten people: favourable 5 x 6 + 3 = 33 of 60,
    // unfavourable 5 x 3 + 6 = 21, neutral 6; mean (5 x 35 + 25) / 60.
    const TopicFigures& p7topic = topic(report, "p7");
    EXPECT_EQ(p7topic.respondents, 10);
    ASSERT_TRUE(p7topic.figures);
    EXPECT_EQ(p7topic.figures->base(), 60);
    EXPECT_EQ(p7topic.figures->favourable(), 33);
    EXPECT_EQ(p7topic.figures->unfavourable(), 21);
    EXPECT_EQ(p7topic.figures->neutral(), 6);
    EXPECT_DOUBLE_EQ(p7topic.figures->mean(), 200.0 / 60.0);
    // The topics are the scale pages, in the questionnaire's order, with their questions.
    ASSERT_EQ(report.topics.size(), 7);
    int questions = 0;
    for (const TopicFigures& t : report.topics)
        questions += static_cast<int>(t.questions.size());
    EXPECT_EQ(questions, 58);

    // Services: places 1 1 2 3 1 2 1 1 3 1: "Adecuado" 6, "Inadecuado" 2, "No aplica" 2 apart.
    ASSERT_EQ(report.services.size(), 10);
    for (const ServiceFigures& s : report.services) {
        ASSERT_TRUE(s.figures) << s.question->key.toStdString();
        EXPECT_EQ(s.figures->adequate, 6);
        EXPECT_EQ(s.figures->inadequate, 2);
        EXPECT_EQ(s.figures->notApplicable, 2);
        EXPECT_EQ(s.figures->base(), 8);
    }

    // Participation by workstation: M2- (4) is under the minimum, so M1- (6) is hidden too, or
    // the total would give M2-.
    ASSERT_EQ(report.workstations.size(), 2);
    EXPECT_EQ(report.workstations[0].name, QStringLiteral("M1-"));
    EXPECT_EQ(report.workstations[0].suppression, Suppression::Complement);
    EXPECT_EQ(report.workstations[1].suppression, Suppression::Small);
    EXPECT_FALSE(report.workstations[0].respondents);
    EXPECT_FALSE(report.workstations[1].respondents);
    // By group: every department is under five, so none is counted; DIRECTO (5) is.
    const Breakdown& departments = breakdown(report, "Departamento");
    ASSERT_EQ(departments.groups.size(), 17);
    EXPECT_FALSE(departments.groups[10].respondents); // place 11: 3
    EXPECT_EQ(departments.groups[10].suppression, Suppression::Small);
    EXPECT_EQ(departments.groups[1].respondents, 0); // nobody: nothing to hide
    EXPECT_EQ(breakdown(report, "Clasificacion").groups[0].respondents, 5);
    EXPECT_EQ(departments.groups[0].caption,
              q().question(QStringLiteral("Departamento"))->options[0].caption);
    // The shift groups are the seven options a respondent can pick.
    EXPECT_EQ(breakdown(report, "Turno").groups.size(), 7);
}

TEST(Figures, BreakdownsHideSmallGroupsAndTheirComplement) {
    const QList<Row> rows = fixture();
    {
        const Report report = tallied(rows).report(Rules{5, 10});
        // Classification on p7: DIRECTO 5 shown (levels 5 4 4 5 4: 25 of 30 favourable),
        // INDIRECTO 3 and ADMINISTRATIVO 2 hidden, together 5: no complement needed.
        const Cell& direct = cell(report, "Clasificacion", "p7", 1);
        ASSERT_TRUE(direct.figures);
        EXPECT_EQ(direct.figures->favourable(), 25);
        EXPECT_EQ(direct.figures->base(), 30);
        EXPECT_EQ(cell(report, "Clasificacion", "p7", 2).suppression, Suppression::Small);
        EXPECT_FALSE(cell(report, "Clasificacion", "p7", 2).figures);
        EXPECT_EQ(cell(report, "Clasificacion", "p7", 3).suppression, Suppression::Small);
        // On p9 INDIRECTO (3) is hidden alone, so DIRECTO (5) is hidden with it; nobody of
        // ADMINISTRATIVO answered p9.
        EXPECT_EQ(cell(report, "Clasificacion", "p9", 2).suppression, Suppression::Small);
        EXPECT_EQ(cell(report, "Clasificacion", "p9", 1).suppression, Suppression::Complement);
        EXPECT_FALSE(cell(report, "Clasificacion", "p9", 1).figures);
        EXPECT_EQ(cell(report, "Clasificacion", "p9", 3).respondents, 0);
        // Plants of 4, 3 and 3: all hidden.
        for (int plant = 1; plant <= 3; ++plant)
            EXPECT_FALSE(cell(report, "Planta", "p7", plant).figures);
    }
    {
        // With a minimum of 3: the plants (4, 3 and 3) can all be shown, but not DIRECTO (5)
        // beside them: plant 1 holds three DIRECTO and one INDIRECTO, and plant 1 + DIRECTO −
        // everyone is that one person less plants 2 and 3's others, at the top of its range when
        // they answered at the ends. The audit shows the three plants (more groups than DIRECTO
        // and plant 1, which left respondent 4 alone) and hides the classifications.
        const Report report = tallied(rows).report(Rules{3, 10});
        for (int plant = 1; plant <= 3; ++plant)
            EXPECT_TRUE(cell(report, "Planta", "p7", plant).figures) << plant;
        EXPECT_EQ(cell(report, "Clasificacion", "p7", 1).suppression, Suppression::Complement);
        EXPECT_EQ(cell(report, "Clasificacion", "p7", 2).suppression, Suppression::Complement);
        EXPECT_EQ(cell(report, "Clasificacion", "p7", 3).suppression, Suppression::Small);
    }
}

TEST(Figures, CommentsNeedTheirMinimumAndComeSortedByText) {
    const QList<Row> rows = fixture();
    // Six real comments (blank ones and "Sin Comentarios" do not count).
    const Report hidden = tallied(rows).report(Rules{5, 10});
    ASSERT_EQ(hidden.comments.size(), 2);
    EXPECT_EQ(hidden.comments[0].count, 6);
    EXPECT_FALSE(hidden.comments[0].comments);
    EXPECT_EQ(hidden.comments[1].count, 0);
    const auto once = [](const QStringList& texts) {
        QList<std::pair<QString, int>> list;
        for (const QString& text : texts)
            list.append({text, 1});
        return list;
    };

    const Report shown = tallied(rows).report(Rules{5, 6});
    ASSERT_TRUE(shown.comments[0].comments);
    EXPECT_EQ(
        *shown.comments[0].comments,
        once({QStringLiteral("agua fría"), QStringLiteral("Más capacitación"),
              QStringLiteral("Mejor comida\r\nen la cafetería"),
              QStringLiteral("Que aumenten sueldos"), QStringLiteral("Que escuchen al personal"),
              QStringLiteral("Zonas de descanso")}));
    // Not kept when not asked for: the count stays.
    const Report uncounted = tallied(rows, false).report(Rules{5, 6});
    EXPECT_EQ(uncounted.comments[0].count, 6);
    EXPECT_FALSE(uncounted.comments[0].comments);
}

TEST(Figures, WorkstationsComeInTheOrderPeopleCountThem) {
    // Five respondents at each, in the order the rows came.
    const char* const names[] = {"M10-", "M2-", "M1-", "AUX-", "M02-", "M1B-", "M9-"};
    QList<Row> rows;
    for (const char* name : names) {
        for (int n = 1; n <= 5; ++n)
            rows.append(encodeRespondent(QString::fromLatin1(name) + QString::number(n), {}));
    }
    const Report report = tallied(rows).report(Rules{5, 1});
    QStringList listed;
    for (const Workstation& station : report.workstations) {
        EXPECT_EQ(station.respondents, 5) << station.name.toStdString();
        listed.append(station.name);
    }
    EXPECT_EQ(listed.join(QLatin1Char(' ')).toStdString(), "AUX- M1- M1B- M02- M2- M9- M10-");
}

TEST(Figures, FewerRespondentsThanTheMinimumShowNothingButParticipation) {
    const QList<Row> rows = fixture().mid(0, 4);
    const Report report = tallied(rows).report(Rules{5, 1});
    EXPECT_EQ(report.responses, 4);
    for (const TopicFigures& t : report.topics) {
        EXPECT_FALSE(t.figures);
        for (const QuestionFigures& f : t.questions)
            EXPECT_FALSE(f.figures);
    }
    // That number only: no "No aplica" count, no comment count, no group's count.
    EXPECT_FALSE(report.anyShown);
    for (const ServiceFigures& s : report.services)
        EXPECT_FALSE(s.figures);
    EXPECT_FALSE(report.comments[0].count);
    EXPECT_FALSE(report.comments[0].comments);
    EXPECT_TRUE(report.workstations.isEmpty());
    EXPECT_FALSE(breakdown(report, "Planta").groups[0].respondents);
    EXPECT_EQ(report.waitingFor, 1);
}

TEST(Figures, DamagedValuesAreReportedWithTheirIdAndCountNowhere) {
    Respondent r;
    r.agreement = [](const survey::Question&) { return 4; };
    const Row sound = encodeRespondent(QStringLiteral("M9-1"), r);
    struct Case {
        const char* id;
        const char* key;
        int value;
        bool damaged;
    };
    const Case cases[] = {
        {"M9-2", "Turno", 3, true},                                   // "TERCERO" cannot be picked
        {"M9-3", "P1", 6, true},                                      // beyond the scale
        {"M9-4", "P35", -1, true},         {"M9-5", "C1", 3, true},   // services hold 0, 1, 2
        {"M9-6", "Departamento", 0, true},                            // always answered
        {"M9-7", "Planta", 7, true},       {"M9-8", "P59", 5, false}, // no question: never read
        {"M9-9", "P1", 0, false}, // 0: not asked, out of the base
    };
    QList<Row> rows{sound};
    for (const Case& c : cases) {
        Row row = sound;
        row.id = QString::fromLatin1(c.id);
        row.answers[static_cast<std::size_t>(test::answerColumn(QString::fromLatin1(c.key)))] =
            c.value;
        rows.append(row);
    }
    // One row with two damaged values reports both.
    Row twice = sound;
    twice.id = QStringLiteral("M9-10");
    twice.answers[static_cast<std::size_t>(test::answerColumn(QStringLiteral("P2")))] = 9;
    twice.answers[static_cast<std::size_t>(test::answerColumn(QStringLiteral("C2")))] = -3;
    rows.append(twice);

    const Tally tally = tallied(rows);
    const Report report = tally.report(Rules{3, 1});
    EXPECT_EQ(report.damagedRows, 7);
    QList<std::tuple<QString, QString, int>> damaged;
    for (const Damage& d : tally.damaged())
        damaged.append({d.id, d.key, d.value});
    QList<std::tuple<QString, QString, int>> expected;
    for (const Case& c : cases) {
        if (c.damaged)
            expected.append({QString::fromLatin1(c.id), QString::fromLatin1(c.key), c.value});
    }
    expected.append({QStringLiteral("M9-10"), QStringLiteral("P2"), 9});
    expected.append({QStringLiteral("M9-10"), QStringLiteral("C2"), -3});
    EXPECT_EQ(damaged, expected);
    // Counted: the sound row, the P59 row and the P1 = 0 row.
    EXPECT_EQ(report.responses, 3);
    EXPECT_EQ(question(report, "P1").respondents, 2);
    EXPECT_EQ(question(report, "P2").respondents, 3);
    EXPECT_EQ(report.services[0].figures->base(), 3);
}

TEST(Figures, StaffListGivesTheDepartmentsTheirHeadcount) {
    const Report report = tallied(fixture()).report(
        Rules{}, StaffList{{QStringLiteral("Departamento"), {{11, 12}, {13, 3}}}});
    const Breakdown& departments = breakdown(report, "Departamento");
    EXPECT_EQ(departments.groups[10].headcount, 12);
    EXPECT_EQ(departments.groups[12].headcount, 3);
    EXPECT_FALSE(departments.groups[0].headcount);
    EXPECT_FALSE(breakdown(report, "Planta").groups[0].headcount);
}

TEST(Figures, AMinimumGroupBelowThreeIsRefused) {
    const Tally tally = tallied(fixture());
    EXPECT_THROW(tally.report(Rules{2, 10}), std::invalid_argument);
    EXPECT_THROW(tally.report(Rules{5, 0}), std::invalid_argument);
    EXPECT_NO_THROW(tally.report(Rules{3, 1}));
}

} // namespace
} // namespace sondix::results
