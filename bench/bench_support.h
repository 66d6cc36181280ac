#pragma once
// Small helpers shared by the benchmarks: a monotonic clock, medians, a station database in a
// temporary XDG_DATA_HOME and rows stored in bulk.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace sondix::bench {

std::int64_t nowNanoseconds(); // CLOCK_MONOTONIC

double median(QList<double> values);

// A program's words as posix_spawn takes them: in the locale's encoding, null-terminated.
class ArgumentVector {
public:
    explicit ArgumentVector(const QStringList& words);
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;
    const char* program() const { return words_.front().constData(); }
    char* const* data() { return pointers_.data(); }

private:
    std::vector<QByteArray> words_;
    std::vector<char*> pointers_;
};

// Points XDG_DATA_HOME at `home` and makes a fresh station database (and, when `concentrator`,
// a local concentrator named by the station's concentrador.ini). Returns the station database's
// file path.
QString makeStation(const QString& home, bool concentrator);

// Appends `rows` responses to a database file in one statement: Ids `idPrefix` + 1 ... + rows,
// every answer from 1 to 5 (shifted by `seed`), the first comment as the SQL expression given
// (of the row number i), the second "Sin Comentarios".
void storeRows(const QString& database, const QString& idPrefix, int rows, int seed = 0,
               const QString& firstComment = QStringLiteral("'Comentario de prueba'"));

} // namespace sondix::bench
