/*
 * Gives the benchmark programs a clock, medians, argument vectors, a runtime folder and databases
 * filled in bulk. The path makeStation returns can go straight into storeRows, which needs the
 * answer table to exist already. makeStation and RuntimeFolder work through environment variables
 * of the whole process, so child processes started later inherit them unless given their own.
 */
#include "bench_support.h"

#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace sondix::bench {

std::int64_t nowNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

ArgumentVector::ArgumentVector(const QStringList& words) {
    for (const QString& word : words)
        words_.push_back(word.toLocal8Bit());
    // The pointers lead into the buffers of words_, so words_ must not change after this pass; a
    // copied object would still point into the first one's buffers.
    for (QByteArray& word : words_)
        pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

RuntimeFolder::RuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    folder_.emplace(); // mkdtemp: mode 0700, as Qt requires of a runtime folder
    if (!folder_->isValid()) {
        std::fprintf(stderr, "cannot make a runtime folder: %s\n",
                     qPrintable(folder_->errorString()));
        std::exit(1);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder_->path()));
}

RuntimeFolder::~RuntimeFolder() {
    // folder_ is set only if the constructor set the variable, so a folder from outside stays in
    // place. The variable goes first; the member, and with it the folder, is destroyed after this
    // body.
    if (folder_)
        qunsetenv("XDG_RUNTIME_DIR");
}

double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    // Sorts the by-value copy, so the caller's order stays. For 1, 2, 4, 9 mid is 2 and the result
    // (2 + 4) / 2 = 3; for 1, 2, 9 mid is 1 and the result 2.
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QString makeStation(const QString& home, bool concentrator) {
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    const QString station = platform::mapPath(kStationFolder);
    QDir().mkpath(station);
    const QString database = platform::mapPath(kStationDatabasePath);
    platform::createDatabase(database, databasePassword(), schema::freshDatabaseStatements());
    if (concentrator) {
        const QString folder = QStringLiteral("C:\\VEXA_Concentrador\\");
        QDir().mkpath(platform::mapPath(folder));
        platform::createDatabase(platform::mapPath(folder + kDatabaseFileName), databasePassword(),
                                 schema::freshDatabaseStatements());
        QFile ini(platform::mapPath(kStationConcentratorFile));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(folder.toLocal8Bit() + "\r\n");
    }
    return database;
}

void storeRows(const QString& database, const QString& idPrefix, int rows, int seed,
               const QString& firstComment) {
    if (rows == 0)
        return; // the recursive count below starts at 1
    QStringList values{QStringLiteral("? || i")};
    // Row i = 7 with seed 0 gets 7 % 5 + 1 = 3 in the first answer column and 4 in the next.
    for (int c = 0; c < schema::kAnswerColumnCount; ++c) // Planta ... C27
        values.append(QStringLiteral("(i + %1) % 5 + 1").arg(c + seed));
    values << firstComment << QStringLiteral("'Sin Comentarios'");
    platform::Connection connection(fileConnectionString(database));
    // The INSERT names no columns, so the values must stand in table order. The row limit is the
    // first placeholder in the text and the Id prefix the second, hence the order of the bound
    // values.
    connection.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                      "FROM n WHERE i < ?) INSERT INTO tbl_app_datos SELECT %1 "
                                      "FROM n")
                           .arg(values.join(QStringLiteral(", "))),
                       {rows, idPrefix});
}

} // namespace sondix::bench
