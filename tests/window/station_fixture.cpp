/*
 * Drives a survey window with simulated mouse clicks and reads the outcome back from its widgets
 * and model. SetUp prepares the recorder and the database before the window exists, and the window
 * lives until TearDown. A walk repeats three steps: find the single visible page, answer its open
 * questions, click the next control. Answers are given as a question key and a place counted from
 * 1, which are turned into a button name through the questionnaire.
 */
#include "station_fixture.h"

#include "sondix/platform/application.h"
#include "sondix/platform/database.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QDir>
#include <QFrame>
#include <QTest>

namespace sondix::test {

const QStringList& allPages() {
    static const QStringList pages = {"p0",  "P1",  "P2",  "p7",  "p9",    "p11",    "p12",
                                      "p14", "p15", "p17", "p18", "P19_1", "Panel1", "p20"};
    return pages;
}

void screenshot(QWidget& window, const QString& page) {
    QDir().mkpath(QStringLiteral(SONDIX_SCREENSHOT_DIR));
    const QString file = QStringLiteral(SONDIX_SCREENSHOT_DIR "/%1.png").arg(page);
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

void makeStationDatabase(const TempDataHome& home) {
    // A fatal assertion leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(QDir().mkpath(home.stationFolder()));
    platform::createDatabase(kStationDatabasePath, databasePassword(),
                             schema::freshDatabaseStatements());
}

void StationTest::SetUp() {
    platform::setBoxRecorderForTests(
        [this](const QString& kind, const QString& title, const QString& text) {
            boxes_.append({kind, title, text});
        });
    ASSERT_NO_FATAL_FAILURE(makeStationDatabase(home_));
    window_ = std::make_unique<station::TFrmEncuesta>(settings_);
    window_->show();
    // The questionnaire pages are made when the respondent leaves the title page; the tests
    // reach into them from the title page.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    if (wholeDesign_)
        window_->completeDesign();
}

void StationTest::TearDown() {
    // The window goes while the recorder is still set; the recorder holds this fixture's pointer,
    // so it must be cleared before the fixture dies.
    window_.reset();
    platform::setBoxRecorderForTests({});
}

QRadioButton* StationTest::button(const QString& key, int place) {
    const survey::Question* question = model().questionnaire().question(key);
    EXPECT_NE(question, nullptr) << key.toStdString();
    if (!question || place < 1 || place > question->options.size())
        return nullptr;
    return find<QRadioButton>(question->options[place - 1].buttonName);
}

QString StationTest::visiblePage() {
    QStringList visible;
    for (const QString& name : allPages()) {
        // find records a failure for a page that has not been made, so this needs the whole design
        // in place.
        if (QFrame* page = find<QFrame>(name); page && page->isVisible())
            visible.append(name);
    }
    EXPECT_EQ(visible.size(), 1) << visible.join(u',').toStdString();
    return visible.size() == 1 ? visible.first() : QString();
}

void StationTest::next() {
    QTest::mouseClick(find(QStringLiteral("Image2")), Qt::LeftButton);
}

void StationTest::answer(const QString& key, int place) {
    if (QRadioButton* b = button(key, place))
        QTest::mouseClick(b, Qt::LeftButton);
}

void StationTest::answerPage(const QString& pageName, int place, const QStringList& skip) {
    const survey::Page* page = model().questionnaire().page(pageName);
    if (!page)
        return;
    for (const survey::Question& question : page->questions) {
        // A question that already has an answer is left alone, so a choice made before walkTo
        // survives the walk.
        if (question.options.isEmpty() || skip.contains(question.key) ||
            model().selected(question.key))
            continue;
        int chosen = place;
        // The size test comes first and keeps the index in range: place 5 of 4 options becomes 1.
        // The place must be at least 1.
        if (chosen > question.options.size() || !question.options[chosen - 1].visible)
            chosen = 1;
        answer(question.key, chosen);
    }
}

void StationTest::walkTo(const QString& target) {
    // From p0 to p20 takes 12 moves and a thirteenth look, within the 14 rounds allowed.
    for (int guard = 0; guard < allPages().size(); ++guard) {
        const QString current = visiblePage();
        if (current == target || current.isEmpty())
            return;
        answerPage(current);
        next();
        if (visiblePage() == current) {
            ADD_FAILURE() << "stuck on " << current.toStdString();
            return;
        }
    }
    ADD_FAILURE() << "never reached " << target.toStdString();
}

} // namespace sondix::test
