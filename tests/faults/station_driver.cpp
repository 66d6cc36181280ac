// The station's real save without a window, for the fault tests and the benchmarks. It runs on
// the station of its XDG_DATA_HOME (C:\VEXA_Encuesta mapped there) with one respondent whose
// answers follow from a seed, prints "saving" the moment the save starts and, when it ends,
// "forwarded", "failed" or "local" with the milliseconds the save took. As the window does when
// the respondent leaves the title page, it starts connecting to a central server first.
//
//   sondix_station_driver [--seed N] [--comment TEXT] [--wait] [--cold] [--timeout SECONDS]
//
// --wait prints "ready" and reads one line of standard input before saving, so that many drivers
// can start their saves at one moment; it stands for the respondent's answering, so "ready"
// comes once the connection started ahead stands or has failed. --cold leaves the connecting
// to the save. --timeout shortens the concentrator's 200-second command
// time-out, so a lock held past it can be tried in a test. Exit code: 0 stored (forwarded or
// local), 1 the forwarding failed (the station would show its message), 3 an error before the
// forwarding (printed), 2 usage.
//
// --leave MS stands for a station closed before its save: it starts connecting ahead from its
// event loop, runs that loop (which moves the connection on, as the window's does) for MS
// milliseconds, prints "threads N stall M" (the threads the process has at the end of main, and
// the longest the loop went without handling an event, in milliseconds) and ends with 0, saving
// nothing.
#include "sondix/station/station_concentrator.h"
#include "sondix/station/station_save.h"
#include "sondix/survey/model.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {

using namespace sondix::survey;
using namespace sondix::station;

// Every radio question answered; which option follows from the seed and the question's place.
Model respondent(int seed, const QString& comment) {
    Model model;
    int place = 0;
    for (const Question* question : model.questionnaire().radioQuestions()) {
        QList<int> visible;
        for (const Option& option : question->options) {
            if (option.visible)
                visible.append(option.place);
        }
        model.select(question->key, visible.at((seed + place++) % visible.size()));
    }
    model.setText(QStringLiteral("Comentarios"), comment);
    // Every other respondent leaves the second comment empty: it travels as "Sin Comentarios".
    model.setText(QStringLiteral("Comentarios2"),
                  seed % 2 ? QStringLiteral("segundo %1").arg(seed) : QString());
    return model;
}

int usage() {
    std::cerr << "usage: sondix_station_driver [--seed N] [--comment TEXT] [--wait] [--cold] "
                 "[--timeout SECONDS] [--leave MS]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seed = 0;
    QString comment = QStringLiteral("Comentario de prueba");
    bool wait = false;
    bool cold = false;
    int timeout = sondix::kConcentratorCommandTimeout;
    int leave = -1;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        bool ok = true;
        if (argument == QStringLiteral("--seed") && i + 1 < arguments.size())
            seed = arguments.at(++i).toInt(&ok);
        else if (argument == QStringLiteral("--comment") && i + 1 < arguments.size())
            comment = arguments.at(++i);
        else if (argument == QStringLiteral("--wait"))
            wait = true;
        else if (argument == QStringLiteral("--cold"))
            cold = true;
        else if (argument == QStringLiteral("--timeout") && i + 1 < arguments.size())
            timeout = arguments.at(++i).toInt(&ok);
        else if (argument == QStringLiteral("--leave") && i + 1 < arguments.size())
            leave = arguments.at(++i).toInt(&ok);
        else
            return usage();
        if (!ok || seed < 0 || timeout < 1)
            return usage();
    }

    try {
        sondix::station::StationConcentratorOpener concentrators(timeout);
        StationSave save([&](const QString& line) { return concentrators.open(line); });
        const Model model = respondent(seed, comment);
        if (leave >= 0) {
            // A timer every 10 ms: the longest gap between its events is the loop's longest stall.
            QElapsedTimer sinceTick;
            qint64 stall = 0;
            QTimer ticks;
            ticks.setInterval(10);
            QObject::connect(&ticks, &QTimer::timeout,
                             [&] { stall = std::max(stall, sinceTick.restart()); });
            sinceTick.start();
            ticks.start();
            if (!cold)
                QTimer::singleShot(0, &app, [&] { concentrators.openAhead(); });
            QTimer::singleShot(leave, &app, &QCoreApplication::quit);
            QCoreApplication::exec();
            std::cout << "threads "
                      << QDir(QStringLiteral("/proc/self/task"))
                             .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                             .size()
                      << " stall " << stall << std::endl;
            return 0;
        }
        if (!cold)
            concentrators.openAhead();
        if (wait) {
            concentrators.waitAhead();
            std::cout << "ready" << std::endl;
            std::string line;
            if (!std::getline(std::cin, line))
                return 2;
        }
        std::cout << "saving" << std::endl;
        QElapsedTimer clock;
        clock.start();
        const StationSave::Outcome outcome = save.save(model, [](int, int) {});
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const char* result = "local";
        if (outcome.forwarding == StationSave::Forwarding::Forwarded)
            result = "forwarded";
        else if (outcome.forwarding == StationSave::Forwarding::Failed)
            result = "failed";
        std::printf("%s %.3f\n", result, ms);
        std::fflush(stdout);
        return outcome.forwarding == StationSave::Forwarding::Failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 3;
    }
}
