/*
 * Turns SIGTERM and SIGINT into a Qt signal. The handler writes one byte into a socket pair, and
 * the notifier on the other end has the event loop call readSignal, which emits endRequested
 * outside the handler. The pair is global, as a handler receives no object, so only one EndSignals
 * may live at a time.
 */
#include "sondix/station/end_signals.h"

#include "sondix/platform/error.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sondix::station {

namespace {

int pipeEnds[2] = {-1, -1};

extern "C" void onEndSignal(int /*signal*/) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(pipeEnds[0], &byte, 1);
    errno = saved;
}

} // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0)
        throw platform::Error(QStringLiteral("Cannot watch for SIGTERM: socketpair failed."));
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            throw platform::Error(QStringLiteral("Cannot watch for SIGTERM: sigaction failed."));
    }
}

EndSignals::~EndSignals() {
    // The default actions return before the ends close, so no later signal makes the handler write
    // to a closed descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT})
        (void)::sigaction(signal, &action, nullptr);
    delete notifier_;
    notifier_ = nullptr;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void EndSignals::readSignal() {
    char bytes[16];
    // The non-blocking read ends once the socket is empty; signals that arrived together give one
    // endRequested.
    while (::read(pipeEnds[1], bytes, sizeof bytes) > 0) {
    }
    emit endRequested();
}

} // namespace sondix::station
