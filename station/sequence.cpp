// The page sequence: the page convention, the answered flags and the next control's click. The
// visible page is the sequence's whole state; there is no page index of its own.
#include "sondix/station/click_area.h"
#include "sondix/station/focus_ring.h"
#include "sondix/station/frm_encuesta.h"
#include "sondix/station/idle_reset.h"
#include "sondix/station/station_accessible.h"
#include "sondix/station/station_stage.h"

#include "sondix/art/art.h"
#include "sondix/platform/application.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace sondix::station {

using survey::Page;
using survey::Question;
using survey::QuestionKind;

namespace {

// A page's own visibility, whether or not the window is on screen yet.
bool shown(const QWidget* page) {
    return !page->isHidden();
}

// A page's place in the window: its top moves to 8 first, then its left.
void placePage(QWidget* page) {
    page->move(page->x(), 8);
    page->move(8, 8);
}

} // namespace

void TFrmEncuesta::showPage(QFrame* page) {
    placePage(page);
    page->show();
    focusFirstControl(page);
    announcePage(page);
    watchIdle();
}

void TFrmEncuesta::announcePage(QWidget* page) {
    // A screen reader reads the page's name when the focus moves into it; where the focus
    // stays outside (on the next control, past a page without controls), it is told.
    // The first page is read with the window's name as the window opens.
    const QWidget* focus = QApplication::focusWidget();
    if (isVisible() && (!focus || !page->isAncestorOf(focus)))
        announce(this, page->accessibleName());
}

void TFrmEncuesta::focusFirstControl(QWidget* page) {
    const QList<QWidget*> controls = page->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled() &&
            control->isVisibleTo(page)) {
            // A caret blinking in a comment box nobody clicked would be new to a respondent who
            // only uses the mouse: a text box gets the focus once the keyboard has been used.
            if (control->inherits("QPlainTextEdit") && !focusRing_->keyboardUsed())
                break;
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (Image2->isVisibleTo(this))
        Image2->setFocus(Qt::OtherFocusReason);
}

void TFrmEncuesta::watchIdle() {
    if (!idle_)
        return;
    if (shown(p20))
        idle_->watch(IdleReset::Watch::Thanks);
    else if (shown(p0) || shown(Panel1))
        idle_->watch(IdleReset::Watch::Off);
    else
        idle_->watch(IdleReset::Watch::Questionnaire, readingSeconds());
}

int TFrmEncuesta::readingSeconds() const {
    // A page that only asks to be read gets the time a slow reader needs on top of the idle
    // time: its words at 100 a minute (the information page's 169 words, 102 s).
    constexpr int kWordsPerMinute = 100;
    for (const Page& page : model_.questionnaire().pages()) {
        if (!page.questions.isEmpty() || page.paragraphs.isEmpty())
            continue;
        const QWidget* panel = findChild<QWidget*>(page.name);
        if (!panel || panel->isHidden())
            continue;
        qsizetype words = 0;
        for (const survey::Paragraph& paragraph : page.paragraphs)
            words += paragraph.text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
        return static_cast<int>((words * 60 + kWordsPerMinute - 1) / kWordsPerMinute);
    }
    return 0;
}

void TFrmEncuesta::hidePage(QFrame* page) {
    page->hide();
}

void TFrmEncuesta::optionSelected(const QString& key, int place) {
    model_.select(key, place);
    answered_[key] = true;
    unmark(key);
}

void TFrmEncuesta::markUnanswered(const QString& pageName) {
    const Page* page = model_.questionnaire().page(pageName);
    if (!page)
        return;
    QWidget* first = nullptr;
    for (const Question& question : page->questions) {
        QFrame* box = questionBoxes_.value(question.key);
        if (question.kind == QuestionKind::Comment || answered_.value(question.key) || !box)
            continue;
        QFrame*& mark = unansweredMarks_[question.key];
        if (!mark) {
            // A frame over the question that lets every click through to it.
            mark = new QFrame(box->parentWidget());
            mark->setObjectName(QStringLiteral("FaltaRespuesta"));
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            mark->setFocusPolicy(Qt::NoFocus);
            mark->setStyleSheet(QStringLiteral("QFrame { border: 3px solid #d00000; }"));
            mark->setGeometry(box->geometry().adjusted(-3, -3, 3, 3));
        }
        mark->show();
        mark->raise();
        box->setAccessibleDescription(QStringLiteral("Falta responder"));
        if (!first) {
            const QList<QWidget*> options = box->findChildren<QWidget*>();
            for (QWidget* option : options) {
                if (option->inherits("QRadioButton") && option->isVisibleTo(box)) {
                    first = option;
                    break;
                }
            }
        }
    }
    // A screen reader reads the focused option with its question and its description.
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

void TFrmEncuesta::unmark(const QString& key) {
    if (QFrame* mark = unansweredMarks_.take(key))
        mark->deleteLater();
    if (QFrame* box = questionBoxes_.value(key))
        box->setAccessibleDescription(QString());
}

bool TFrmEncuesta::pageAnswered(const QString& pageName) const {
    const Page* page = model_.questionnaire().page(pageName);
    if (!page)
        return true;
    for (const Question& question : page->questions) {
        if (question.kind != QuestionKind::Comment && !answered_.value(question.key))
            return false;
    }
    return true;
}

void TFrmEncuesta::leavePage(QFrame* page, QFrame* next) {
    if (!pageAnswered(page->objectName())) {
        markUnanswered(page->objectName());
        platform::showMessage(
            QStringLiteral("Faltan respuestas, por favor contesta todas las opciones, gracias!"));
        return;
    }
    hidePage(page);
    showPage(next);
}

void TFrmEncuesta::Image2Click() {
    // The first visible page of this list acts. The saving page and the thanks page are not in
    // it, so a click while either is shown does nothing.
    if (shown(p0)) {
        // A central server is connected to, and the station database checked, while the
        // respondent answers, not during the save.
        concentrators_.openAhead();
        save_->checkAhead();
        startDesign();
        hidePage(p0);
        showPage(P1);
        Image87->show();
        Image18->show();
        return;
    }
    // Every page the walk may go to must exist by now.
    completeDesign();
    if (shown(P1)) {
        leavePage(P1, P2);
    } else if (shown(P2)) {
        leavePage(P2, p7);
    } else if (shown(p7)) {
        leavePage(p7, RadioButton34->isChecked() ? p11 : p9);
    } else if (shown(p9)) {
        leavePage(p9, p11);
    } else if (shown(p11)) {
        leavePage(p11, p12);
    } else if (shown(p12)) {
        leavePage(p12, p14);
    } else if (shown(p14)) {
        leavePage(p14, p15);
    } else if (shown(p15)) {
        leavePage(p15, p17);
    } else if (shown(p17)) {
        leavePage(p17, p18);
    } else if (shown(p18)) {
        leavePage(p18, P19_1);
    } else if (shown(P19_1)) {
        closeQuestionnaire();
    }
}

void TFrmEncuesta::closeQuestionnaire() {
    // The comments page is hidden before the save, so a click that arrives while the save
    // processes events finds no page of the list and never starts a second save.
    hidePage(P19_1);
    showPage(Panel1);
    model_.setText(QStringLiteral("Comentarios"), Memo1->toPlainText());
    model_.setText(QStringLiteral("Comentarios2"), Memo3->toPlainText());
    GuardarDatos();
    if (leaving_)
        return; // ended during the save
    hidePage(Panel1);
    // The thanks page is placed before the background changes and shown after it.
    placePage(p20);
    Image88->setPixmap(stationPicture(QLatin1String(art::kEndBackground)));
    Image1->setPixmap(Image88->pixmap());
    Image2->hide();
    p20->show();
    focusFirstControl(p20);
    announcePage(p20);
    watchIdle();
}

} // namespace sondix::station
