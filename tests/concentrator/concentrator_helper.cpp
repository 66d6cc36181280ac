// A second process for the concentrator tests:
//   concentrator_helper <concentrator folder> <machine> <first> <count> <batch>
// says "ready", waits for a line, then offers responses first ... first + count - 1 of the
// machine to the concentrator in batches of <batch>, each batch one insertMissing, and prints
// "<added> <already there>".
#include "sample.h"
#include "sondix/platform/error.h"
#include "sondix/survey/concentrator.h"

#include <QCoreApplication>
#include <QStringList>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6) {
        std::cerr << "usage: concentrator_helper <folder> <machine> <first> <count> <batch>\n";
        return 2;
    }
    const int machine = args.at(2).toInt();
    const int first = args.at(3).toInt();
    const int count = args.at(4).toInt();
    const int batch = args.at(5).toInt();
    try {
        const auto concentrator = sondix::survey::openFileConcentrator(args.at(1));
        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        int added = 0;
        int already = 0;
        for (int start = first; start < first + count; start += batch) {
            QList<sondix::survey::Response> responses;
            for (int n = start; n < std::min(start + batch, first + count); ++n)
                responses.append(sondix::test::sampleResponse(machine, n));
            const auto outcome = concentrator->insertMissing(responses);
            added += outcome.added;
            already += outcome.alreadyThere;
        }
        std::cout << added << ' ' << already << std::endl;
    } catch (const sondix::platform::Error& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
