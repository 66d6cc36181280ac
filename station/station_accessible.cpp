/*
 * Gives Qt's accessibility layer interfaces for the station's own widgets and filters the updates
 * a screen reader receives. registerStationAccessibles() installs both halves: accessibleFor()
 * chooses an interface by class name, and passVisibleChanges() stands in front of the handler kept
 * in platformUpdate. The interfaces share one conversion of their rectangle to screen pixels. The
 * spoken texts come from the questionnaire, and announce() speaks by showing a tiny widget whose
 * name is the message.
 */
#include "sondix/station/station_accessible.h"

#include "sondix/station/click_area.h"

#include "sondix/survey/questionnaire.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>

namespace sondix::station {

namespace {

// The platform's interfaces with the rectangle on the screen's pixels.
class Accessible : public QAccessibleWidget {
public:
    Accessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QRect rect() const override { return screenPixels(widget(), QAccessibleWidget::rect()); }
};

class GroupAccessible : public Accessible {
public:
    explicit GroupAccessible(StationGroup* group)
        : Accessible(group, group->kind() == StationGroup::Kind::Page ? QAccessible::Pane
                                                                      : QAccessible::Grouping) {}
};

class HeadingAccessible : public Accessible {
public:
    explicit HeadingAccessible(StationHeading* heading)
        : Accessible(heading, QAccessible::Heading) {}

    // An accessible name set on the heading wins; the label's own text stands in only when that is
    // empty.
    QString text(QAccessible::Text t) const override {
        QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return static_cast<QLabel*>(widget())->text();
        return own;
    }
};

class OptionAccessible : public Accessible {
public:
    explicit OptionAccessible(StationOption* option)
        : Accessible(option, QAccessible::RadioButton) {}

    // The base class knows only a plain widget, so the radio button's checked state is added here.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return button()->text();
        return own;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    // A press on a disabled option falls through to the base class, which knows no press, so the
    // answer stays as it was.
    void doAction(const QString& action) override {
        // As a click: the option becomes the question's answer.
        if (action == pressAction() && button()->isEnabled())
            QMetaObject::invokeMethod(button(), &QAbstractButton::click, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    StationOption* button() const { return static_cast<StationOption*>(widget()); }
};

class ClickAreaAccessible : public Accessible {
public:
    explicit ClickAreaAccessible(ClickArea* area) : Accessible(area, QAccessible::Button) {}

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

class NoticeAccessible : public Accessible {
public:
    explicit NoticeAccessible(StationNotice* notice)
        : Accessible(notice, QAccessible::Notification) {}
};

// Qt asks a factory about an object's own class first, then about each base class in turn. An
// exact match is therefore enough for subclasses too, and the static_casts in accessibleFor()
// hold.
template <class Widget> bool is(const QString& className) {
    return className == QLatin1String(Widget::staticMetaObject.className());
}

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (is<StationGroup>(className))
        return new GroupAccessible(static_cast<StationGroup*>(object));
    if (is<StationHeading>(className))
        return new HeadingAccessible(static_cast<StationHeading*>(object));
    if (is<StationOption>(className))
        return new OptionAccessible(static_cast<StationOption*>(object));
    if (is<StationNotice>(className))
        return new NoticeAccessible(static_cast<StationNotice*>(object));
    if (is<ClickArea>(className))
        return new ClickAreaAccessible(static_cast<ClickArea*>(object));
    // Null leaves the widget to Qt's other factories, or to the next base class.
    return nullptr;
}

// The handler displaced at registration. Null is a valid value: Qt then notifies the platform
// itself.
QAccessible::UpdateHandler platformUpdate = nullptr;

// A control gets its name while its page is made, out of sight: a screen reader reads the name
// when the control is shown, and the hundreds of changes of a page made as the respondent
// turns the title page would flood it (Orca then drops what comes next, the page turn among
// it). Changes of names that nobody can see are not passed on. So with the saving page's
// gauge, whose every step would flood it before the thanks page: only its end is passed on.
bool passed(QAccessibleEvent* event) {
    const QObject* object = event->object();
    if (!object || !object->isWidgetType())
        return true;
    const QAccessible::Event type = event->type();
    if (type == QAccessible::NameChanged || type == QAccessible::DescriptionChanged)
        return static_cast<const QWidget*>(object)->isVisible();
    if (type == QAccessible::ValueChanged) {
        // With a maximum of 40, the values 0 to 39 are dropped and 40 is passed on.
        if (const auto* gauge = qobject_cast<const QProgressBar*>(object))
            return gauge->value() >= gauge->maximum();
    }
    return true;
}

void passVisibleChanges(QAccessibleEvent* event) {
    if (!passed(event))
        return;
    // updateAccessibility() calls whichever handler is installed, so this one steps aside for the
    // call; otherwise it would call itself without end. An update raised during the call goes out
    // unfiltered.
    QAccessible::installUpdateHandler(platformUpdate);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(passVisibleChanges);
}

} // namespace

// Drops one final colon, since spokenOption() adds its own: " Edad: " becomes "Edad", and an
// option reads "Edad: 30" rather than "Edad:: 30".
QString spokenQuestion(const survey::Question& question) {
    QString asked = question.text.trimmed();
    if (asked.endsWith(QLatin1Char(':')))
        asked.chop(1);
    return asked;
}

// The option's own caption comes first, then the label of the page's scale column with the same
// value. Empty when the question has no page, the page no scale, or no column matches.
QString optionLabel(const survey::Question& question, const survey::Option& option) {
    if (!option.caption.isEmpty())
        return option.caption;
    const survey::Questionnaire& questionnaire = survey::Questionnaire::instance();
    const survey::Page* page = questionnaire.pageOf(question.key);
    if (!page || !page->scale)
        return {};
    for (const survey::ScaleColumn& column : questionnaire.scale(*page->scale).columns) {
        if (column.value == option.value)
            return column.label;
    }
    return {};
}

QString spokenOption(const survey::Question& question, const survey::Option& option) {
    return spokenQuestion(question) + QStringLiteral(": ") + optionLabel(question, option);
}

// The name is set while the widget is still hidden, so passed() drops that change and the text is
// announced by the showing alone. The single pixel lets clicks through and takes no focus.
StationNotice::StationNotice(QWidget* window, const QString& text) : QWidget(window) {
    setObjectName(QStringLiteral("Anuncio"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text);
    setGeometry(0, 0, 1, 1);
}

// The window keeps one notice at most. A new widget for each message means that even a repeated
// text is shown, and so announced, afresh.
void announce(QWidget* window, const QString& text) {
    delete window->findChild<StationNotice*>(QString(), Qt::FindDirectChildrenOnly);
    auto* notice = new StationNotice(window, text);
    notice->lower(); // beneath the background: nothing of it is ever seen
    notice->show();
}

void registerStationAccessibles() {
    // Runs once only: a second installation would store passVisibleChanges itself in
    // platformUpdate, and forwarding would never end.
    static const bool registered = [] {
        QAccessible::installFactory(accessibleFor);
        platformUpdate = QAccessible::installUpdateHandler(passVisibleChanges);
        return true;
    }();
    (void)registered;
}

QRect screenPixels(const QWidget* widget, const QRect& logical) {
    const qreal factor = widget->devicePixelRatioF();
    const QScreen* screen = widget->screen();
    if (qFuzzyCompare(factor, qreal(1)) || !screen || logical.isNull())
        return logical;
    // Only the offset within the screen is scaled, because Qt keeps a screen's origin in unscaled
    // pixels. At factor 1.5 with the origin at (1920, 0), a 200 x 50 rectangle at (2020, 100)
    // becomes 300 x 75 at (2070, 150).
    const QPoint origin = screen->geometry().topLeft();
    const QPointF at = QPointF(logical.topLeft() - origin) * factor + origin;
    return QRectF(at, QSizeF(logical.size()) * factor).toAlignedRect();
}

} // namespace sondix::station
