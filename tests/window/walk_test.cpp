// One respondent from the title page to the thanks page, as the station shows it. Every page
// is written as a PNG for looking at.
#include "station_fixture.h"

#include "sondix/art/art.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

namespace sondix::test {

namespace {

QImage pictureOf(QLabel* label) {
    return label ? label->pixmap().toImage() : QImage();
}

// Types text key by key, Return for a line break (accented letters included).
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class WalkTest : public StationTest {};

class TitlePageTest : public StationTest {
protected:
    TitlePageTest() : StationTest(false) {}
};

// A station waiting at its title page holds the information page only; the first click shows
// it, the other pages follow from the event loop without another click, and the respondent walks
// on as before.
TEST_F(TitlePageTest, QuestionnairePagesAreMadeWhenTheTitlePageIsLeft) {
    QTest::qWait(200); // whatever the window does after its first paint
    EXPECT_TRUE(find("P1")->isHidden());
    for (const QString& page : allPages().mid(allPages().indexOf("P2"), 10))
        EXPECT_EQ(window().findChild<QFrame*>(page), nullptr) << page.toStdString();
    EXPECT_TRUE(window().findChildren<QRadioButton*>().isEmpty());

    next();
    EXPECT_TRUE(find("P1")->isVisible());
    EXPECT_FALSE(find("p0")->isVisible());
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return window().findChild<QFrame*>(QStringLiteral("P19_1")) != nullptr; }));
    for (const QString& page : allPages())
        EXPECT_NE(window().findChild<QFrame*>(page), nullptr) << page.toStdString();
    walkTo(QStringLiteral("P19_1"));
    EXPECT_EQ(visiblePage(), "P19_1");
    EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(WalkTest, RespondentWalksFromTitleToThanksPage) {
    QFrame* p0 = find<QFrame>("p0");
    QWidget* image87 = find("Image87");
    QWidget* image18 = find("Image18");
    QWidget* image2 = find("Image2");
    QLabel* image1 = find<QLabel>("Image1");
    QLabel* image88 = find<QLabel>("Image88");

    // Start: the title page at (8, 8), the next control shown, the small pictures hidden.
    EXPECT_EQ(visiblePage(), "p0");
    EXPECT_EQ(p0->pos(), QPoint(8, 8));
    EXPECT_TRUE(image2->isVisible());
    EXPECT_FALSE(image87->isVisible());
    EXPECT_FALSE(image18->isVisible());
    const QImage background = pictureOf(image1);
    ASSERT_FALSE(background.isNull());
    // Held in one byte a pixel (its palette), with the picture's own pixels.
    EXPECT_EQ(background.depth(), 8);
    EXPECT_EQ(
        background.convertToFormat(QImage::Format_RGB32),
        QImage(QLatin1String(sondix::art::kBackground)).convertToFormat(QImage::Format_RGB32));
    // The end background is decoded for the thanks page only, not held from the title page on.
    EXPECT_TRUE(pictureOf(image88).isNull());
    screenshot(window(), "p0");

    // Every page in order; each scale page answered in its own column so that the model's
    // mirror of the buttons is visible in the values.
    const QList<std::pair<QString, int>> walk = {{"P1", 1},  {"P2", 2},  {"p7", 1},   {"p9", 2},
                                                 {"p11", 3}, {"p12", 4}, {"p14", 5},  {"p15", 3},
                                                 {"p17", 2}, {"p18", 1}, {"P19_1", 0}};
    next();
    for (const auto& [page, place] : walk) {
        ASSERT_EQ(visiblePage(), page);
        EXPECT_EQ(find(page)->pos(), QPoint(8, 8)) << page.toStdString();
        EXPECT_TRUE(image87->isVisible()) << page.toStdString();
        EXPECT_TRUE(image18->isVisible()) << page.toStdString();
        if (place > 0)
            answerPage(page, place);
        if (page == "P19_1") {
            type(find<QPlainTextEdit>("Memo1"), QStringLiteral("Más capacitación\ny buen trato"));
        }
        screenshot(window(), page);
        next();
    }
    EXPECT_TRUE(boxes_.isEmpty());

    // The thanks page: no next control, the background without the drawn button.
    ASSERT_EQ(visiblePage(), "p20");
    EXPECT_EQ(find("p20")->pos(), QPoint(8, 8));
    EXPECT_FALSE(image2->isVisible());
    EXPECT_TRUE(image87->isVisible());
    EXPECT_TRUE(image18->isVisible());
    const QImage endBackground = pictureOf(image88);
    ASSERT_FALSE(endBackground.isNull());
    EXPECT_NE(background, endBackground);
    EXPECT_EQ(endBackground.depth(), 8);
    EXPECT_EQ(
        endBackground.convertToFormat(QImage::Format_RGB32),
        QImage(QLatin1String(sondix::art::kEndBackground)).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(pictureOf(image1), endBackground);
    EXPECT_TRUE(find("BitBtn1")->isVisible());
    screenshot(window(), "p20");

    // The model mirrors every button clicked, and the comments as typed.
    for (const auto& [page, place] : walk) {
        for (const survey::Question& q : model().questionnaire().page(page)->questions) {
            if (q.kind == survey::QuestionKind::Comment)
                continue;
            EXPECT_EQ(model().selected(q.key), place) << q.key.toStdString();
            EXPECT_TRUE(button(q.key, place)->isChecked()) << q.key.toStdString();
        }
    }
    EXPECT_EQ(model().text("Comentarios"), QStringLiteral("Más capacitación\ny buen trato"));
    EXPECT_EQ(model().text("Comentarios2"), QString());

    // The place of the former button no longer reacts.
    next();
    EXPECT_EQ(visiblePage(), "p20");
    EXPECT_TRUE(boxes_.isEmpty());
}

} // namespace
} // namespace sondix::test
