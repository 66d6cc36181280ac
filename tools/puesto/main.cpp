// sondix-puesto: sets up the station of the system user sondix on a kiosk workstation, from the
// package's kit, as the installer does; see sondix-puesto(8).
#include "sondix/installer/station_install.h"
#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"
#include "sondix/station_settings.h"
#include "sondix/tools/command_line.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace installer = sondix::installer;

namespace {

// The status of every refusal or failure after the arguments are counted; a usage error gives 2
// instead.
constexpr int kRefused = 1;
const char* const kUser = "sondix";

const char* const kDescription =
    "Run as root. Sets up the survey station of the user sondix from the kit, as the station "
    "installer does: the station identity M<NUMBER>-, CONCENTRATOR as line 1 of "
    "concentrador.ini (a folder, \\\\server\\share\\... or postgresql://USER@HOST/DATABASE) and "
    "a sondix.ini for a kiosk, whose session types with the keyboard LAYOUT. Then: systemctl "
    "enable --now sondix-kiosk@tty1.service\n\n"
    "Exit status: 0 the station is set up, 1 refused or failed (nothing is left half-made), "
    "2 usage error.";

// The text goes in as an argument of "%s", never as the format, so a percent sign in a path or a
// message is printed as it stands. Messages use standard error, which keeps standard output for
// the final success text.
void say(const QString& text) {
    std::fprintf(stderr, "sondix-puesto: %s\n", text.toLocal8Bit().constData());
}

// The kit beside the program: /usr/sbin/../lib/sondix/kit.
QString defaultKit(const char* argv0) {
    std::array<char, 4096> self{};
    // /proc/self/exe leads to the real program file even when it was started through PATH or a
    // symbolic link; argv[0] is only the fallback. readlink() adds no terminating zero, so the
    // string is built from the length it returns.
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    const QString program =
        length > 0 ? QString::fromLocal8Bit(self.data(), length) : QString::fromLocal8Bit(argv0);
    // The path still contains "..", which main() resolves with canonicalFilePath().
    return QFileInfo(program).absolutePath() + QStringLiteral("/../lib/sondix/kit");
}

// Becomes the user for good: its groups, its ids, its home; the data folder is then its own.
bool becomeUser(const passwd& user) {
    // The order matters: groups first, then the group id, the user id last. Once setuid() has
    // given up root, the process may no longer change its groups. The chain stops at the first
    // call that fails, so errno still tells main() the reason.
    if (initgroups(user.pw_name, user.pw_gid) != 0 || setgid(user.pw_gid) != 0 ||
        setuid(user.pw_uid) != 0)
        return false;
    // Root's environment would otherwise stay in force. XDG_DATA_HOME goes as well because, when
    // set, it takes precedence over the default folder under HOME.
    setenv("HOME", user.pw_dir, 1);
    unsetenv("XDG_DATA_HOME");
    // The station's files hold answers: no access for others.
    umask(027);
    return true;
}

} // namespace

// Works in stages: the arguments are checked first, then root is required, the user and the kit
// are looked up, and only then does the process become sondix. The installation itself runs as
// that user, so the files it creates belong to sondix and not to root.
int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    sondix::tools::CommandLine commandLine(QStringLiteral("sondix-puesto"),
                                           QString::fromUtf8(kDescription));
    QCommandLineParser& parser = commandLine.parser();
    parser.addPositionalArgument(QStringLiteral("NUMBER"),
                                 QStringLiteral("The workstation's machine number."));
    parser.addPositionalArgument(QStringLiteral("CONCENTRATOR"),
                                 QStringLiteral("The folder or server the station forwards to."));
    const QString kitOption = QStringLiteral("kit");
    parser.addOption({kitOption,
                      QStringLiteral("The kit to install from (default /usr/lib/sondix/kit)."),
                      QStringLiteral("FOLDER")});
    const QString layoutOption = QStringLiteral("teclado");
    parser.addOption({layoutOption,
                      QStringLiteral("The kiosk session's keyboard layout: %1 (default %2).")
                          .arg(sondix::kKeyboardLayouts.join(QStringLiteral(" or ")),
                               sondix::kKeyboardLayouts.first()),
                      QStringLiteral("LAYOUT")});
    const QString touchOption = QStringLiteral("tactil");
    parser.addOption({touchOption, QStringLiteral("For a touch screen: every option is answered "
                                                  "by a tap in its cell, and the comments are "
                                                  "written on an on-screen keyboard.")});
    if (const std::optional<int> done = commandLine.parse())
        return *done;
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        return commandLine.usageError(
            QStringLiteral("a machine number and a concentrator are needed, as the usage below "
                           "shows"));
    const QString kit = parser.isSet(kitOption) ? parser.value(kitOption) : defaultKit(argv[0]);
    // Without --teclado the first entry of kKeyboardLayouts applies, the same one the help text
    // names as the default.
    const QString layout =
        parser.isSet(layoutOption) ? parser.value(layoutOption) : sondix::kKeyboardLayouts.first();
    // References into args, which must therefore stay alive and unchanged until the end of main().
    const QString& number = args.at(0);
    const QString& concentrator = args.at(1);

    // A number made only of spaces counts as empty too. The trimmed text serves this test alone;
    // the later calls receive the number as it was typed.
    if (number.trimmed().isEmpty()) {
        say(QStringLiteral("machine number refused: it is empty; give the workstation's number "
                           "(7 makes the station M7-)"));
        return kRefused;
    }
    // The refusal functions return the reason as text, and an empty string means the value is
    // accepted.
    if (const QString refusal = installer::machineNumberRefusal(number); !refusal.isEmpty()) {
        say(QStringLiteral("machine number refused: ") + refusal);
        return kRefused;
    }
    if (const QString refusal = installer::concentratorRefusal(concentrator); !refusal.isEmpty()) {
        say(QStringLiteral("concentrator refused: ") + refusal);
        return kRefused;
    }
    if (!sondix::kKeyboardLayouts.contains(layout)) {
        say(QStringLiteral("keyboard layout refused: \"%1\" is none of %2")
                .arg(layout, sondix::kKeyboardLayouts.join(QStringLiteral(", "))));
        return kRefused;
    }
    // Comes after the argument checks, so a wrong number, concentrator or layout is reported even
    // to a user who is not root.
    if (geteuid() != 0) {
        say(QStringLiteral("must be run as root: it sets up the station of the user sondix"));
        return kRefused;
    }
    const passwd* found = getpwnam(kUser);
    if (!found) {
        say(QStringLiteral("there is no user sondix: install the sondix package first"));
        return kRefused;
    }
    // Copies the structure but not its strings: pw_name and pw_dir still point into storage that
    // getpwnam() owns and may overwrite. No other user lookup may come between here and the end of
    // becomeUser().
    const passwd user = *found;
    // canonicalFilePath() gives an empty string for a path that does not exist; otherwise the
    // result is absolute, free of links and "..".
    const QString kitFolder = QFileInfo(kit).canonicalFilePath();
    if (kitFolder.isEmpty() || !QFileInfo::exists(kitFolder + QStringLiteral("/DBEncuesta.mdb"))) {
        say(QStringLiteral("no kit at %1 (it needs DBEncuesta.mdb and Sondix.exe)").arg(kit));
        return kRefused;
    }
    // There is no way back to root after this, so whatever needs it has to be done above this
    // line.
    if (!becomeUser(user)) {
        say(QStringLiteral("cannot become the user sondix: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return kRefused;
    }
    // installKioskStation() is given no kit folder, so the kit is made the working directory
    // before it runs. Entering it as sondix also shows that this user, not just root, can reach
    // the folder.
    if (chdir(QFile::encodeName(kitFolder).constData()) != 0) {
        say(QStringLiteral("cannot enter the kit %1: %2")
                .arg(kitFolder, QString::fromLocal8Bit(std::strerror(errno))));
        return kRefused;
    }

    const QString station = sondix::platform::mapPath(sondix::kStationFolder);
    if (const QString refusal = installer::stationFolderRefusal(concentrator); !refusal.isEmpty()) {
        say(QStringLiteral("concentrator refused: ") + refusal);
        return kRefused;
    }
    // Warnings are only printed; the installation goes on.
    for (const QString& warning : installer::concentratorWarnings(concentrator))
        say(QStringLiteral("warning: ") + warning);
    // Handlers are tried in order, so the one for IOError has to stand before the one for Error to
    // give its more precise messages.
    try {
        installer::installKioskStation(number, concentrator, layout, parser.isSet(touchOption));
    } catch (const sondix::platform::IOError& e) {
        // Code 183 is the case reported as a station already in place, with advice on how to set
        // it up again. Any other code is reported as a failure to create the folder, with the
        // error's own message.
        if (e.code() == 183)
            say(QStringLiteral("a station exists already at %1; it is left as it is (remove it, "
                               "its responses collected first, to set it up again)")
                    .arg(station));
        else
            say(QStringLiteral("cannot create the station folder %1: %2")
                    .arg(station, e.message()));
        return kRefused;
    } catch (const sondix::platform::Error& e) {
        say(QStringLiteral("the station could not be set up, nothing was kept: ") + e.message());
        return kRefused;
    }
    // stationIdentity() turns the number into the name shown, so that 7 appears as M7-.
    std::printf("%s\n", QStringLiteral("Station %1 set up in %2 for the user sondix.\n"
                                       "Start it at every boot with: systemctl enable --now "
                                       "sondix-kiosk@tty1.service")
                            .arg(installer::stationIdentity(number), station)
                            .toLocal8Bit()
                            .constData());
    return 0;
}
