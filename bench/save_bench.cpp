// Save benchmark: the click that stores a whole respondent and forwards it to a local
// concentrator, with 0, 10,000 and 100,000 rows already in the station database. The sizes are
// measured in turn, round after round, so that a busy moment of the machine hits them alike.
//
//   sondix_bench_save [rounds]
#include "bench_support.h"
#include "sondix/station/frm_encuesta.h"

#include "sondix/platform/application.h"
#include "sondix/station.h"
#include "sondix/survey/questionnaire.h"

#include <QApplication>
#include <QFrame>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace sondix;

// One respondent: every radio question answered with its first visible option, then the walk to
// the comments page. Returns the milliseconds of the click that saves.
double oneSave(const QString& home) {
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    station::TFrmEncuesta window;
    window.show();
    // The questionnaire pages are made when the respondent leaves the title page; the benchmark
    // reaches into them from the title page.
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        std::exit(1);
    }
    window.completeDesign();
    for (const survey::Question* question : survey::Questionnaire::instance().radioQuestions()) {
        for (const survey::Option& option : question->options) {
            if (option.visible) {
                window.findChild<QRadioButton*>(option.buttonName)->click();
                break;
            }
        }
    }
    for (int page = 0; page < 11; ++page) // p0 ... p18 to the comments page
        window.Image2Click();
    const std::int64_t t0 = bench::nowNanoseconds();
    window.Image2Click();
    return double(bench::nowNanoseconds() - t0) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::RuntimeFolder runtime;
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 15;

    int messages = 0;
    platform::setBoxRecorderForTests([&](const QString&, const QString&, const QString& text) {
        ++messages;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    });

    const QList<int> sizes{0, 10000, 100000};
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    for (int size : sizes) {
        homes.push_back(std::make_unique<QTemporaryDir>());
        bench::storeRows(bench::makeStation(homes.back()->path(), true), QStringLiteral("M1-"),
                         size);
    }

    QList<QList<double>> times(sizes.size());
    for (int i = 0; i < sizes.size(); ++i)
        oneSave(homes[i]->path()); // warm-up
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < sizes.size(); ++i)
            times[i].append(oneSave(homes[i]->path()));
    if (messages > 0) {
        std::fprintf(stderr, "the save showed %d message(s); the figures are not valid\n",
                     messages);
        return 1;
    }

    QTextStream out(stdout);
    out << "save of one respondent (store + forward), median of " << rounds << " runs\n";
    const double base = bench::median(times[0]);
    for (int i = 0; i < sizes.size(); ++i) {
        const double m = bench::median(times[i]);
        out << QStringLiteral("  %1 rows stored   %2 ms   x%3\n")
                   .arg(sizes[i], 6)
                   .arg(m, 7, 'f', 2)
                   .arg(m / base, 0, 'f', 2);
    }
    out << "goal: 100000 rows within x1.10 of 0 rows\n";
    return 0;
}
