/*
 * Supplies the installer's copy list and the database password compiled into the build.
 */
#include "sondix/station.h"

#include "sondix/build_settings.h"

namespace sondix {

const QList<InstallCopy>& installCopies() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<InstallCopy> copies = {
        {QStringLiteral(".\\DBEncuesta.mdb"), QStringLiteral("c:\\VEXA_Encuesta\\DBEncuesta.mdb")},
        {QStringLiteral(".\\concentrador.ini"),
         QStringLiteral("c:\\VEXA_Encuesta\\concentrador.ini"), true},
        {QStringLiteral(".\\Sondix.exe"), QStringLiteral("c:\\VEXA_Encuesta\\Sondix.exe")},
    };
    return copies;
}

QString databasePassword() {
    return QString::fromUtf8(build::kDatabasePassword);
}

} // namespace sondix
