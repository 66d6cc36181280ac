// The layout figures hold the texts: measured with the form's font, Tahoma.
#include "sondix/survey/questionnaire.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace sondix::survey {
namespace {

const Questionnaire& q() {
    return Questionnaire::instance();
}

class Layout : public ::testing::Test {
protected:
    // Runs once, before the first SetUp(), so the font is registered by the time a test asks for
    // it.
    static void SetUpTestSuite() {
        // Qt silently substitutes another family when one is absent. exactMatch() reveals that,
        // and the file is loaded just in that case.
        if (!QFontInfo(QFont("Tahoma")).exactMatch())
            QFontDatabase::addApplicationFont("/usr/share/wine/fonts/tahoma.ttf");
    }
    void SetUp() override {
        font_ = QFont("Tahoma");
        // 12 × 96 / 72 = 16. A size in pixels keeps the measurements independent of the screen's
        // resolution.
        font_.setPixelSize(16); // 12 pt at 96 dpi
        ASSERT_EQ(QFontInfo(font_).family(), "Tahoma") << "fonts-wine provides Tahoma";
    }
    // Height of a row: its text wrapped within the page's text width.
    int rowHeight(const ScaleLayout& layout, const QString& text) const {
        // The 10000 px height leaves room for any wrapping; the result is the height the text
        // really takes, which is then padded and raised to the minimum.
        const QRect r = QFontMetrics(font_).boundingRect(QRect(0, 0, layout.textWidth, 10000),
                                                         Qt::TextWordWrap, text);
        return std::max(layout.minRowHeight, r.height() + layout.rowPadding);
    }
    QFont font_;
};

TEST_F(Layout, ScaleRowsFitTheirPageAndClearTheButtons) {
    const std::tuple<const char*, int, int, int, int> figures[] = {
        // page, labels top, faces top, first row top, first button x
        {"p7", 127, 160, 214, 420}, {"p9", 2, 35, 96, 420},  {"p11", 85, 118, 172, 420},
        {"p12", 5, 38, 89, 420},    {"p14", 3, 36, 86, 420}, {"p17", 117, 150, 204, 420},
        {"p18", 74, 107, 161, 420},
    };
    for (const auto& [name, labelsTop, facesTop, firstRowTop, firstButton] : figures) {
        SCOPED_TRACE(name);
        const Page& page = *q().page(name);
        const ScaleLayout& layout = page.layout;
        EXPECT_EQ(layout.labelsTop, labelsTop);
        EXPECT_EQ(layout.facesTop, facesTop);
        EXPECT_EQ(layout.firstRowTop, firstRowTop);
        // ASSERT, because the lines below index buttonX up to 4 and must not run on a shorter
        // list.
        ASSERT_EQ(layout.buttonX.size(), 5);
        EXPECT_EQ(layout.buttonX[0], firstButton);
        EXPECT_EQ(layout.labelX.size(), 5);
        EXPECT_EQ(layout.labelWidth.size(), 5);
        EXPECT_EQ(layout.faceX.size(), 5);
        EXPECT_GE(layout.rowGap, 1);
        EXPECT_LE(layout.rowGap, 6);
        EXPECT_TRUE(layout.rowLeft == 4 || layout.rowLeft == 7);
        EXPECT_LE(layout.rowLeft + layout.rowWidth, 784);
        // A button is 17 px wide, so the last one must start at least that far before the row's
        // end.
        EXPECT_LE(layout.buttonX[4] + 17, layout.rowWidth);
        EXPECT_LT(layout.textLeft + layout.textWidth, layout.buttonX[0]);

        // Stacks the rows as the page would: each starts one gap below the end of the one before.
        // From 214, two rows of 62 with gaps of 6 leave top at 350; without the trailing gap the
        // last row ends at 344, within the page height of 535.
        int top = layout.firstRowTop;
        for (const Question& question : page.questions) {
            const int height = rowHeight(layout, question.text);
            EXPECT_LE(height, 62) << question.text.toStdString() << ": more than three lines";
            top += height + layout.rowGap;
        }
        EXPECT_LE(top - layout.rowGap, 535) << "the last row runs off the page";
    }
}

TEST_F(Layout, ServiceCaptionsFitOneLineBeforeTheCaptionBoxes) {
    const Page& page = *q().page("p15");
    const ScaleLayout& layout = page.layout;
    // Fixed tops, unlike the stacked rows of the scale pages. The closest two are 27 apart (266
    // and 293), so rows 26 high do not overlap.
    EXPECT_EQ(layout.rowTops, QList<int>({179, 207, 237, 266, 293, 322, 352, 381, 410, 439}));
    EXPECT_EQ(layout.rowHeight, 26);
    EXPECT_EQ(layout.buttonX, QList<int>({432, 567, 695}));
    EXPECT_EQ(layout.captionBoxX, QList<int>({378, 511, 640}));
    EXPECT_EQ(layout.faceX, QList<int>({418, 548, 681}));
    EXPECT_EQ(page.instructionRect.topLeft(), QPoint(6, 38));
    EXPECT_EQ(page.instructionRect.width(), 764);
    ASSERT_EQ(page.questions.size(), layout.rowTops.size());
    const QFontMetrics metrics(font_);
    for (const Question& question : page.questions) {
        // horizontalAdvance() measures the caption unwrapped, so a text that needed a second line
        // would reach past 378 and fail.
        EXPECT_LT(layout.textLeft + metrics.horizontalAdvance(question.text), layout.captionBoxX[0])
            << question.text.toStdString();
    }
    // The instruction takes two lines of its box.
    const QRect instruction = metrics.boundingRect(QRect(0, 0, page.instructionRect.width(), 1000),
                                                   Qt::TextWordWrap, page.instruction);
    // Two lines measure one line spacing, from the first baseline to the second, plus the height
    // of a single line.
    EXPECT_EQ(instruction.height(), metrics.lineSpacing() + metrics.height());
    EXPECT_LE(instruction.height(), page.instructionRect.height());
}

TEST_F(Layout, ChoiceOptionsFitTheirGroupBoxes) {
    const QFontMetrics metrics(font_);
    for (const Question* question : q().radioQuestions()) {
        if (question->kind != QuestionKind::Choice)
            continue;
        for (const Option& option : question->options) {
            // Hidden options take up no room in the box, so their positions are not checked.
            if (!option.visible)
                continue;
            // A 17-px button, a gap and the caption, one line high.
            const QRect line(
                option.position,
                QSize(17 + 4 + metrics.horizontalAdvance(option.caption), metrics.height()));
            // The box is moved to the origin because option positions are relative to it, not to
            // the page.
            EXPECT_TRUE(QRect(QPoint(), question->box.size()).contains(line))
                << option.caption.toStdString();
        }
    }
}

TEST_F(Layout, CommentBoxesOnTheirPage) {
    const Page& page = *q().page("P19_1");
    const QRect pageRect(0, 0, 784, 535);
    // Each memo begins 29 px below its prompt. The first ends at 161 + 133 = 294, above the second
    // prompt at 302.
    const std::tuple<const char*, QPoint, QRect> comments[] = {
        {"Comentarios", {21, 132}, {21, 161, 753, 133}},
        {"Comentarios2", {21, 302}, {21, 331, 753, 133}},
    };
    for (const auto& [key, promptAt, memo] : comments) {
        const Question& question = *q().question(key);
        // Compares addresses: both lookups must lead to the same Page object, not to an equal
        // copy.
        EXPECT_EQ(q().pageOf(key), &page);
        EXPECT_EQ(question.titlePosition, promptAt);
        EXPECT_EQ(question.box, memo);
        EXPECT_TRUE(pageRect.contains(question.box));
    }
}

} // namespace
} // namespace sondix::survey
