/*
 * Drives the survey window through its widgets, found by object name, and reports failure by
 * return value instead of asserting. The walk reads the visible page, looks up its questions in
 * the window's model, clicks an option for each and then the next control, until the comments page
 * shows. Clicks and keys are delivered synchronously, so the state read right after them already
 * reflects their effect.
 */
#include "respondent.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

namespace sondix::test {

const QStringList& stationPages() {
    static const QStringList pages = {"p0",  "P1",  "P2",  "p7",  "p9",    "p11",    "p12",
                                      "p14", "p15", "p17", "p18", "P19_1", "Panel1", "p20"};
    return pages;
}

QString Respondent::visiblePage() const {
    QStringList visible;
    for (const QString& name : stationPages()) {
        const QFrame* page = window_.findChild<QFrame*>(name);
        if (page && page->isVisible())
            visible.append(name);
    }
    // Two visible pages count as a failure just like none, so a page left showing under another
    // one is noticed.
    return visible.size() == 1 ? visible.first() : QString();
}

void Respondent::next() {
    if (QWidget* image2 = window_.findChild<QWidget*>(QStringLiteral("Image2")))
        QTest::mouseClick(image2, Qt::LeftButton);
}

bool Respondent::answer(const QString& key, int place) {
    // Places are 1-based: with five options, 1 to 5 pass and map to indexes 0 to 4, while 0 and 6
    // are refused before the list is indexed.
    const survey::Question* question = window_.model().questionnaire().question(key);
    if (!question || place < 1 || place > question->options.size())
        return false;
    auto* button = window_.findChild<QRadioButton*>(question->options[place - 1].buttonName);
    if (!button || !button->isVisible())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    // The button's own state decides, so a click that the window ignored or undid is reported as
    // false.
    return button->isChecked();
}

bool Respondent::type(const QString& memo, const QString& text) {
    auto* box = window_.findChild<QPlainTextEdit*>(memo);
    if (!box || !box->isVisible())
        return false;
    // Keys go in one at a time. Characters such as 'é' or '¿' have no plain key code here, so they
    // travel as the event's text with an unknown key.
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    return true;
}

QString Respondent::walkToComments(const Choice& choice) {
    const survey::Questionnaire& questionnaire = window_.model().questionnaire();
    // The page count bounds the walk, so pages that lead back to each other end in an error
    // instead of an endless loop. P19_1 has index 11, so showing every page before it still leaves
    // passes to spare.
    for (qsizetype guard = 0; guard < stationPages().size(); ++guard) {
        const QString current = visiblePage();
        if (current == QStringLiteral("P19_1"))
            return {};
        if (current.isEmpty())
            return QStringLiteral("no single page is visible");
        if (const survey::Page* page = questionnaire.page(current)) {
            for (const survey::Question& question : page->questions) {
                if (question.options.isEmpty())
                    continue;
                const int place = choice ? choice(question) : 1;
                if (!answer(question.key, place))
                    return QStringLiteral("cannot answer %1 with option %2")
                        .arg(question.key)
                        .arg(place);
            }
        }
        next();
        // An unchanged page means that the click was not accepted, for instance because an answer
        // is still required.
        if (visiblePage() == current)
            return QStringLiteral("stuck on %1").arg(current);
    }
    return QStringLiteral("never reached the comments page");
}

} // namespace sondix::test
