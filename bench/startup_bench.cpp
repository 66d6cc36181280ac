// Start-up benchmark: from starting the process to the first paint of its window, for Sondix's
// station window and for a minimal Qt window of the same size, interleaved in one run.
//
//   sondix_bench_startup [rounds]
//
// Each round starts this program twice as a probe ("--probe station|minimal <t0>"): the probe
// builds its window exactly as Sondix.exe's main does, waits for the window's first paint, prints
// the nanoseconds since t0 (taken by the driver just before the start) and exits.
#include "bench_support.h"
#include "sondix/station/frm_encuesta.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

using namespace sondix;

// Reports once, after the window's first paint has been flushed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::int64_t t0) : t0_(t0) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, [this] {
                std::printf("%lld\n", static_cast<long long>(bench::nowNanoseconds() - t0_));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::int64_t t0_;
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
    FirstPaint watcher(t0);
    window->installEventFilter(&watcher);
    window->show();
    return app.exec();
}

double runProbe(const QString& self, const QString& kind) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const std::int64_t t0 = bench::nowNanoseconds();
    process.start(self, {QStringLiteral("--probe"), kind, QString::number(t0)});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "probe %s failed\n", qPrintable(kind));
        std::exit(1);
    }
    return process.readAllStandardOutput().trimmed().toDouble() / 1e6;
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

    QList<double> minimal, station;
    runProbe(self, QStringLiteral("minimal")); // warm the file cache for both
    runProbe(self, QStringLiteral("station"));
    for (int i = 0; i < rounds; ++i) {
        minimal.append(runProbe(self, QStringLiteral("minimal")));
        station.append(runProbe(self, QStringLiteral("station")));
    }
    const double m = bench::median(minimal), s = bench::median(station);
    QTextStream out(stdout);
    out << "start to first paint, median of " << rounds << " runs (platform "
        << qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default")) << ")\n";
    out << QStringLiteral("  minimal Qt window   %1 ms\n").arg(m, 0, 'f', 1);
    out << QStringLiteral("  Sondix station      %1 ms\n").arg(s, 0, 'f', 1);
    out << QStringLiteral("  ratio               %1 (goal: at most 1.30)\n").arg(s / m, 0, 'f', 2);
    return 0;
}
