#include "sondix/station/idle_reset.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace sondix::station {

namespace {

// Input that shows a person is there. Pointer moves alone do not: a draught or a nudged mouse
// is nobody answering.
bool isInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

IdleReset::IdleReset(QWidget* window, int idleSeconds, int noticeSeconds)
    : QObject(window), window_(window), idleSeconds_(idleSeconds), noticeSeconds_(noticeSeconds) {
    if (idleSeconds_ <= 0)
        return;
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, &IdleReset::idleTimeReached);
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &IdleReset::tick);
    qApp->installEventFilter(this);
}

IdleReset::~IdleReset() {
    if (idleSeconds_ > 0)
        qApp->removeEventFilter(this);
}

void IdleReset::watch(Watch what, int readingSeconds) {
    if (idleSeconds_ <= 0)
        return;
    watch_ = what;
    hideNotice();
    // The reading time counts from the page's start: an input restarts the idle time after
    // whatever is left of it.
    reading_.setRemainingTime(std::max(readingSeconds, 0) * qint64{1000});
    if (watch_ == Watch::Off)
        idle_.stop();
    else
        restartIdle();
}

void IdleReset::restartIdle() {
    idle_.start(static_cast<int>(idleSeconds_ * qint64{1000} + reading_.remainingTime()));
}

bool IdleReset::noticeShown() const {
    return notice_ && !notice_->isHidden();
}

bool IdleReset::eventFilter(QObject* watched, QEvent* event) {
    if (watch_ == Watch::Off || !isInput(event))
        return QObject::eventFilter(watched, event);
    if (noticeShown()) {
        // The input that takes the notice away does nothing else: a press meant for the notice
        // never answers a question or turns a page underneath.
        hideNotice();
        restartIdle();
        return true;
    }
    restartIdle();
    return QObject::eventFilter(watched, event);
}

void IdleReset::idleTimeReached() {
    if (watch_ == Watch::Thanks)
        emit expired();
    else if (watch_ == Watch::Questionnaire)
        showNotice();
}

void IdleReset::showNotice() {
    if (!notice_) {
        // A veil over the whole window, so that no click reaches the page, and the notice in
        // its middle.
        notice_ = new QFrame(window_);
        notice_->setObjectName(QStringLiteral("AvisoInactividad"));
        notice_->setAutoFillBackground(true);
        QPalette veil = notice_->palette();
        veil.setColor(QPalette::Window, QColor(0, 0, 0, 96));
        notice_->setPalette(veil);
        auto* box = new QFrame(notice_);
        box->setFrameStyle(QFrame::Panel | QFrame::Raised);
        box->setLineWidth(2);
        box->setAutoFillBackground(true);
        box->setPalette(window_->palette());
        box->setAccessibleName(QStringLiteral("Aviso"));
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(16);
        auto* title = new QLabel(QStringLiteral("¿Sigues ahí?"), box);
        QFont bold = window_->font();
        bold.setBold(true);
        bold.setPixelSize(24);
        title->setFont(bold);
        title->setAlignment(Qt::AlignCenter);
        countdown_ = new QLabel(box);
        countdown_->setObjectName(QStringLiteral("CuentaRegresiva"));
        QFont text = window_->font();
        text.setPixelSize(16);
        countdown_->setFont(text);
        countdown_->setWordWrap(true);
        countdown_->setAlignment(Qt::AlignCenter);
        goOn_ = new QPushButton(QStringLiteral("Seguir con la encuesta"), box);
        goOn_->setObjectName(QStringLiteral("SeguirEncuesta"));
        goOn_->setFont(text);
        layout->addWidget(title);
        layout->addWidget(countdown_);
        layout->addWidget(goOn_, 0, Qt::AlignCenter);
        box->setFixedWidth(440);
        noticeBox_ = box;
    }
    left_ = noticeSeconds_;
    updateCountdown();
    // Its height for its width with the countdown's text, so that no line is cut at any size.
    QLayout* layout = noticeBox_->layout();
    layout->activate();
    noticeBox_->setFixedHeight(std::max(layout->totalHeightForWidth(noticeBox_->width()),
                                        layout->totalMinimumSize().height()));
    notice_->setGeometry(window_->rect());
    noticeBox_->move((notice_->width() - noticeBox_->width()) / 2,
                     (notice_->height() - noticeBox_->height()) / 2);
    // A box left open (the refusal of an incomplete page) would cover the notice: it goes, the
    // notice replaces it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            box->reject();
    }
    focusBefore_ = QApplication::focusWidget();
    notice_->raise();
    notice_->show();
    goOn_->setFocus(Qt::OtherFocusReason);
    QAccessibleEvent alert(countdown_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    tick_.start();
}

void IdleReset::hideNotice() {
    tick_.stop();
    if (!noticeShown())
        return;
    notice_->hide();
    if (focusBefore_ && focusBefore_->isVisible())
        focusBefore_->setFocus(Qt::OtherFocusReason);
}

void IdleReset::tick() {
    if (--left_ > 0) {
        updateCountdown();
        return;
    }
    tick_.stop();
    watch_ = Watch::Off;
    emit expired();
}

void IdleReset::updateCountdown() {
    countdown_->setText(left_ == 1
                            ? QStringLiteral("La encuesta volverá a empezar en 1 segundo y tus "
                                             "respuestas se borrarán.")
                            : QStringLiteral("La encuesta volverá a empezar en %1 segundos y tus "
                                             "respuestas se borrarán.")
                                  .arg(left_));
}

} // namespace sondix::station
