// The next control's refusals, the branch at p7 and the saving page's deafness to clicks.
#include "station_fixture.h"

#include "sondix/platform/application.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace sondix::test {
namespace {

// ---- An incomplete page shows the message once per click and stays. ----

struct Refusal {
    const char* page;
    const char* omitted; // the one question left unanswered
    const char* next;    // shown once it is answered
};

class RefusalTest : public StationTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, IncompletePageIsRefusedUntilAnswered) {
    const Refusal r = GetParam();
    walkTo(r.page);
    answerPage(r.page, 2, {r.omitted});
    const survey::Page* page = model().questionnaire().page(r.page);
    QHash<QString, std::optional<int>> before;
    for (const survey::Question& q : page->questions)
        before.insert(q.key, model().selected(q.key));

    next();
    next();
    ASSERT_EQ(boxes_.size(), 2);
    for (const Box& box : boxes_) {
        EXPECT_EQ(box.kind, "message");
        EXPECT_EQ(box.title, platform::applicationTitle());
        EXPECT_EQ(box.text, kMissingAnswers);
    }
    EXPECT_EQ(visiblePage(), r.page);
    for (const survey::Question& q : page->questions)
        EXPECT_EQ(model().selected(q.key), before.value(q.key)) << q.key.toStdString();

    // The page shows where: one frame, around the missing question, whose option has the focus.
    const survey::Question* missing = model().questionnaire().question(r.omitted);
    const auto marks = [this] {
        QList<QWidget*> shown;
        for (QWidget* mark : window().findChildren<QWidget*>(QStringLiteral("FaltaRespuesta"))) {
            if (mark->isVisible())
                shown.append(mark);
        }
        return shown;
    };
    ASSERT_EQ(marks().size(), 1);
    const QWidget* option = find(missing->options.first().buttonName);
    const QWidget* mark = marks().first();
    EXPECT_TRUE(mark->geometry().contains(
        QRect(option->mapTo(mark->parentWidget(), QPoint(0, 0)), option->size())));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->parentWidget(), option->parentWidget());
    EXPECT_EQ(option->parentWidget()->accessibleDescription(), QStringLiteral("Falta responder"));

    // The last visible option of the missing question completes the page and takes the frame.
    answer(r.omitted, int(missing->options.size()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_TRUE(option->parentWidget()->accessibleDescription().isEmpty());
    next();
    EXPECT_EQ(visiblePage(), r.next);
    EXPECT_EQ(boxes_.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RefusalTest,
    ::testing::Values(Refusal{"P2", "Planta", "p7"}, Refusal{"P2", "Turno", "p7"},
                      Refusal{"P2", "Clasificacion", "p7"}, Refusal{"P2", "Departamento", "p7"},
                      Refusal{"p7", "P1", "p9"}, Refusal{"p12", "P34", "p14"},
                      Refusal{"p18", "P55", "P19_1"}, Refusal{"p15", "C1", "p17"},
                      Refusal{"p15", "C2", "p17"}, Refusal{"p15", "C3", "p17"},
                      Refusal{"p15", "C4", "p17"}, Refusal{"p15", "C5", "p17"},
                      Refusal{"p15", "C6", "p17"}, Refusal{"p15", "C7", "p17"},
                      Refusal{"p15", "C8", "p17"}, Refusal{"p15", "C9", "p17"},
                      Refusal{"p15", "C10", "p17"}),
    [](const ::testing::TestParamInfo<Refusal>& param) {
        return std::string(param.param.page) + "_without_" + param.param.omitted;
    });

// ---- Only the classification "ADMINISTRATIVO" skips p9. ----

struct Branch {
    int shift;          // place in the designed order; 8 is "ADMINISTRATIVO"
    int classification; // 1 "DIRECTO", 2 "INDIRECTO", 3 "ADMINISTRATIVO"
    const char* afterP7;
};

class BranchTest : public StationTest, public ::testing::WithParamInterface<Branch> {};

TEST_P(BranchTest, P9IsShownUnlessClassificationIsAdministrative) {
    const Branch b = GetParam();
    walkTo("P2");
    // Changing one's mind counts: the last click decides.
    answer("Clasificacion", b.classification == 3 ? 1 : 3);
    answer("Clasificacion", b.classification);
    answer("Turno", b.shift);
    walkTo("p7");
    answerPage("p7");
    next();
    EXPECT_EQ(visiblePage(), b.afterP7);

    // On to the end with both comment boxes empty.
    walkTo("p20");
    const bool skipped = QLatin1String(b.afterP7) == QLatin1String("p11");
    for (int n = 7; n <= 15; ++n)
        EXPECT_EQ(model().selected(QStringLiteral("P%1").arg(n)).has_value(), !skipped) << n;
    EXPECT_EQ(model().text("Comentarios"), QString());
    EXPECT_EQ(model().text("Comentarios2"), QString());
    EXPECT_TRUE(boxes_.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Classifications, BranchTest,
                         ::testing::Values(Branch{1, 3, "p11"}, Branch{8, 1, "p9"},
                                           Branch{8, 2, "p9"}, Branch{8, 3, "p11"},
                                           Branch{4, 1, "p9"}));

// ---- A double click on the next control is one click. ----

struct DoubleClick {
    const char* page;
    bool answered; // the page's questions answered before the double click
    const char* next;
};

class DoubleClickTest : public StationTest, public ::testing::WithParamInterface<DoubleClick> {};

TEST_P(DoubleClickTest, DoubleClickLeavesThePageOnce) {
    const DoubleClick d = GetParam();
    walkTo(d.page);
    if (d.answered)
        answerPage(d.page);
    // What the platform delivers: press and release, then the second press as a double click
    // and its release.
    QWidget* image2 = find("Image2");
    QTest::mouseClick(image2, Qt::LeftButton);
    QTest::mouseDClick(image2, Qt::LeftButton);
    QTest::mouseRelease(image2, Qt::LeftButton);
    EXPECT_EQ(visiblePage(), d.next);
    EXPECT_TRUE(boxes_.isEmpty());

    // Two separate clicks still count as two.
    answerPage(d.next);
    next();
    const QString afterNext = visiblePage();
    EXPECT_NE(afterNext, d.next);
    EXPECT_TRUE(boxes_.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Pages, DoubleClickTest,
                         ::testing::Values(DoubleClick{"p0", false, "P1"},
                                           DoubleClick{"P2", true, "p7"},
                                           DoubleClick{"p7", true, "p9"},
                                           DoubleClick{"p15", true, "p17"}));

// ---- The four groups of P2 stand side by side but never touch each other. ----

TEST_F(StationTest, ClassificationGroupsAreIndependent) {
    walkTo("P2");
    answer("Planta", 2);
    answer("Turno", 1);
    answer("Departamento", 17);
    answer("Clasificacion", 3);
    answer("Planta", 5);
    answer("Planta", 5); // the selected option again stays selected
    EXPECT_EQ(model().selected("Planta"), 5);
    EXPECT_EQ(model().selected("Turno"), 1);
    EXPECT_EQ(model().selected("Clasificacion"), 3);
    EXPECT_EQ(model().selected("Departamento"), 17);
    for (const survey::Question& q : model().questionnaire().page("P2")->questions) {
        int checked = 0;
        for (const survey::Option& option : q.options)
            checked += find<QRadioButton>(option.buttonName)->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, 1) << q.key.toStdString();
    }
    // "TERCERO" exists in its place but is never shown; "A" is the fourth option.
    EXPECT_FALSE(button("Turno", 3)->isVisible());
    EXPECT_EQ(button("Turno", 4)->text(), "A");
    EXPECT_TRUE(button("Turno", 4)->isVisible());
}

// ---- The saving page is not in the sequence's list. ----

TEST_F(StationTest, ClicksWhileSavingPageIsShownChangeNothing) {
    // The save runs synchronously inside the closing click, and a click can reach the window
    // only through its progress steps. The test puts the window into the state that those
    // clicks meet, exactly as the closing steps leave it before the save: the comments page
    // hidden, the saving page shown at (8, 8). Then it clicks the next control.
    walkTo("P19_1");
    find("P19_1")->hide();
    find("Panel1")->move(8, 8);
    find("Panel1")->show();
    auto* gauge = find<QProgressBar>("Pb");
    gauge->setValue(37);
    const QImage background = find<QLabel>("Image1")->pixmap().toImage();
    screenshot(window(), "Panel1");

    next();
    next();
    next();
    EXPECT_EQ(visiblePage(), "Panel1");
    EXPECT_FALSE(find("p20")->isVisible());
    EXPECT_TRUE(find("Image2")->isVisible());
    EXPECT_EQ(find<QLabel>("Image1")->pixmap().toImage(), background);
    EXPECT_EQ(gauge->value(), 37);
    EXPECT_TRUE(boxes_.isEmpty());
}

} // namespace
} // namespace sondix::test
