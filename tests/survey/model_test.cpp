// One respondent's selections and comments.
#include "sondix/survey/model.h"

#include <gtest/gtest.h>

namespace sondix::survey {
namespace {

TEST(Model, StartsWithNothingSelectedAndEmptyComments) {
    const Model model;
    for (const QString& key : model.questionnaire().keys())
        EXPECT_FALSE(model.selected(key).has_value()) << key.toStdString();
    EXPECT_EQ(model.text("Comentarios"), "");
    EXPECT_EQ(model.text("Comentarios2"), "");
}

TEST(Model, RefusesWhatCannotBeSelected) {
    const std::pair<const char*, int> refused[] = {
        {"Turno", 3},         // "TERCERO" is never shown
        {"Planta", 0},        // places count from 1
        {"Planta", 7},        // six plants
        {"Turno", 9},         // eight shift options
        {"Departamento", 18}, // seventeen departments
        {"P1", 6},            // five columns
        {"C1", 4},            // three columns
        {"C1", -1},
        {"P59", 1},         // no question
        {"C11", 1},         // no question
        {"Comentarios", 1}, // free text
        {"Nada", 1},        // no such key
    };
    for (const auto& [key, place] : refused) {
        Model model;
        EXPECT_FALSE(model.select(key, place)) << key << " " << place;
        EXPECT_FALSE(model.selected(key).has_value()) << key;
        // A refused click leaves an earlier answer as it was.
        if (model.select(key, 1)) {
            EXPECT_FALSE(model.select(key, place));
            EXPECT_EQ(model.selected(key), 1) << key;
        }
    }
}

TEST(Model, ShiftOptionsAfterTerceroKeepTheirPlaces) {
    Model model;
    for (int place : {1, 2, 4, 5, 6, 7, 8}) {
        EXPECT_TRUE(model.select("Turno", place));
        EXPECT_EQ(model.selected("Turno"), place);
    }
    EXPECT_FALSE(model.select("Turno", 3));
    EXPECT_EQ(model.selected("Turno"), 8);
}

TEST(Model, ASelectionMovesWithinItsQuestionOnlyAndNeverReturnsToNone) {
    Model model;
    // The four groups of P2 side by side, then a scale row and a service row.
    ASSERT_TRUE(model.select("Planta", 2));
    ASSERT_TRUE(model.select("Turno", 8));
    ASSERT_TRUE(model.select("Clasificacion", 3));
    ASSERT_TRUE(model.select("Departamento", 17));
    ASSERT_TRUE(model.select("P14", 5));
    ASSERT_TRUE(model.select("C10", 3));

    EXPECT_TRUE(model.select("Planta", 6));        // a second click replaces the first
    EXPECT_TRUE(model.select("Clasificacion", 3)); // the selected option again keeps it
    EXPECT_TRUE(model.select("P15", 1));

    EXPECT_EQ(model.selected("Planta"), 6);
    EXPECT_EQ(model.selected("Turno"), 8);
    EXPECT_EQ(model.selected("Clasificacion"), 3);
    EXPECT_EQ(model.selected("Departamento"), 17);
    EXPECT_EQ(model.selected("P14"), 5);
    EXPECT_EQ(model.selected("P15"), 1);
    EXPECT_EQ(model.selected("C10"), 3);
    EXPECT_FALSE(model.selected("P13").has_value());
    EXPECT_FALSE(model.selected("C9").has_value());
}

TEST(Model, CommentsKeepTheTextAsTyped) {
    Model model;
    const QString typed = QString::fromUtf8("Más 'luz'\nen la línea\r\n“dos”\n");
    model.setText("Comentarios", typed);
    model.setText("Comentarios2", "x");
    EXPECT_EQ(model.text("Comentarios"), typed); // apostrophes and breaks stay in the model
    EXPECT_EQ(model.text("Comentarios2"), "x");
    model.setText("Comentarios2", "");
    EXPECT_EQ(model.text("Comentarios2"), "");

    model.setText("P1", "no"); // only comment questions hold text
    model.setText("P60", "no");
    EXPECT_EQ(model.text("P1"), "");
    EXPECT_EQ(model.text("P60"), "");
    EXPECT_FALSE(model.selected("P1").has_value());
}

} // namespace
} // namespace sondix::survey
