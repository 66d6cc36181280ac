// results_fixture FILE COUNT [SEED [FIRST [PAGE+N|PAGE-N...]]]: a fresh database holding COUNT
// random respondents made through the real encoding, each workstation's counter starting after
// FIRST. Each PAGE+N moves every answer of that page N places (clamped): with the same SEED, the
// same people in a later survey with known changes. For the browser, export and wave tests and
// the benchmark.
#include "respondents.h"
#include "sondix/platform/error.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    const auto usage = [&]() {
        err << "usage: results_fixture FILE COUNT [SEED [FIRST [PAGE+N|PAGE-N...]]]\n";
        return 2;
    };
    if (args.size() < 3)
        return usage();
    const int count = args[2].toInt();
    const unsigned seed = args.size() >= 4 ? args[3].toUInt() : 1u;
    const int first = args.size() >= 5 ? args[4].toInt() : 0;
    QHash<QString, int> lifts;
    static const QRegularExpression lift(QStringLiteral("^(p\\d+)([+-]\\d)$"));
    for (qsizetype i = 5; i < args.size(); ++i) {
        const QRegularExpressionMatch match = lift.match(args[i]);
        if (!match.hasMatch())
            return usage();
        lifts.insert(match.captured(1), match.captured(2).toInt());
    }
    try {
        sondix::test::writeDatabase(args[1], sondix::test::randomRows(count, seed, first, lifts));
    } catch (const sondix::platform::Error& e) {
        err << "results_fixture: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
