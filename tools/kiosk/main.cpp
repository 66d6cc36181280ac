// sondix-kiosk: the program of the kiosk session (sondix-kiosk@.service runs it under cage).
// Keeps one station process of its user alive; see sondix-kiosk(1).
#include "sondix/kiosk/session.h"
#include "sondix/kiosk/supervisor.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && args.at(1) == QStringLiteral("--session")) {
        const QString failure = sondix::kiosk::runSession(QCoreApplication::applicationFilePath());
        std::fprintf(stderr, "sondix-kiosk: %s\n", qPrintable(failure));
        return 1;
    }
    if (args.size() > 1) {
        std::fprintf(stderr,
                     "usage: sondix-kiosk [--session]\n"
                     "  Starts this user's survey station (%s) and starts it again whenever no\n"
                     "  station process of this user is left. Restarts go to sondix.log.\n"
                     "  --session: starts cage with the station's keyboard layout (Teclado= of\n"
                     "  sondix.ini) and this program, without --session, in it.\n",
                     qPrintable(sondix::platform::mapPath(sondix::kStationProgramPath)));
        return args.at(1) == QStringLiteral("--help") ? 0 : 2;
    }
    sondix::kiosk::SupervisorSettings settings;
    settings.program = sondix::platform::mapPath(sondix::kStationProgramPath).toStdString();
    settings.folder = sondix::platform::mapPath(sondix::kStationFolder).toStdString();
    return sondix::kiosk::runSupervisor(settings);
}
