// sondix-kiosk: the program of the kiosk session (sondix-kiosk@.service runs it under cage).
// Keeps one station process of its user alive; see sondix-kiosk(1).
#include "sondix/kiosk/session.h"
#include "sondix/kiosk/supervisor.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"
#include "sondix/tools/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Must exist before commandLine.parse() and applicationFilePath(), which both read from the
    // application object.
    const QCoreApplication app(argc, argv);
    const QString program = sondix::platform::mapPath(sondix::kStationProgramPath);
    sondix::tools::CommandLine commandLine(
        QStringLiteral("sondix-kiosk"),
        QStringLiteral("Starts this user's survey station (%1) and starts it again whenever no "
                       "station process of this user is left. Restarts go to sondix.log.")
            .arg(program));
    const QString sessionOption = QStringLiteral("session");
    commandLine.parser().addOption(
        {sessionOption, QStringLiteral("Starts cage with the station's keyboard layout (Teclado= "
                                       "of sondix.ini) and this program, without --session, in "
                                       "it.")});
    if (const std::optional<int> done = commandLine.parse())
        return *done;
    // Qt's parser accepts stray positional arguments without an error, so they are refused here,
    // with exit status 2.
    if (!commandLine.parser().positionalArguments().isEmpty())
        return commandLine.usageError(QStringLiteral("it takes no arguments"));
    // Whatever comes back from runSession() is printed as a failure and the exit status is 1, so
    // this branch does not go on to the supervisor below. The path handed over is this program's
    // own, since the session is to run it again without --session.
    if (commandLine.parser().isSet(sessionOption)) {
        const QString failure = sondix::kiosk::runSession(QCoreApplication::applicationFilePath());
        std::fprintf(stderr, "sondix-kiosk: %s\n", qPrintable(failure));
        return 1;
    }
    sondix::kiosk::SupervisorSettings settings;
    // The same mapped path that the help text shows, so the two cannot differ.
    settings.program = program.toStdString();
    settings.folder = sondix::platform::mapPath(sondix::kStationFolder).toStdString();
    // The supervisor's result becomes the exit status of the command.
    return sondix::kiosk::runSupervisor(settings);
}
