#pragma once
// Small RAII wrappers and checked calls over the SQLite C API. Every failure becomes a
// DatabaseError in the one style "<message> (<what was done> on <file>)".
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace sondix::platform::detail {

struct DatabaseCloser {
    void operator()(sqlite3* db) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// What is being done, on which file, through which handle (null before the file is open).
struct Context {
    sqlite3* db = nullptr;
    QString file;
    QString action;
};

// `code` is the engine's (extended) result code, -1 when the failure is none of the engine's.
[[noreturn]] void fail(const Context& context, const QString& message, int code = -1);
// Fails with the engine's own message and code for the handle's last error.
[[noreturn]] void failWithEngineMessage(const Context& context);

// Prepares exactly one statement; text after it (other than white space) is refused.
Statement prepare(const Context& context, const QString& sql);
// The value of an integer-typed QVariant (int, short, unsigned short, unsigned int, long long),
// read in its own type; none for a value of any other type.
std::optional<qint64> integerOf(const QVariant& value);
// Binds the values in order: null -> NULL, integers -> INTEGER, QString -> TEXT, QByteArray ->
// BLOB. The number of values must match the statement's parameters.
void bindAll(const Context& context, sqlite3_stmt* statement, const QList<QVariant>& values);
// One step: true when a row is ready, false when the statement is done.
bool step(const Context& context, sqlite3_stmt* statement);
// Prepares, binds and steps to the end; rows are discarded.
void run(const Context& context, const QString& sql, const QList<QVariant>& values = {});

// A value read as an integer of 32 bits: NULL reads as 0, a text holding a number as that number;
// a text that holds none, or a number out of range, is refused.
int integerValue(const Context& context, const QVariant& value, const QString& column);

// The value of a result column: a null QVariant, qlonglong, double, QString or QByteArray.
QVariant columnValue(sqlite3_stmt* statement, int column);

// "name" with inner quotes doubled.
QString quoteIdentifier(const QString& name);

} // namespace sondix::platform::detail
