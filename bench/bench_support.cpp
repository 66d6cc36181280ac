#include "bench_support.h"

#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <ctime>

namespace sondix::bench {

std::int64_t nowNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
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

} // namespace sondix::bench
