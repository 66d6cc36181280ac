#pragma once
// Small helpers shared by the benchmarks: a monotonic clock, medians, and a station database in a
// temporary XDG_DATA_HOME.
#include <QList>
#include <QString>
#include <cstdint>

namespace sondix::bench {

std::int64_t nowNanoseconds(); // CLOCK_MONOTONIC

double median(QList<double> values);

// Points XDG_DATA_HOME at `home` and makes a fresh station database (and, when `concentrator`,
// a local concentrator named by the station's concentrador.ini). Returns the station database's
// file path.
QString makeStation(const QString& home, bool concentrator);

} // namespace sondix::bench
