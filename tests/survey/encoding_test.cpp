// What a finished questionnaire stores, column by column, and in which order.
#include "sondix/schema.h"
#include "sondix/survey/encoding.h"

#include <QHash>
#include <gtest/gtest.h>
#include <stdexcept>

namespace sondix::survey {
namespace {

const Questionnaire& q() {
    return Questionnaire::instance();
}

// Records every call; optionally fails on one column the way a database field would.
class Recorder : public RowWriter {
public:
    // assign() runs first, so when it throws for the refused column no value reaches the hash, and
    // integers holds just what was accepted.
    void setInteger(const QString& column, int value) override {
        assign(column);
        integers.insert(column, value);
    }
    void setText(const QString& column, const QString& value) override {
        assign(column);
        texts.insert(column, value);
    }
    void progressStep() override {
        events.append("step");
        ++steps;
    }

    QString failAt;
    QStringList assigned; // columns in the order of assignment
    QStringList events;   // columns and "step"s interleaved
    int steps = 0;
    QHash<QString, int> integers;
    QHash<QString, QString> texts;

private:
    // Logs the column before it may throw: a refused column is therefore the last entry of both
    // lists, with no step after it.
    void assign(const QString& column) {
        assigned.append(column);
        events.append(column);
        if (column == failAt)
            throw std::runtime_error("field refused");
    }
};

// Both ends are included: prefix "C" with 1 and 3 gives C1, C2, C3.
QStringList keyRange(const char* prefix, int first, int last) {
    QStringList keys;
    for (int n = first; n <= last; ++n)
        keys.append(QString::fromLatin1(prefix) + QString::number(n));
    return keys;
}

// Finds an option by its exact caption and returns its place. An unknown caption is recorded as a
// failure and gives 0, since ADD_FAILURE does not leave the function.
int placeOf(const char* key, const char* caption) {
    for (const Option& option : q().question(key)->options)
        if (option.caption == QString::fromUtf8(caption))
            return option.place;
    ADD_FAILURE() << "no option " << caption << " in " << key;
    return 0;
}

// P7 to P15 are the questions left unanswered when the classification is ADMINISTRATIVO; their
// columns then hold 0.
bool onSkippablePage(int n) {
    return n >= 7 && n <= 15;
}

TEST(Encoding, AssignsInPageOrderWithAStepAfterEachOfTheFirst72) {
    Model model;
    for (const Question* question : q().radioQuestions())
        model.select(question->key, 1);
    Recorder row;
    encode(model, row);

    // The stepped part is 4 + 46 + 10 + 12 = 72 columns, ending at P58. P59 to P82, C11 to C27 and
    // the two comments follow without steps, 115 columns in all. C1 to C10 come between P46 and
    // P47, so the order is not that of the numbers.
    const QStringList expected = QStringList{"Planta", "Turno", "Clasificacion", "Departamento"} +
                                 keyRange("P", 1, 46) + keyRange("C", 1, 10) +
                                 keyRange("P", 47, 58) + keyRange("P", 59, 82) +
                                 keyRange("C", 11, 27) + QStringList{"Comentarios", "Comentarios2"};
    EXPECT_EQ(row.assigned, expected);
    EXPECT_EQ(row.steps, 72);
    // Each of the first 72 assignments is followed by exactly one step; the rest by none.
    QStringList interleaved;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        interleaved.append(expected[i]);
        if (i < 72)
            interleaved.append("step");
    }
    EXPECT_EQ(row.events, interleaved);
    // Every column of the row but Id, once.
    QStringList sorted = row.assigned, keys = q().keys();
    // Sorted, the two lists differ if a column is missing or assigned twice, whatever its
    // position.
    sorted.sort();
    keys.sort();
    EXPECT_EQ(sorted, keys);
}

TEST(Encoding, StoredRowsOfRespondents) {
    struct Respondent {
        const char* name;
        // what the respondent picks (captions on P2, places elsewhere; p9 is answered unless
        // the classification is "ADMINISTRATIVO")
        int plant;
        const char* shift;
        const char* classification;
        int department;
        int scalePlace;
        int servicePlace;
        const char* comment;
        const char* comment2;
        // what the row holds
        int shiftValue;
        // Expected numbers are written out apart from the picks because they need not equal the
        // place: service place 3 is stored as 0.
        int classificationValue;
        int scaleValue;
        int p9Value;
        int serviceValue;
        const char* stored;
        const char* stored2;
    };
    // Second respondent traced: scale place 5 stores 5 in P1 to P6 and P16 to P58, the skipped P7
    // to P15 hold 0, and service place 2 stores 2. Its comment "a'b" becomes "ab". In the third,
    // \n, \r and \r\n each become one \r\n, and an existing pair is not doubled.
    const Respondent respondents[] = {
        {"directo, leftmost everywhere, no comments", 1, "PRIMERO", "DIRECTO", 1, 1, 1, "", "", 1,
         1, 1, 1, 1, "", ""},
        {"classification ADMINISTRATIVO skips p9", 6, "SEGUNDO", "ADMINISTRATIVO", 17, 5, 2, "a'b",
         "'''", 2, 3, 5, 0, 2, "ab", ""},
        {"shift ADMINISTRATIVO changes nothing else", 3, "ADMINISTRATIVO", "INDIRECTO", 9, 3, 3,
         "uno\ndos", "uno\rdos\r\ntres\n", 8, 2, 3, 3, 0, "uno\r\ndos", "uno\r\ndos\r\ntres\r\n"},
        {"shift A keeps its designed place", 5, "A", "DIRECTO", 10, 4, 1,
         "“Él” dijo \"sí\"\tÿ ‘ok’", "\n\n", 4, 1, 4, 4, 1, "“Él” dijo \"sí\"\tÿ ‘ok’", "\r\n\r\n"},
        {"shift D, last department, rightmost", 2, "D", "INDIRECTO", 17, 5, 3, "", "", 7, 2, 5, 5,
         0, "", ""},
    };
    for (const Respondent& r : respondents) {
        SCOPED_TRACE(r.name);
        Model model;
        ASSERT_TRUE(model.select("Planta", r.plant));
        ASSERT_TRUE(model.select("Turno", placeOf("Turno", r.shift)));
        ASSERT_TRUE(model.select("Clasificacion", placeOf("Clasificacion", r.classification)));
        ASSERT_TRUE(model.select("Departamento", r.department));
        // The classification decides, not the shift of the same caption: the third respondent has
        // the shift ADMINISTRATIVO, still answers P7 to P15 and expects 3 there.
        const bool skipsP9 = QString::fromUtf8(r.classification) == "ADMINISTRATIVO";
        for (int n = 1; n <= 58; ++n)
            if (!(skipsP9 && onSkippablePage(n))) {
                ASSERT_TRUE(model.select(QStringLiteral("P%1").arg(n), r.scalePlace));
            }
        for (int n = 1; n <= 10; ++n)
            ASSERT_TRUE(model.select(QStringLiteral("C%1").arg(n), r.servicePlace));
        model.setText("Comentarios", QString::fromUtf8(r.comment));
        model.setText("Comentarios2", QString::fromUtf8(r.comment2));

        Recorder row;
        encode(model, row);
        EXPECT_EQ(row.integers.value("Planta"), r.plant);
        EXPECT_EQ(row.integers.value("Turno"), r.shiftValue);
        EXPECT_EQ(row.integers.value("Clasificacion"), r.classificationValue);
        EXPECT_EQ(row.integers.value("Departamento"), r.department);
        // The loop runs past P58 because the columns up to P82 must be written too, as 0. The
        // default of -1 tells a column that was never assigned from one that holds 0.
        for (int n = 1; n <= 82; ++n) {
            const int expected = n > 58 ? 0 : onSkippablePage(n) ? r.p9Value : r.scaleValue;
            EXPECT_EQ(row.integers.value(QStringLiteral("P%1").arg(n), -1), expected) << "P" << n;
        }
        for (int n = 1; n <= 27; ++n) {
            const int expected = n > 10 ? 0 : r.serviceValue;
            EXPECT_EQ(row.integers.value(QStringLiteral("C%1").arg(n), -1), expected) << "C" << n;
        }
        EXPECT_EQ(row.texts.value("Comentarios"), QString::fromUtf8(r.stored));
        EXPECT_EQ(row.texts.value("Comentarios2"), QString::fromUtf8(r.stored2));
        // Catches columns beyond those checked above. The hashes count distinct names, so a
        // repeated assignment would not show here.
        EXPECT_EQ(row.integers.size() + row.texts.size(),
                  schema::kAnswerColumnCount + schema::kCommentColumnCount);
    }
}

TEST(Encoding, NothingSelectedStoresZeroes) {
    // Cannot come through the page checks; the row then holds "no rating" everywhere.
    const Model model;
    Recorder row;
    encode(model, row);
    EXPECT_EQ(row.integers.size(), schema::kAnswerColumnCount);
    for (auto it = row.integers.cbegin(); it != row.integers.cend(); ++it)
        EXPECT_EQ(it.value(), 0) << it.key().toStdString();
    // With "unset" as the default, a comment column that was never written fails, while one
    // written as empty text passes.
    EXPECT_EQ(row.texts.value("Comentarios", "unset"), "");
    EXPECT_EQ(row.texts.value("Comentarios2", "unset"), "");
}

TEST(Encoding, EachColumnTakesTheValueOfItsOwnQuestion) {
    // Three respondents whose answers spell each question's number in base 5 (scale) and
    // base 3 (services): a column fed from any other question differs in at least one row.
    for (int digit = 0; digit < 3; ++digit) {
        SCOPED_TRACE(digit);
        // Divisors that pick one digit of n. For P38, which is 123 in base 5, the three rounds
        // select places 4, 3 and 2, each digit plus one. C5, 012 in base 3, gets places 3, 2 and
        // 1. Three digits reach 124 and 26, enough for 58 and 10 questions.
        int five = 1, three = 1;
        for (int i = 0; i < digit; ++i) {
            five *= 5;
            three *= 3;
        }
        // No classification is selected, so nothing is skipped and P7 to P15 must keep their own
        // values like the rest.
        Model model;
        for (int n = 1; n <= 58; ++n)
            ASSERT_TRUE(model.select(QStringLiteral("P%1").arg(n), n / five % 5 + 1));
        for (int n = 1; n <= 10; ++n)
            ASSERT_TRUE(model.select(QStringLiteral("C%1").arg(n), n / three % 3 + 1));
        Recorder row;
        encode(model, row);
        for (int n = 1; n <= 58; ++n)
            EXPECT_EQ(row.integers.value(QStringLiteral("P%1").arg(n)), n / five % 5 + 1)
                << "P" << n;
        // Indexed by place minus one, so the third place yields 0. A missing column reads as 0
        // too, but none of the numbers 1 to 10 has the digit 2 in all three rounds, so it would
        // fail in at least one.
        const int serviceValue[] = {1, 2, 0}; // Adecuado, Inadecuado, No aplica
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(row.integers.value(QStringLiteral("C%1").arg(n)), serviceValue[n / three % 3])
                << "C" << n;
    }
}

TEST(Encoding, AFailingColumnEndsTheEncodingThere) {
    Model model;
    for (const Question* question : q().radioQuestions())
        model.select(question->key, 2);
    Recorder row;
    // C3 lies among the first 72 columns, where a step normally follows each assignment, so the
    // step it lacks can be seen.
    row.failAt = "C3";
    EXPECT_THROW(encode(model, row), std::runtime_error);
    ASSERT_FALSE(row.assigned.isEmpty());
    EXPECT_EQ(row.assigned.last(), "C3");
    // Four general columns, P1 to P46, then C1 to C3: 53 names, the refused one included, but 52
    // steps. The exception must leave encode() with nothing assigned after it.
    EXPECT_EQ(row.assigned.size(), 4 + 46 + 3);
    EXPECT_EQ(row.steps, 4 + 46 + 2); // no step for the column that failed
}

TEST(Encoding, CleanCommentRemovesApostrophesOnly) {
    // Just the straight apostrophe goes; curly quotes, the acute accent, the backtick and the
    // modifier apostrophe stay. Turning \n into \r\n shows in the rows that encode() writes, not
    // here.
    const std::pair<const char*, const char*> cases[] = {
        {"a'b", "ab"},
        {"'''", ""},
        {"", ""},
        {"l'eau\n'x'\r\n", "leau\nx\r\n"}, // line breaks are not its business
        {"‘’ “” \" ´ ` ʼ", "‘’ “” \" ´ ` ʼ"},
        {"Señal ñ á é í ó ú ü ¿¡", "Señal ñ á é í ó ú ü ¿¡"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(cleanComment(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
} // namespace sondix::survey
