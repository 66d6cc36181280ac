#pragma once
// The keyboard's focus made visible: once a key has been pressed, a ring of strong colour is
// drawn around the control that has the focus, above everything on the window, wherever the
// focus goes. A pointer press takes it away until the next key, so a respondent who only uses
// the mouse sees the window as designed.
#include <QPointer>
#include <QWidget>

namespace sondix::station {

class FocusRing : public QWidget {
    Q_OBJECT

public:
    explicit FocusRing(QWidget* window);
    ~FocusRing() override;

    // True once a key has been pressed in this process.
    bool keyboardUsed() const { return keyboardUsed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QWidget* window_;
    bool keyboardUsed_ = false;
    bool visibleFocus_ = false;
    QPointer<QWidget> target_;
};

} // namespace sondix::station
