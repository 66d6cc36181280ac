// sondix-kiosk: the program of the kiosk session (sondix-kiosk@.service runs it under cage).
// Keeps one station process of its user alive; see sondix-kiosk(1).
#include "sondix/kiosk/supervisor.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"
#include "sondix/tools/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QString program = sondix::platform::mapPath(sondix::kStationProgramPath);
    sondix::tools::CommandLine commandLine(
        QStringLiteral("sondix-kiosk"),
        QStringLiteral("Starts this user's survey station (%1) and starts it again whenever no "
                       "station process of this user is left. Restarts go to sondix.log.")
            .arg(program));
    if (const std::optional<int> done = commandLine.parse())
        return *done;
    if (!commandLine.parser().positionalArguments().isEmpty())
        return commandLine.usageError(QStringLiteral("it takes no arguments"));
    sondix::kiosk::SupervisorSettings settings;
    settings.program = program.toStdString();
    settings.folder = sondix::platform::mapPath(sondix::kStationFolder).toStdString();
    return sondix::kiosk::runSupervisor(settings);
}
