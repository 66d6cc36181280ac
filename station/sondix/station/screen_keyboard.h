#pragma once
// Tactil=si: an on-screen keyboard for the comments, with the letters of Spanish (ñ, the
// accented vowels, ü) and "¿" "¡". It opens when a comment box takes the focus (a tap in it) and
// lies over the other box, never over the one it types into; its keys take no focus, so the
// box keeps its caret. "Ocultar" closes it, so that the other box can be tapped.
//
// Ours rather than Qt's virtual keyboard: that one is a window of its own drawn by Qt Quick,
// which the kiosk's compositor would lay over the whole survey like any other window, and it
// would bring the QML runtime into a station that needs one page of keys.
#include <QFrame>
#include <QList>
#include <QPointer>

class QPlainTextEdit;
class QPushButton;

namespace sondix::station {

class ScreenKeyboard : public QFrame {
    Q_OBJECT

public:
    // On the comments page; hidden until a box is served.
    explicit ScreenKeyboard(QWidget* page);

    // A comment box the keyboard serves whenever it takes the focus or is tapped.
    void attach(QPlainTextEdit* box);

    // Makes the keyboard type into a box from now on and shows it where it leaves the box free.
    void serve(QPlainTextEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void type(const QString& key);
    void setShift(bool on);

    QPointer<QPlainTextEdit> box_;
    QList<QPushButton*> letters_;
    bool shift_ = false;
};

} // namespace sondix::station
