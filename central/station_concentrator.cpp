/*
 * Screens a station's concentrator line before it is opened: a server URI goes straight to
 * openConcentrator, while a folder must first pass two checks that keep the station from
 * forwarding into its own database.
 */
#include "sondix/central/station_concentrator.h"

#include "sondix/central/concentrator_opener.h"
#include "sondix/central/server.h"
#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"

#include <QFileInfo>

namespace sondix::central {

namespace {

void refuseUnsafeFolder(const QString& folder) {
    if (platform::isRelativePath(folder))
        throw platform::Error(
            QStringLiteral("the concentrator folder \"%1\" is empty or relative").arg(folder));
    const QString station = QFileInfo(platform::mapPath(kStationDatabasePath)).canonicalFilePath();
    const QString target =
        QFileInfo(platform::mapPath(concentratorDataSource(folder))).canonicalFilePath();
    // Canonical paths resolve links and dots, so two spellings of one file compare equal. A file
    // that does not exist gives an empty path, and such a target passes this check.
    if (!target.isEmpty() && target == station)
        throw platform::Error(
            QStringLiteral("the concentrator \"%1\" is the station's own database").arg(target));
}

} // namespace

std::unique_ptr<survey::Concentrator> openStationConcentrator(const QString& concentratorLine,
                                                              int timeoutSeconds) {
    if (!isServerUri(concentratorLine))
        refuseUnsafeFolder(concentratorLine);
    return openConcentrator(concentratorLine, timeoutSeconds);
}

} // namespace sondix::central
