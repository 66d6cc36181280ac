#pragma once
// What a screen reader needs of the window that the platform's widgets do not say by
// themselves: a page is a panel of the window (the platform reads a plain frame as a window of
// its own, which is never the active one, so a screen reader dropped every focus change inside
// it), a question's options are a group named by the question, a page's title is a heading,
// and positions are the screen's own pixels when the window is scaled (the platform reports
// the design's pixels, too small by the scale factor).
#include "sondix/station/station_option.h"
#include <QFrame>
#include <QLabel>

namespace sondix::survey {
struct Option;
struct Question;
} // namespace sondix::survey

namespace sondix::station {

// A radio question as it is read: its text without a final colon ("SEÑALE SU PLANTA").
QString spokenQuestion(const survey::Question& question);
// One of its options: its caption, or the label of its column on a scale or service page.
QString optionLabel(const survey::Question& question, const survey::Option& option);
// An option with its question, as a screen reader reads it: "SEÑALE SU PLANTA: LINEA ROBLE".
QString spokenOption(const survey::Question& question, const survey::Option& option);

// A page of the window, or a question's box or row holding its options.
class StationGroup : public QFrame {
    Q_OBJECT

public:
    enum class Kind { Page, Question };
    StationGroup(QWidget* parent, Kind kind) : QFrame(parent), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A page's title, or a question's on the classification page.
class StationHeading : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
};

// A notice for a screen reader, which it reads as it is shown: the page turned while the focus
// stayed where it was. It draws nothing and takes no input.
class StationNotice : public QWidget {
    Q_OBJECT

public:
    StationNotice(QWidget* window, const QString& text);
};

// Shows a new notice on the window in place of the last one: a screen reader takes a notice
// shown again for one it has read.
void announce(QWidget* window, const QString& text);

// Makes the classes above, and the next control, known to the accessibility bus; once per
// process, after the application object exists.
void registerStationAccessibles();

// A rectangle in the window's pixels, as the screen shows it: scaled by the window's factor
// about the screen's origin.
QRect screenPixels(const QWidget* widget, const QRect& logical);

} // namespace sondix::station
