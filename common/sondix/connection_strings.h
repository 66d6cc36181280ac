#pragma once
// The two connection strings of the station and the installer, item by item in their places.
#include "sondix/station.h"

#include <QString>

namespace sondix {

// The local string of both programs' cnn: 18 items, Data Source the station database. The
// password is the build's; whatever it holds, it comes back whole from the parsed string.
QString localConnectionString(const QString& password = databasePassword());

// The concentrator's data source: line 1 of concentrador.ini followed directly by
// "DBEncuesta.mdb". Nothing is trimmed or inserted: a folder without its final backslash runs
// together with the file name.
QString concentratorDataSource(const QString& concentratorFileLine1);

// The string the station gives CnnConcentrador before each forwarding: 19 items.
QString concentratorConnectionString(const QString& concentratorFileLine1,
                                     const QString& password = databasePassword());

// The concentrator's 19 items with any database file as the data source: how our tools open a
// station database copied elsewhere (a USB stick, a folder of copies).
QString fileConnectionString(const QString& databaseFile,
                             const QString& password = databasePassword());

// CnnConcentrador's command time-out, in seconds.
inline constexpr int kConcentratorCommandTimeout = 200;

} // namespace sondix
