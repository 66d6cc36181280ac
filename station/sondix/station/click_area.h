#pragma once
// A picture control without a picture: it draws nothing, so the background shows through, and
// reports a pointer click (press and release inside it). The second press of a double click is
// a double click, not a click, so a double click reports one click. The window's next control
// is one.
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

private:
    bool pressed_ = false;
};

} // namespace sondix::station
