#include "sondix/kiosk/supervisor.h"

#include "sondix/kiosk/station_processes.h"
#include "sondix/station_log.h"

#include <QDateTime>
#include <QString>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <spawn.h>
#include <unistd.h>
#include <vector>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace sondix::kiosk {

namespace {

using Clock = std::chrono::steady_clock;

QString local(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

void log(const QString& what, const QString& cause) {
    const QString line = stationLogLine(QDateTime::currentDateTime(), what, cause);
    appendToStationLog(line);
    std::fprintf(stderr, "sondix-kiosk: %s\n", line.toLocal8Bit().constData());
}

// How a process ended, in the log's words.
QString endOf(pid_t pid, int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = sigabbrev_np(signal);
        return QStringLiteral("el proceso %1 terminó por la señal %2 (SIG%3)")
            .arg(pid)
            .arg(signal)
            .arg(QString::fromLatin1(name ? name : "?"));
    }
    return QStringLiteral("el proceso %1 terminó con el código %2")
        .arg(pid)
        .arg(WEXITSTATUS(status));
}

// Starts the station in its folder; the error's text when it cannot be started.
std::optional<QString> start(const SupervisorSettings& settings, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return QStringLiteral("no hay memoria");
    posix_spawn_file_actions_addchdir_np(&actions, settings.folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The station gets the signals' usual handling back.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::string program = settings.program;
    std::vector<char*> argv{program.data(), nullptr};
    const int error =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return QStringLiteral("no se pudo iniciar %1: %2")
            .arg(local(settings.program), local(std::strerror(error)));
    return std::nullopt;
}

// Ends every station process: SIGTERM, then SIGKILL to what is left after five seconds.
void endStations(const SupervisorSettings& settings) {
    for (const pid_t pid : stationProcesses(settings.program, getuid()))
        kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (stationProcesses(settings.program, getuid()).empty())
            return;
        usleep(100'000);
    }
    for (const pid_t pid : stationProcesses(settings.program, getuid()))
        kill(pid, SIGKILL);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

} // namespace

std::chrono::milliseconds pauseBeforeStart(int quickEnds, const SupervisorSettings& settings) {
    if (quickEnds <= 0)
        return std::chrono::milliseconds(0);
    std::chrono::milliseconds pause = settings.firstPause;
    for (int i = 1; i < quickEnds && pause < settings.longestPause; ++i)
        pause *= 2;
    return std::min(pause, settings.longestPause);
}

int runSupervisor(const SupervisorSettings& settings) {
    // Every station process started below this one, the relaunched copies whose parent ended
    // included, becomes our child when orphaned: its end is reaped here with its status. So do
    // other orphans, such as the D-Bus session launcher a station may start: only the ends of
    // station processes are a station's end.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&handled, signal);
    sigprocmask(SIG_BLOCK, &handled, nullptr);
    // The session is its compositor's: when cage ends, killed or not, so does the supervisor,
    // instead of starting stations that have no display.
    const pid_t compositor = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const auto compositorGone = [compositor] { return getppid() != compositor; };

    QString cause = QStringLiteral("inicio de la sesión");
    std::set<pid_t> stations; // every station process seen or started, until its end is reaped
    std::optional<Clock::time_point> lastStart;
    // When the next station starts; max: none is due.
    Clock::time_point startAt = Clock::now();
    constexpr Clock::time_point kNone = Clock::time_point::max();
    int quickEnds = 0;
    const timespec wait{0, static_cast<long>(std::chrono::nanoseconds(settings.poll).count())};

    while (!compositorGone()) {
        const std::vector<pid_t> living = stationProcesses(settings.program, getuid());
        stations.insert(living.begin(), living.end());
        // Reaped after the look: a station that has ended by then is no longer found and is
        // reaped now, so its start's cause is its own end and not the guess below.
        int status = 0;
        bool ended = false;
        for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
            if (stations.erase(pid) > 0) {
                cause = endOf(pid, status);
                ended = true;
            }
        }

        if (!living.empty()) {
            // Unless its end is reaped here, a station is simply gone.
            if (!ended)
                cause = QStringLiteral("no quedó ningún proceso de la estación");
            startAt = kNone;
        } else if (startAt == kNone) {
            // None lives: the last station ended, or whatever was there is gone.
            const bool quick = lastStart && Clock::now() - *lastStart < settings.shortLife;
            quickEnds = quick ? quickEnds + 1 : 0;
            startAt = Clock::now() + pauseBeforeStart(quickEnds, settings);
        }
        if (startAt != kNone && Clock::now() >= startAt) {
            const std::chrono::milliseconds pause = pauseBeforeStart(quickEnds + 1, settings);
            QString what = QStringLiteral("La sesión del quiosco inicia la estación");
            if (quickEnds > 0)
                what += QStringLiteral(" (%1 finales seguidos al poco de iniciar)").arg(quickEnds);
            pid_t pid = 0;
            const std::optional<QString> failure = start(settings, pid);
            log(what, failure ? cause + QStringLiteral("; ") + *failure
                              : cause + QStringLiteral("; proceso %1").arg(pid));
            if (!failure)
                stations.insert(pid);
            lastStart = Clock::now();
            startAt = kNone;
            if (failure) {
                // A start that failed waits like a station that died at start.
                quickEnds += 1;
                startAt = Clock::now() + pause;
            }
        }

        siginfo_t info{};
        const int signal = sigtimedwait(&handled, &info, &wait);
        if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP) {
            if (!compositorGone()) {
                log(QStringLiteral("La sesión del quiosco termina"),
                    QStringLiteral("señal %1 (SIG%2)")
                        .arg(signal)
                        .arg(QString::fromLatin1(sigabbrev_np(signal))));
                endStations(settings);
                return 0;
            }
        }
    }
    log(QStringLiteral("La sesión del quiosco termina"),
        QStringLiteral("terminó su compositor (proceso %1)").arg(compositor));
    endStations(settings);
    return 0;
}

} // namespace sondix::kiosk
