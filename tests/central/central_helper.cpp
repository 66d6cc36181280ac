// A process that forwards like a station, for the central server's tests:
//   central_helper <concentrator line> <machine> <first> <count>
// opens the concentrator that the line names (server URI or folder), says "ready", waits for a
// line, then offers responses first ... first + count - 1 of the machine in one insertMissing
// and prints "<added> <already there>". A failure goes to standard error with exit code 1.
#include "sample.h"
#include "sondix/central/concentrator_opener.h"
#include "sondix/platform/error.h"

#include <QCoreApplication>
#include <QStringList>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::cerr << "usage: central_helper <concentrator line> <machine> <first> <count>\n";
        return 2;
    }
    const int machine = args.at(2).toInt();
    const int first = args.at(3).toInt();
    const int count = args.at(4).toInt();
    try {
        const auto concentrator = sondix::central::openConcentrator(args.at(1));
        QList<sondix::survey::Response> responses;
        for (int n = first; n < first + count; ++n)
            responses.append(sondix::test::sampleResponse(machine, n));
        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        const auto outcome = concentrator->insertMissing(responses);
        std::cout << outcome.added << ' ' << outcome.alreadyThere << std::endl;
    } catch (const sondix::platform::Error& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
