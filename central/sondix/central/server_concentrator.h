#pragma once
// The concentrator on a central PostgreSQL server, and the responses it holds read back.
//
// Every response goes in with its digest, through the server's receiving function
// (sondix_recibir_respuestas): the digest's unique key makes the server keep each response once,
// so the insert never reads another row. What it does not insert was already there; a refusal
// on any other key fails the forwarding. A station login (sondix_estacion) may only call that
// function. A login that may also read (the facilitator's, in both roles) has the Id clashes
// counted as the file concentrator counts them.
#include "sondix/connection_strings.h"
#include "sondix/survey/concentrator.h"
#include "sondix/survey/response.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace sondix::central {

class Session;

// Connects to the server the URI names (no password in it: libpq finds it). The time-out bounds
// the connection, every statement and a silent network, as the file concentrator's command
// time-out bounds its waits.
std::unique_ptr<survey::Concentrator>
openServerConcentrator(const QString& uri, int timeoutSeconds = kConcentratorCommandTimeout);

class PendingSession;

// A server concentrator opened ahead without its opener ever waiting: the connection and the
// first round trip (setupCommands) go a step at a time whenever advance() is called, and
// dropping it abandons them at once (the socket closed, nothing left running).
class ServerConcentratorStart {
public:
    // Starts connecting, its host names looked up away from this thread; never waits. A URI
    // that cannot be used throws ServerError.
    explicit ServerConcentratorStart(const QString& uri,
                                     int timeoutSeconds = kConcentratorCommandTimeout);
    ~ServerConcentratorStart();
    ServerConcentratorStart(const ServerConcentratorStart&) = delete;
    ServerConcentratorStart& operator=(const ServerConcentratorStart&) = delete;

    // Takes every step that needs no waiting; true once the concentrator stands or has failed.
    bool advance();
    // The concentrator, waiting for what is left within the time-out; throws the failure. Once.
    std::unique_ptr<survey::Concentrator> take();

private:
    QString uri_;
    int timeoutSeconds_;
    std::unique_ptr<PendingSession> pending_;
    std::unique_ptr<Session> session_;
    std::exception_ptr failure_;
};

// Streams every response the server holds, in the order they arrived, in forwarded form.
void readServerResponses(Session& session,
                         const std::function<void(const survey::Response&)>& each);

} // namespace sondix::central
