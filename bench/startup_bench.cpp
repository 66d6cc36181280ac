// Start-up benchmark: from starting the process to the first paint of its window, for Sondix's
// station window and for a minimal Qt window of the same size, interleaved in one run; and the
// peak memory of the whole process (ru_maxrss from wait4) at the station's title page, beside a
// bare 800 x 600 Qt window in a program that links Qt Widgets only (sondix_bench_bare_window).
//
//   sondix_bench_startup [rounds]
//
// Each round starts this program four times as a probe ("--probe KIND <t0>"): the probe builds its
// window exactly as Sondix.exe's main does (a station's probe starts with StationStart), waits for
// the window's first paint, prints the nanoseconds since t0 (taken by the driver just before the
// start) and exits. KIND "minimal" is a plain 800 x 600 window; "station" lets the window finish
// what it does right after its first paint, so that its peak is that of a station waiting at its
// title page. "clicks" then clicks the next control and prints the nanoseconds from the click to
// the paint that follows (the information page shown, the questionnaire pages made from this click
// on), and ends once every page exists: its peak is that of a station whose respondent has started.
// "made" makes every questionnaire page at the title page first, as the station did before, and
// then clicks: the same click with nothing left to make. Both click half a second after the first
// paint.
#include "bench_support.h"
#include "sondix/station/frm_encuesta.h"
#include "sondix/station/station_start.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace sondix;

// Reports the first paint and, for a station that clicks, its click.
class Probe : public QObject {
public:
    Probe(std::int64_t t0, station::TFrmEncuesta* station, const QString& kind)
        : t0_(t0), station_(station), kind_(kind) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return QObject::eventFilter(watched, event);
        if (!firstPainted_) {
            firstPainted_ = true;
            QTimer::singleShot(0, [this] {
                std::printf("%lld\n", static_cast<long long>(bench::nowNanoseconds() - t0_));
                std::fflush(stdout);
                // Queued after what the window queued at its first paint, so it runs after it.
                QTimer::singleShot(0, [this] { atTitlePage(); });
            });
        } else if (clickStart_ != 0) {
            const std::int64_t nanoseconds = bench::nowNanoseconds() - clickStart_;
            clickStart_ = 0;
            QTimer::singleShot(0, [this, nanoseconds] { clicked(nanoseconds); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void atTitlePage() {
        if (!station_ || kind_ == QLatin1String("station")) {
            QCoreApplication::exit(0);
            return;
        }
        if (kind_ == QLatin1String("made"))
            station_->completeDesign();
        // A respondent reads the title page before the click; clicked at once, the click would
        // wait for the display server to take in the first frame.
        QTimer::singleShot(500, [this] { click(); });
    }

    // Presses and releases the left button over the next control.
    void click() {
        auto* next = station_->findChild<QWidget*>(QStringLiteral("Image2"));
        const QPointF at(next->width() / 2.0, next->height() / 2.0);
        const QPointF global = next->mapToGlobal(at);
        clickStart_ = bench::nowNanoseconds();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(next, &event);
        }
    }

    void clicked(std::int64_t nanoseconds) {
        std::printf("%lld\n", static_cast<long long>(nanoseconds));
        std::fflush(stdout);
        waitForEveryPage();
    }

    void waitForEveryPage() {
        if (station_->findChild<QFrame*>(QStringLiteral("P19_1")))
            QCoreApplication::exit(
                station_->findChild<QFrame*>(QStringLiteral("P1"))->isVisible() ? 0 : 1);
        else
            QTimer::singleShot(1, [this] { waitForEveryPage(); });
    }

    std::int64_t t0_;
    station::TFrmEncuesta* station_;
    QString kind_;
    bool firstPainted_ = false;
    std::int64_t clickStart_ = 0;
};

int probe(int argc, char** argv, const QString& kind, std::int64_t t0) {
    std::optional<station::StationStart> start;
    if (kind != QLatin1String("minimal"))
        start.emplace();
    QApplication app(argc, argv);
    if (start)
        start->applicationStarted();
    std::unique_ptr<QWidget> window;
    station::TFrmEncuesta* station = nullptr;
    if (start) {
        auto frm = std::make_unique<station::TFrmEncuesta>(StationSettings{},
                                                           start->takeStationDatabase());
        station = frm.get();
        window = std::move(frm);
    } else {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->setWindowTitle(QStringLiteral("minimal"));
    }
    Probe watcher(t0, station, kind);
    window->installEventFilter(&watcher);
    window->show();
    return app.exec();
}

struct ProbeRun {
    QList<double> milliseconds; // the first paint, then each click's
    double peakMiB = 0;         // the whole process's peak resident set
};

// Starts `program` with `arguments`, reads its standard output to the end and reaps it with
// wait4 for its peak resident set.
ProbeRun runProcess(const QString& program, const QStringList& arguments) {
    bench::ArgumentVector argv(QStringList{program} + arguments);
    const char* path = argv.program();

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", path);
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
        std::fprintf(stderr, "%s %s failed\n", path, qPrintable(arguments.join(QLatin1Char(' '))));
        std::exit(1);
    }
    ProbeRun run;
    for (const QByteArray& line : output.trimmed().split('\n'))
        run.milliseconds.append(line.toDouble() / 1e6);
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return run;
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
    const bench::RuntimeFolder runtime; // inherited by every probe
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    bench::makeStation(home.path(), false);
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare = QStringLiteral(SONDIX_BARE_WINDOW);

    QList<double> minimal, station, firstClick, madeClick, bareMemory, stationMemory, startedMemory,
        madeMemory;
    runProbe(self, QStringLiteral("minimal")); // warm the file cache for all of them
    runProbe(self, QStringLiteral("clicks"));
    runProcess(bare, {});
    for (int i = 0; i < rounds; ++i) {
        minimal.append(runProbe(self, QStringLiteral("minimal")).milliseconds.value(0));
        const ProbeRun s = runProbe(self, QStringLiteral("station"));
        station.append(s.milliseconds.value(0));
        stationMemory.append(s.peakMiB);
        bareMemory.append(runProcess(bare, {}).peakMiB);
        const ProbeRun c = runProbe(self, QStringLiteral("clicks"));
        firstClick.append(c.milliseconds.value(1));
        startedMemory.append(c.peakMiB);
        const ProbeRun made = runProbe(self, QStringLiteral("made"));
        madeClick.append(made.milliseconds.value(1));
        madeMemory.append(made.peakMiB);
    }
    const double m = bench::median(minimal), s = bench::median(station);
    const double bm = bench::median(bareMemory), sm = bench::median(stationMemory);
    const double first = bench::median(firstClick), made = bench::median(madeClick);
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
    out << QStringLiteral("  after the first click         %1 MiB (every page made)\n")
               .arg(bench::median(startedMemory), 0, 'f', 1);
    out << QStringLiteral("  pages made at the title page  %1 MiB (as before), after the click\n")
               .arg(bench::median(madeMemory), 0, 'f', 1);
    out << "first click on the next control to the information page's paint, median of " << rounds
        << " runs\n";
    out << QStringLiteral("  pages made beforehand         %1 ms\n").arg(made, 0, 'f', 1);
    out << QStringLiteral("  pages made from the click on  %1 ms\n").arg(first, 0, 'f', 1);
    out << QStringLiteral("  ratio                         %1\n").arg(first / made, 0, 'f', 2);
    return 0;
}
