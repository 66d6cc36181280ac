#pragma once
// Where responses come from. A source is a database file, or a folder searched with its
// subfolders for DBEncuesta.mdb (as sondix-collect searches one); each file is opened through the
// programs' connection string and password check. Or a central server's URI (postgresql://...).
#include "sondix/survey/response.h"

#include <QString>
#include <functional>

namespace sondix::results {

// Streams every response of one source in stored order (a server's in arrival order), in
// forwarded form. Throws platform::Error whose message begins with the source as given (a
// server's names the server instead). The one place that turns a source into responses.
void readSource(const QString& source, int lockWaitSeconds,
                const std::function<void(const survey::Response&)>& each);

} // namespace sondix::results
