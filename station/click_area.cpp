#include "sondix/station/click_area.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace sondix::station {

namespace {

class ClickAreaAccessible : public QAccessibleWidget {
public:
    explicit ClickAreaAccessible(ClickArea* area) : QAccessibleWidget(area, QAccessible::Button) {}

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Queued: the press may open a message box, whose loop must not hold up the reply to
        // the screen reader.
        if (action == pressAction() && widget()->isEnabled() && widget()->isVisible())
            QMetaObject::invokeMethod(static_cast<ClickArea*>(widget()), &ClickArea::clicked,
                                      Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String(ClickArea::staticMetaObject.className()) &&
        object->isWidgetType())
        return new ClickAreaAccessible(static_cast<ClickArea*>(object));
    return nullptr;
}

} // namespace

ClickArea::ClickArea(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    // The keyboard reaches it; a pointer click leaves the focus where it was, as before.
    setFocusPolicy(Qt::TabFocus);
}

void ClickArea::registerAccessible() {
    static const bool registered = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    (void)registered;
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
