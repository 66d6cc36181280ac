#include "sondix/station/click_area.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace sondix::station {

ClickArea::ClickArea(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    // The keyboard reaches it; a pointer click leaves the focus where it was, as before.
    setFocusPolicy(Qt::TabFocus);
}

void ClickArea::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

// QWidget would treat the second press of a double click as one more press, and its release
// as a second click.
void ClickArea::mouseDoubleClickEvent(QMouseEvent* event) {
    pressed_ = false;
    event->accept();
}

void ClickArea::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    if (lastKeyClick_.isValid() && lastKeyClick_.elapsed() < QApplication::doubleClickInterval())
        return;
    lastKeyClick_.start();
    emit clicked();
}

} // namespace sondix::station
