#pragma once
// A picture control without a picture: it draws nothing, so the background shows through, and
// reports a pointer click (press and release inside it). The second press of a double click is
// a double click, not a click, so a double click reports one click. The window's next control
// is one.
//
// It is also a button for the keyboard and for screen readers: Tab reaches it (a pointer click
// does not take the focus), Enter, Return or Space on it is a click, held down it is one click,
// and a second press within the double-click time is no click, as the second press of a double
// click is none. Screen readers see a button named by its accessible name, which they can press
// (registerStationAccessibles).
#include <QElapsedTimer>
#include <QWidget>

namespace sondix::station {

class ClickArea : public QWidget {
    Q_OBJECT

public:
    explicit ClickArea(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool pressed_ = false;
    QElapsedTimer lastKeyClick_;
};

} // namespace sondix::station
