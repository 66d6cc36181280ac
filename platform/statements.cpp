/*
 * Keeps a statement compiled once and uses it many times, either to read rows or to run a command
 * with new values. Both constructors open the connection, copy its handle and file name into a
 * Context and prepare the SQL. Rows binds at construction and moves by next(), and its value
 * readers work only while a row is current; Command binds and runs to the end in each execute. The
 * handle is not fetched again later, so the connection must stay open on the same file.
 */
#include "sondix/platform/statements.h"

#include "detail/sqlite_support.h"
#include "sondix/platform/database.h"

#include <limits>

namespace sondix::platform {

using namespace detail;

namespace {

Context contextOf(Connection& connection, const QString& action) {
    // Opening comes first, because the handle and file name belong to the open connection.
    connection.open();
    return {connection.handle(), connection.fileName(), action};
}

} // namespace

struct Rows::Impl {
    Context context;
    Statement statement;
    bool onRow = false;
    bool done = false; // stepping again would start the statement over

    // SQLite leaves reading a column without a row, or outside the column range, undefined, so the
    // value readers check here first and throw instead.
    void requireRow(int column) const {
        if (!onRow)
            fail(context, QStringLiteral("no current row"));
        if (column < 0 || column >= sqlite3_column_count(statement.get()))
            fail(context, QStringLiteral("no column %1").arg(column));
    }
};

Rows::Rows(Connection& connection, const QString& sql, const QList<QVariant>& values)
    : d(std::make_unique<Impl>()) {
    d->context = contextOf(connection, QStringLiteral("reading \"%1\"").arg(sql));
    d->statement = prepare(d->context, sql);
    // Binding runs nothing yet; the first next() starts the query, so errors in running it appear
    // there.
    bindAll(d->context, d->statement.get(), values);
}

Rows::~Rows() = default;

bool Rows::next() {
    // Cleared before stepping, so that after a step that throws the readers refuse instead of
    // returning the old row.
    d->onRow = false;
    if (d->done)
        return false;
    d->done = true; // also after a failed step: the statement is not run again
    d->onRow = step(d->context, d->statement.get());
    d->done = !d->onRow;
    return d->onRow;
}

// May be called midway through the rows, after the last one or after a failed step. The reset must
// precede the binding, which SQLite refuses on a running statement.
void Rows::rebind(const QList<QVariant>& values) {
    d->onRow = false;
    d->done = false;
    // The return code repeats the last step's error, already reported there.
    (void)sqlite3_reset(d->statement.get());
    if (sqlite3_clear_bindings(d->statement.get()) != SQLITE_OK)
        failWithEngineMessage(d->context);
    bindAll(d->context, d->statement.get(), values);
}

int Rows::columnCount() const {
    return sqlite3_column_count(d->statement.get());
}

// Needs no current row, as names are known once the statement is prepared; an index out of range
// gives an empty name instead of an error.
QString Rows::columnName(int column) const {
    if (column < 0 || column >= columnCount())
        return QString();
    return QString::fromUtf8(sqlite3_column_name(d->statement.get(), column));
}

QVariant Rows::value(int column) const {
    d->requireRow(column);
    return columnValue(d->statement.get(), column);
}

QString Rows::asText(int column) const {
    d->requireRow(column);
    sqlite3_stmt* statement = d->statement.get();
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    default:
        // Numbers and blobs take the general way through QVariant: a stored 42 reads as "42".
        return columnValue(statement, column).toString();
    }
}

int Rows::asInteger(int column) const {
    d->requireRow(column);
    sqlite3_stmt* statement = d->statement.get();
    // A stored integer within the int range is returned directly. The rest goes to integerValue,
    // which turns NULL into 0, parses text and throws, naming the column, for a number such as
    // 3000000000.
    if (sqlite3_column_type(statement, column) == SQLITE_INTEGER) {
        const sqlite3_int64 number = sqlite3_column_int64(statement, column);
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return static_cast<int>(number);
    }
    return integerValue(d->context, columnValue(statement, column), columnName(column));
}

void Rows::asIntegers(int first, std::span<int> out) const {
    if (out.empty())
        return;
    // Checking both ends covers the columns between: first 2 with three places checks 2 and 4. The
    // empty span has returned above, as its last column would lie before its first.
    d->requireRow(first);
    d->requireRow(first + static_cast<int>(out.size()) - 1);
    sqlite3_stmt* statement = d->statement.get();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int column = first + static_cast<int>(i);
        // One look at the column for its type and its value.
        sqlite3_value* value = sqlite3_column_value(statement, column);
        if (sqlite3_value_type(value) == SQLITE_INTEGER) {
            const sqlite3_int64 number = sqlite3_value_int64(value);
            if (number >= std::numeric_limits<int>::min() &&
                number <= std::numeric_limits<int>::max()) {
                out[i] = static_cast<int>(number);
                continue;
            }
        }
        // When this throws, the places before i are already filled.
        out[i] = integerValue(d->context, columnValue(statement, column), columnName(column));
    }
}

bool Rows::equals(int column, qlonglong number) const {
    d->requireRow(column);
    sqlite3_stmt* statement = d->statement.get();
    // Nothing is converted: the text "5" and the real 5.0 do not equal 5.
    return sqlite3_column_type(statement, column) == SQLITE_INTEGER &&
           sqlite3_column_int64(statement, column) == number;
}

bool Rows::equals(int column, const QString& text) const {
    d->requireRow(column);
    sqlite3_stmt* statement = d->statement.get();
    // A NULL column differs even from an empty text, and a stored number 5 from "5".
    if (sqlite3_column_type(statement, column) != SQLITE_TEXT)
        return false;
    const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(stored, sqlite3_column_bytes(statement, column)) == text;
}

struct Command::Impl {
    Context context;
    Statement statement;
    int changes = 0;
};

Command::Command(Connection& connection, const QString& sql) : d(std::make_unique<Impl>()) {
    d->context = contextOf(connection, QStringLiteral("executing \"%1\"").arg(sql));
    d->statement = prepare(d->context, sql);
}

Command::~Command() = default;

// The reset at the start ends a run that an exception cut short, so that the new values can be
// bound.
void Command::execute(const QList<QVariant>& values) {
    sqlite3_stmt* statement = d->statement.get();
    // The return code repeats the last run's error, already reported there.
    (void)sqlite3_reset(statement);
    bindAll(d->context, statement, values);
    while (step(d->context, statement)) {
    }
    // SQLite counts changes per connection, not per statement; copying the number now keeps it
    // from being altered by later commands on the same connection.
    d->changes = sqlite3_changes(d->context.db);
    (void)sqlite3_reset(statement);
}

int Command::changes() const {
    return d->changes;
}

} // namespace sondix::platform
