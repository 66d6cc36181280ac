#pragma once
// A survey window over a fresh station database in a temporary data home, with the boxes
// recorded instead of shown, and the steps a respondent takes.
#include "sondix/station/frm_encuesta.h"
#include "temp_env.h"

#include <QFrame>
#include <QList>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace sondix::test {

struct Box {
    QString kind;
    QString title;
    QString text;
};

inline const QString kMissingAnswers =
    QStringLiteral("Faltan respuestas, por favor contesta todas las opciones, gracias!");

// Every page panel of the window, in the order of the walk.
const QStringList& allPages();

// Writes the whole window as <screenshots>/<page>.png.
void screenshot(QWidget& window, const QString& page);

// Makes the fresh station database of the mapped C:\VEXA_Encuesta.
void makeStationDatabase(const TempDataHome& home);

class StationTest : public ::testing::Test {
protected:
    // wholeDesign: SetUp makes every questionnaire page at once, for tests that reach into them
    // from the title page; otherwise they are left to the respondent's first click.
    explicit StationTest(bool wholeDesign = true) : wholeDesign_(wholeDesign) {}
    void SetUp() override;
    void TearDown() override;

    station::TFrmEncuesta& window() { return *window_; }
    const survey::Model& model() { return window_->model(); }

    template <class T = QWidget> T* find(const QString& name) {
        T* widget = window_->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QRadioButton* button(const QString& key, int place);

    // The one page that is visible ("" and a failure when there is not exactly one).
    QString visiblePage();
    // Clicks the next control.
    void next();
    // Clicks the option of a radio question.
    void answer(const QString& key, int place);
    // Answers every radio question of a page with the option in that place (the first visible
    // one when there is none); skips the keys listed.
    void answerPage(const QString& page, int place = 1, const QStringList& skip = {});
    // From the title page, answers and leaves every page until the named one is shown. The
    // classification is "DIRECTO" unless the caller answered it.
    void walkTo(const QString& page);

    TempDataHome home_;
    QList<Box> boxes_;
    StationSettings settings_; // the window's sondix.ini; a test's constructor may set it

private:
    bool wholeDesign_;
    std::unique_ptr<station::TFrmEncuesta> window_;
};

} // namespace sondix::test
