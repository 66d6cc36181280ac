#pragma once
// The station folder and the three files that live in it. Paths are written as the programs
// have always written them (drive letter in either case, backslashes); platform/paths maps them.
#include "sondix/schema.h"

#include <QList>
#include <QString>

namespace sondix {

inline const QString kStationFolder = QStringLiteral("C:\\VEXA_Encuesta");
inline const QString kDatabaseFileName = QStringLiteral("DBEncuesta.mdb");
inline const QString kConcentratorFileName = QStringLiteral("concentrador.ini");
inline const QString kStationProgramName = QStringLiteral("Sondix.exe");
inline const QString kInstallerProgramName = QStringLiteral("SondixInstall.exe");
// The station's own log, beside its database: why forwardings failed.
inline const QString kStationLogName = QStringLiteral("sondix.log");
// The station's own settings, optional, beside its database.
inline const QString kStationSettingsName = QStringLiteral("sondix.ini");

// The station database, as the connection string names it.
inline const QString kStationDatabasePath = QStringLiteral("C:\\VEXA_Encuesta\\DBEncuesta.mdb");
// The concentrator file and the program, as the station names them ("c:" in lower case).
inline const QString kStationConcentratorFile =
    QStringLiteral("c:\\VEXA_Encuesta\\concentrador.ini");
inline const QString kStationProgramPath = QStringLiteral("c:\\VEXA_Encuesta\\Sondix.exe");

// The installer's sources, relative to its working folder, and their targets. A kit may lack
// its optional file (concentrador.ini): that station keeps its rows to itself.
struct InstallCopy {
    QString source;
    QString target;
    bool optional = false;
};
const QList<InstallCopy>& installCopies();

// The longest machine number whose station identity "M<number>-", followed by any counter up to
// 2147483647, still fits the 255 characters of Id. Counted in characters (code points), as the
// database counts them.
inline constexpr int kMaxMachineNumberLength = schema::kText255Length - 2 - 10;

// Password of every copy of the database (a build setting).
QString databasePassword();

} // namespace sondix
