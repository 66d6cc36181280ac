// A second process for the database tests, working through our own layer:
//   platform_db_helper lock <connection string>
//       holds an exclusive lock on the file until a line arrives on stdin;
//   platform_db_helper insert <connection string> <id prefix> <count>
//       says "ready", waits for a line, then inserts <count> responses, each on a fresh
//       connection as the station forwards one.
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/schema.h"
#include "sondix/survey/response.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const char* word) {
    std::cout << word << std::endl; // flushed: the test waits for it
}

void waitForLine() {
    std::string line;
    std::getline(std::cin, line);
}

int run(const QStringList& args) {
    using sondix::platform::Connection;
    if (args.size() == 3 && args.at(1) == QStringLiteral("lock")) {
        Connection cnn(args.at(2));
        cnn.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        say("locked");
        waitForLine();
        return 0;
    }
    if (args.size() == 5 && args.at(1) == QStringLiteral("insert")) {
        bool ok = false;
        const int count = args.at(4).toInt(&ok);
        if (!ok)
            return 2;
        say("ready");
        waitForLine();
        for (int n = 0; n < count; ++n) {
            QList<QVariant> values{args.at(3) + QString::number(n)};
            for (int i = 0; i < sondix::schema::kAnswerColumnCount; ++i)
                values.append(n);
            values << QStringLiteral("Sin Comentarios") << QStringLiteral("Sin Comentarios");
            Connection cnn(args.at(2));
            cnn.execute(sondix::survey::insertCommand(), values);
            cnn.close();
        }
        return 0;
    }
    std::cerr << "usage: platform_db_helper lock <string> | insert <string> <prefix> <count>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return run(QCoreApplication::arguments());
    } catch (const sondix::platform::Error& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
