/*
 * Chooses between the server and the file concentrator by the form of the configured line, passing
 * line and timeout on unchanged.
 */
#include "sondix/central/concentrator_opener.h"

#include "sondix/central/server.h"
#include "sondix/central/server_concentrator.h"

namespace sondix::central {

std::unique_ptr<survey::Concentrator> openConcentrator(const QString& concentratorLine,
                                                       int timeoutSeconds) {
    if (isServerUri(concentratorLine))
        return openServerConcentrator(concentratorLine, timeoutSeconds);
    // A line that isServerUri does not recognise is not rejected here but goes on as a file's.
    return survey::openFileConcentrator(concentratorLine, timeoutSeconds);
}

} // namespace sondix::central
