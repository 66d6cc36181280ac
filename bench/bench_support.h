#pragma once
// Small helpers shared by the benchmarks: a monotonic clock, medians, a station database in a
// temporary XDG_DATA_HOME and rows stored in bulk.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <optional>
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

// Qt's window system plugins want the user's runtime folder (XDG_RUNTIME_DIR) and warn on every
// start without one, as under Xvfb from a console or a CI job. While it lives, this gives the
// benchmark and every probe it starts a private one (mode 0700, removed at the end) when none is
// set; a folder already set is kept.
class RuntimeFolder {
public:
    RuntimeFolder();
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    ~RuntimeFolder();

private:
    std::optional<QTemporaryDir> folder_;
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
