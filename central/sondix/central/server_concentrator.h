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
#include <functional>
#include <memory>

namespace sondix::central {

class Session;

// Connects to the server the URI names (no password in it: libpq finds it). The time-out bounds
// the connection, every statement and a silent network, as the file concentrator's command
// time-out bounds its waits.
std::unique_ptr<survey::Concentrator>
openServerConcentrator(const QString& uri, int timeoutSeconds = kConcentratorCommandTimeout);

// Streams every response the server holds, in the order they arrived, in forwarded form.
void readServerResponses(Session& session,
                         const std::function<void(const survey::Response&)>& each);

} // namespace sondix::central
