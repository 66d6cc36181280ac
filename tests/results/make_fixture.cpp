// results_fixture FILE COUNT [SEED]: a fresh database holding COUNT random respondents made
// through the real encoding. For the browser and export tests and the benchmark.
#include "respondents.h"
#include "sondix/platform/error.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() < 3 || args.size() > 4) {
        err << "usage: results_fixture FILE COUNT [SEED]\n";
        return 2;
    }
    const int count = args[2].toInt();
    const unsigned seed = args.size() == 4 ? args[3].toUInt() : 1u;
    try {
        sondix::test::writeDatabase(args[1], sondix::test::randomRows(count, seed));
    } catch (const sondix::platform::Error& e) {
        err << "results_fixture: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
