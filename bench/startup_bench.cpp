// Start-up benchmark: from starting the process to the first paint of its window, for Sondix's
// station window and for a minimal Qt window of the same size, interleaved in one run; and the
// peak memory of the whole process (ru_maxrss from wait4) at the station's title page, beside a
// bare 800 x 600 Qt window in a program that links Qt Widgets only (sondix_bench_bare_window).
//
//   sondix_bench_startup [rounds]
//
// Each round starts this program twice as a probe ("--probe station|minimal <t0>"): the probe
// builds its window exactly as Sondix.exe's main does, waits for the window's first paint, prints
// the nanoseconds since t0 (taken by the driver just before the start) and exits. The station's
// probe first lets the window finish what it does right after its first paint (the questionnaire
// pages), so that its peak is that of a station waiting at its title page.
#include "bench_support.h"
#include "sondix/station/frm_encuesta.h"

#include <QApplication>
#include <QFrame>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace sondix;

// Reports once, after the window's first paint has been flushed; a station window is then given
// the events it has queued meanwhile before the probe ends.
class FirstPaint : public QObject {
public:
    FirstPaint(std::int64_t t0, QWidget* station) : t0_(t0), station_(station) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, [this] {
                std::printf("%lld\n", static_cast<long long>(bench::nowNanoseconds() - t0_));
                std::fflush(stdout);
                // Queued after what the window queued at its first paint, so it runs after it.
                QTimer::singleShot(0, [this] { QCoreApplication::exit(finished() ? 0 : 1); });
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool finished() const {
        if (!station_ || station_->findChild<QFrame*>(QStringLiteral("P19_1")))
            return true;
        std::fprintf(stderr, "the station's pages were not made after its first paint\n");
        return false;
    }

    std::int64_t t0_;
    QWidget* station_;
    bool done_ = false;
};

int probe(int argc, char** argv, const QString& kind, std::int64_t t0) {
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    if (kind == QLatin1String("station")) {
        window = std::make_unique<station::TFrmEncuesta>();
    } else {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->setWindowTitle(QStringLiteral("minimal"));
    }
    FirstPaint watcher(t0, kind == QLatin1String("station") ? window.get() : nullptr);
    window->installEventFilter(&watcher);
    window->show();
    return app.exec();
}

struct ProbeRun {
    double milliseconds = 0;
    double peakMiB = 0; // the whole process's peak resident set
};

// Starts `program` with `arguments`, reads its standard output to the end and reaps it with
// wait4 for its peak resident set.
ProbeRun runProcess(const QString& program, const QStringList& arguments) {
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> words{path};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", path.constData());
        std::exit(1);
    }
    QByteArray output;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed\n", path.constData(),
                     qPrintable(arguments.join(QLatin1Char(' '))));
        std::exit(1);
    }
    return {output.trimmed().toDouble() / 1e6, double(usage.ru_maxrss) / 1024.0};
}

ProbeRun runProbe(const QString& self, const QString& kind) {
    return runProcess(self,
                      {QStringLiteral("--probe"), kind, QString::number(bench::nowNanoseconds())});
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == "--probe")
        return probe(argc, argv, QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());

    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    bench::makeStation(home.path(), false);
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare = QStringLiteral(SONDIX_BARE_WINDOW);

    QList<double> minimal, station, bareMemory, stationMemory;
    runProbe(self, QStringLiteral("minimal")); // warm the file cache for all three
    runProbe(self, QStringLiteral("station"));
    runProcess(bare, {});
    for (int i = 0; i < rounds; ++i) {
        minimal.append(runProbe(self, QStringLiteral("minimal")).milliseconds);
        const ProbeRun s = runProbe(self, QStringLiteral("station"));
        station.append(s.milliseconds);
        stationMemory.append(s.peakMiB);
        bareMemory.append(runProcess(bare, {}).peakMiB);
    }
    const double m = bench::median(minimal), s = bench::median(station);
    const double bm = bench::median(bareMemory), sm = bench::median(stationMemory);
    QTextStream out(stdout);
    out << "start to first paint, median of " << rounds << " runs (platform "
        << qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default")) << ")\n";
    out << QStringLiteral("  minimal Qt window   %1 ms\n").arg(m, 0, 'f', 1);
    out << QStringLiteral("  Sondix station      %1 ms\n").arg(s, 0, 'f', 1);
    out << QStringLiteral("  ratio               %1 (goal: at most 1.30)\n").arg(s / m, 0, 'f', 2);
    out << "peak memory of the whole process (ru_maxrss), median of " << rounds << " runs\n";
    out << QStringLiteral("  bare 800 x 600 Qt window      %1 MiB\n").arg(bm, 0, 'f', 1);
    out << QStringLiteral("  Sondix station, title page    %1 MiB\n").arg(sm, 0, 'f', 1);
    out << QStringLiteral("  ratio                         %1 (goal: at most 1.30)\n")
               .arg(sm / bm, 0, 'f', 2);
    return 0;
}
