/*
 * Lets a radio button answer clicks over a whole cell while its picture stays where it was placed.
 */
#include "sondix/station/station_option.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace sondix::station {

void StationOption::setCell(const QRect& cell) {
    // Must precede setGeometry(), which overwrites the position read here: an option at (110, 60)
    // in a cell at (100, 50) is drawn at (10, 10).
    drawn_ = QRect(geometry().topLeft() - cell.topLeft(), geometry().size());
    setGeometry(cell);
}

bool StationOption::hitButton(const QPoint& pos) const {
    return drawn_.isNull() ? QRadioButton::hitButton(pos) : rect().contains(pos);
}

void StationOption::paintEvent(QPaintEvent* event) {
    if (drawn_.isNull()) {
        QRadioButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (isDown()) {
        // Pressed: the cell lit, edged in the window's text colour.
        painter.fillRect(rect(), QColor(255, 255, 255, 150));
        painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    // Without this the style would lay the button out over the whole cell.
    option.rect = drawn_;
    style()->drawControl(QStyle::CE_RadioButton, &option, &painter, this);
}

} // namespace sondix::station
