#pragma once
// SIGTERM and SIGINT as a Qt signal on the window's thread. The handler only writes a byte to a
// socket pair; the notifier reads it in the event loop, where the station decides when it may
// end (never in the middle of a save's transaction).
#include <QObject>

class QSocketNotifier;

namespace sondix::station {

class EndSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; one instance per process.
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

signals:
    void endRequested();

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace sondix::station
