#pragma once
// The idle reset of a shared kiosk: a respondent who walks away must not leave their answers on
// screen for the next person. After a time without a key press, click or touch on a
// questionnaire page, a notice over the page counts down; any input takes it away and keeps
// every answer; when it runs out, the station starts afresh (expired()). On the thanks page the
// station starts afresh after the same time, without a notice. Title and saving pages never
// expire.
//
// Everything runs on the window's thread: an application-wide event filter sees the input and
// two timers count.
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace sondix::station {

class IdleReset : public QObject {
    Q_OBJECT

public:
    enum class Watch {
        Off,           // title and saving pages
        Questionnaire, // the notice, then expired()
        Thanks,        // expired() at once
    };

    // With idleSeconds 0 it never does anything. The notice is a child of `window`, above
    // everything on it.
    IdleReset(QWidget* window, int idleSeconds, int noticeSeconds);
    ~IdleReset() override;

    // What the page now shown asks of the watch; the idle time starts again, `readingSeconds`
    // longer on a page that only asks to be read.
    void watch(Watch what, int readingSeconds = 0);

    bool noticeShown() const;
    // The seconds the notice still shows.
    int secondsLeft() const { return left_; }

signals:
    void expired();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restartIdle();
    void idleTimeReached();
    void tick();
    void showNotice();
    void hideNotice();
    void updateCountdown();

    QWidget* window_;
    int idleSeconds_;
    int noticeSeconds_;
    Watch watch_ = Watch::Off;
    QTimer idle_;
    QTimer tick_;
    int left_ = 0;
    QDeadlineTimer reading_;
    QFrame* notice_ = nullptr;
    QFrame* noticeBox_ = nullptr;
    QLabel* countdown_ = nullptr;
    QPushButton* goOn_ = nullptr;
    QPointer<QWidget> focusBefore_;
};

} // namespace sondix::station
