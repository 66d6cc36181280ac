#include "sondix/results/sources/sources.h"

#include "sondix/central/server.h"
#include "sondix/central/server_concentrator.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/station.h"
#include "sondix/survey/database_files.h"

#include <QStringList>

namespace sondix::results {

void readSource(const QString& source, int lockWaitSeconds,
                const std::function<void(const survey::Response&)>& each) {
    if (central::isServerUri(source)) {
        // A central server. Its messages name it (login, host, port, database) and never hold
        // a password, which a URI as given might.
        central::Session session(source, lockWaitSeconds);
        central::readServerResponses(session, each);
        return;
    }
    try {
        // The same files sondix-collect finds for a source argument.
        const QStringList files = survey::databaseFilesOf(source);
        if (files.isEmpty())
            throw platform::Error(QStringLiteral("the folder holds no %1").arg(kDatabaseFileName));
        for (const QString& file : files) {
            platform::Connection connection(fileConnectionString(file));
            connection.setCommandTimeout(lockWaitSeconds);
            connection.open();
            survey::readResponses(connection, each);
        }
    } catch (const platform::Error& e) {
        throw platform::Error(source + QStringLiteral(": ") + e.message());
    }
}

} // namespace sondix::results
