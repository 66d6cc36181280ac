// Tactil=si on the window itself: every visible option is a cell that a finger can hit on a
// 1920 x 1080 screen (the design scaled by 1.8), that holds the circle the design draws, that
// overlaps no other option of its question, and whose corners choose that option.
#include "station_fixture.h"

#include "sondix/station/station_option.h"
#include "sondix/survey/questionnaire.h"

#include <QTest>

namespace sondix::test {
namespace {

constexpr double kFullHdScale = 1080.0 / 600.0;
constexpr double kFinger = 44; // pixels on the screen

class TouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeStationDatabase(home_));
        StationSettings touch;
        touch.touch = true;
        touch_ = std::make_unique<station::TFrmEncuesta>(touch);
        design_ = std::make_unique<station::TFrmEncuesta>();
        for (station::TFrmEncuesta* window : {touch_.get(), design_.get()}) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            window->completeDesign();
        }
    }
    void TearDown() override {
        touch_.reset();
        design_.reset();
    }

    TempDataHome home_;
    std::unique_ptr<station::TFrmEncuesta> touch_;
    std::unique_ptr<station::TFrmEncuesta> design_;
};

TEST_F(TouchTest, EveryOptionIsACellAFingerHitsHoldingItsCircle) {
    int checked = 0;
    for (const survey::Question* question : survey::Questionnaire::instance().radioQuestions()) {
        QList<QRect> cells;
        for (const survey::Option& option : question->options) {
            if (!option.visible)
                continue;
            SCOPED_TRACE(option.buttonName.toStdString());
            auto* cell = touch_->findChild<station::StationOption*>(option.buttonName);
            auto* drawn = design_->findChild<QRadioButton*>(option.buttonName);
            ASSERT_TRUE(cell && drawn);
            const QRect rect = cell->geometry();
            const QWidget* row = cell->parentWidget();
            EXPECT_GE(rect.width() * kFullHdScale, kFinger);
            // As high as a finger, or as high as its row allows: a scale or service row's
            // inside, a classification line's 23 pixels (the design's lines lie 23 apart).
            const int allowed =
                question->kind == survey::QuestionKind::Choice ? 23 : row->height() - 4;
            EXPECT_TRUE(rect.height() * kFullHdScale >= kFinger || rect.height() >= allowed)
                << rect.height() << " in a row of " << row->height();
            EXPECT_TRUE(rect.contains(drawn->geometry())) << "the circle moved";
            EXPECT_TRUE(row->rect().contains(rect));
            for (const QRect& other : cells)
                EXPECT_FALSE(other.intersects(rect)) << "two options of a question overlap";
            cells.append(rect);
            // A tap near either corner chooses this option.
            for (const QPoint& at : {QPoint(2, 2), QPoint(rect.width() - 3, rect.height() - 3)}) {
                cell->setChecked(false);
                QTest::mouseClick(cell, Qt::LeftButton, {}, at);
                EXPECT_TRUE(cell->isChecked());
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
}

} // namespace
} // namespace sondix::test
