/*
 * Draws a frame around the focused widget of its window while the keyboard is in use. An
 * application-wide event filter turns it on at a key press and off at a mouse press or touch, and
 * lets the events through. Focus changes and the target's own moves lead to follow, which places
 * or hides the frame.
 */
#include "sondix/station/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace sondix::station {

namespace {

constexpr int kWidth = 3;

} // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window), window_(window) {
    setObjectName(QStringLiteral("FocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &FocusRing::follow);
}

FocusRing::~FocusRing() {
    qApp->removeEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        keyboardUsed_ = true;
        if (!visibleFocus_) {
            visibleFocus_ = true;
            follow();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (visibleFocus_) {
            visibleFocus_ = false;
            hide();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The ring's own move and show events pass here too; without the target test they would
        // call follow from within itself.
        if (visibleFocus_ && watched == target_)
            follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::follow() {
    QWidget* focus = QApplication::focusWidget();
    target_ = focus;
    // isAncestorOf accepts only widgets in the same window, so a focused button in a message box
    // gets no ring.
    if (!visibleFocus_ || !focus || focus == this || !window_->isAncestorOf(focus) ||
        !focus->isVisible()) {
        hide();
        return;
    }
    const QRect area(focus->mapTo(window_, QPoint(0, 0)), focus->size());
    // Three blue pixels and a white one lie outside the widget on each side: a 100 x 20 button
    // gets a 108 x 28 ring.
    setGeometry(area.adjusted(-kWidth - 1, -kWidth - 1, kWidth + 1, kWidth + 1));
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Dark blue inside a white edge: it stands out on the light pages and on the dark veil.
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 70, 160));
    const QRect r = rect().adjusted(1, 1, -1, -1);
    painter.drawRect(QRect(r.left(), r.top(), r.width(), kWidth));
    // In a ring 28 pixels high, bottom() is 26, the last row inside the white edge, so this band
    // fills rows 24 to 26.
    painter.drawRect(QRect(r.left(), r.bottom() - kWidth + 1, r.width(), kWidth));
    painter.drawRect(QRect(r.left(), r.top(), kWidth, r.height()));
    painter.drawRect(QRect(r.right() - kWidth + 1, r.top(), kWidth, r.height()));
}

} // namespace sondix::station
