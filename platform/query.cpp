/*
 * Implements a query over a single table that shows one row at a time: the first in rowid order
 * after open(), then whichever row was last posted. open() reads the column names and that row;
 * append() or edit() starts a pending copy, setField() changes it, and post() writes it and reads
 * the stored row back. Reads come from the pending copy while there is one. Failures are thrown as
 * errors that name the action under way.
 */
#include "detail/sqlite_support.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"

#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace sondix::platform {

using namespace detail;

namespace {

// The one statement the programs select with: "select * from <table>".
QString tableOfSelect(const QString& sql) {
    // Only a bare identifier is accepted as the table, so quoted names, column lists and WHERE
    // clauses are refused. "SELECT * FROM Jobs;" gives "Jobs".
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*select\s+\*\s+from\s+([A-Za-z_][A-Za-z0-9_]*)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(sql);
    if (!match.hasMatch())
        throw DatabaseError(
            QStringLiteral("only \"select * from <table>\" can be opened as a query, not \"%1\"")
                .arg(sql));
    return match.captured(1);
}

// None means the stored row is showing; the other two tell post() which statement to build.
enum class Pending { None, Insert, Update };

} // namespace

struct Query::Impl {
    Connection* connection = nullptr;
    QString sql;
    bool open = false;

    QString table; // as the file spells it
    QStringList columns;
    QHash<QString, int> columnIndex; // case-folded name -> position
    int readOnlyColumn = -1;         // the integer primary key the database assigns

    // rowid and row describe a stored row only while this is true; a failed loadRow leaves the old
    // rowid in place.
    bool hasRow = false;
    qlonglong rowid = 0;
    QList<QVariant> row;

    Pending pending = Pending::None;
    QList<QVariant> pendingRow;
    // One flag per column, set by setField. Only flagged columns reach the INSERT or UPDATE.
    QList<bool> changed;

    // Gathers what a database call needs for its work and its error text. It checks the connection
    // each time, because that can be closed while the query still counts as open.
    Context context(const QString& action) const {
        if (!connection || !connection->isOpen())
            throw DatabaseError(QStringLiteral("the connection is closed (%1)").arg(action));
        return {connection->handle(), connection->fileName(), action};
    }

    void requireOpen(const QString& what) const {
        if (!open)
            throw DatabaseError(QStringLiteral("the query is closed (%1)").arg(what));
    }

    int indexOf(const QString& field, const Context& where) const {
        const auto it = columnIndex.constFind(field.toCaseFolded());
        if (it == columnIndex.constEnd())
            fail(where, QStringLiteral("no such column: %1").arg(field));
        return it.value();
    }

    const QList<QVariant>& visibleRow() const {
        return pending != Pending::None ? pendingRow : row;
    }

    QVariant read(const QString& field) const {
        requireOpen(QStringLiteral("reading %1").arg(field));
        // The handle is null because reading touches only rows already in memory; the context
        // serves the error text, so fields stay readable after the connection closes.
        const Context where{nullptr, connection ? connection->fileName() : QString(),
                            QStringLiteral("reading %1").arg(table)};
        // The name is looked up before the empty-row test, so a misspelt field fails even when the
        // table has no rows.
        const int index = indexOf(field, where);
        // With no current row (an empty result) every field reads as NULL.
        if (pending == Pending::None && !hasRow)
            return QVariant();
        return visibleRow().at(index);
    }

    void loadColumns(const Context& where, const QString& requested) {
        // The lookup ignores case and takes the file's own spelling, so "JOBS" opens a table
        // created as "Jobs". A view is not found, as only type 'table' matches.
        const Statement name = prepare(where, QStringLiteral("SELECT name FROM sqlite_schema WHERE "
                                                             "type = 'table' AND name = ?1 "
                                                             "COLLATE NOCASE"));
        bindAll(where, name.get(), {requested});
        if (!step(where, name.get()))
            fail(where, QStringLiteral("no such table: %1").arg(requested));
        table = columnValue(name.get(), 0).toString();

        const Statement info = prepare(
            where, QStringLiteral("SELECT name, upper(type), pk FROM pragma_table_info(?1)"));
        bindAll(where, info.get(), {table});
        int keyColumns = 0;
        int keyIndex = -1;
        bool integerKey = false;
        while (step(where, info.get())) {
            const QString column = columnValue(info.get(), 0).toString();
            // pk is 0 for a column outside the primary key and otherwise its position in the key,
            // counted from 1. Two such columns leave keyColumns at 2, and then no column is marked
            // read-only.
            if (columnValue(info.get(), 2).toLongLong() > 0) {
                ++keyColumns;
                keyIndex = int(columns.size());
                integerKey = columnValue(info.get(), 1).toString() == QStringLiteral("INTEGER");
            }
            columnIndex.insert(column.toCaseFolded(), int(columns.size()));
            columns.append(column);
        }
        // A single INTEGER PRIMARY KEY is the row's own number, assigned by the database.
        readOnlyColumn = keyColumns == 1 && integerKey ? keyIndex : -1;
    }

    // The stored row with this rowid, or the first row in rowid order when rowid is empty.
    bool loadRow(const Context& where, std::optional<qlonglong> wanted) {
        const QString select =
            QStringLiteral("SELECT rowid, * FROM %1 ").arg(quoteIdentifier(table)) +
            (wanted ? QStringLiteral("WHERE rowid = ?1")
                    : QStringLiteral("ORDER BY rowid LIMIT 1"));
        const Statement statement = prepare(where, select);
        bindAll(where, statement.get(), wanted ? QList<QVariant>{*wanted} : QList<QVariant>{});
        if (!step(where, statement.get())) {
            hasRow = false;
            row.clear();
            return false;
        }
        // rowid comes first, so three known columns must give four results. A different count
        // means a column was added or dropped since loadColumns, and values would land under the
        // wrong names.
        if (sqlite3_column_count(statement.get()) != columns.size() + 1)
            fail(where, QStringLiteral("the table changed while it was read"));
        rowid = sqlite3_column_int64(statement.get(), 0);
        row.clear();
        for (int i = 0; i < columns.size(); ++i)
            row.append(columnValue(statement.get(), i + 1));
        hasRow = true;
        return true;
    }

    void startPending(Pending kind) {
        pending = kind;
        // A new row starts with every field NULL. An edit starts from a copy, and row itself stays
        // untouched because updateRow compares the file against it.
        pendingRow = kind == Pending::Insert ? QList<QVariant>(columns.size()) : row;
        changed = QList<bool>(columns.size(), false);
    }

    // A new row or a change already started is posted when changed, else dropped, before
    // another is started.
    void settlePending(Query& query) {
        if (pending == Pending::None)
            return;
        // post() may throw; the pending row then stays as it was and the caller's new one is not
        // started.
        if (changed.contains(true))
            query.post();
        else
            pending = Pending::None;
    }

    qlonglong insertRow(const Context& where) {
        QStringList names;
        QStringList marks;
        QList<QVariant> values;
        // Columns nobody set are left out, so the database fills in their defaults; naming them
        // with NULL would override those. With nothing set, DEFAULT VALUES is used because SQL
        // allows no empty column list.
        for (int i = 0; i < columns.size(); ++i) {
            if (!changed.at(i))
                continue;
            names.append(quoteIdentifier(columns.at(i)));
            marks.append(QStringLiteral("?"));
            values.append(pendingRow.at(i));
        }
        const QString command =
            names.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table))
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteIdentifier(table), names.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", ")));
        run(where, command, values);
        // SQLite keeps this number per connection, so it must be read before anything else inserts
        // through the same one.
        return sqlite3_last_insert_rowid(where.db);
    }

    // Optimistic locking: the change lands only if the changed columns still hold what was read,
    // so two processes that read the same counter cannot both advance it to the same number.
    void updateRow(const Context& where) {
        QStringList sets;
        QStringList checks;
        QList<QVariant> values;
        QList<QVariant> originals;
        for (int i = 0; i < columns.size(); ++i) {
            if (!changed.at(i))
                continue;
            const QString name = quoteIdentifier(columns.at(i));
            sets.append(name + QStringLiteral(" = ?"));
            values.append(pendingRow.at(i));
            // IS also matches NULL with NULL. With "=", a column that was NULL when read could
            // never be updated.
            checks.append(name + QStringLiteral(" IS ?"));
            originals.append(row.at(i));
        }
        if (sets.isEmpty())
            return;
        const QString command = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3")
                                    .arg(quoteIdentifier(table), sets.join(QStringLiteral(", ")),
                                         checks.join(QStringLiteral(" AND ")));
        // The values must follow the order of the marks: new values, rowid, old values. Changing N
        // from 5 to 6 in row 12 gives "SET N = ? WHERE rowid = ? AND N IS ?", bound to 6, 12, 5.
        run(where, command, values + QList<QVariant>{rowid} + originals);
        // No row is counted when it was deleted or one of the changed columns now holds something
        // else. Setting a field to the value it already had still counts as one.
        if (sqlite3_changes(where.db) != 1)
            fail(where, QStringLiteral("the row cannot be located for updating; it may have been "
                                       "changed since it was read"));
    }
};

Query::Query() : d(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Query::~Query() = default;

// Closing first drops any unposted change and the column data of the old connection. The
// connection is not owned and must outlive its use here.
void Query::setConnection(Connection* connection) {
    close();
    d->connection = connection;
}

void Query::setSql(const QString& sql) {
    close();
    d->sql = sql;
}

void Query::open() {
    if (d->open)
        return;
    const QString requested = tableOfSelect(d->sql);
    if (!d->connection)
        throw DatabaseError(
            QStringLiteral("the query has no connection (opening \"%1\")").arg(d->sql));
    d->connection->open();
    const Context where = d->context(QStringLiteral("opening \"%1\"").arg(d->sql));
    // An open() that threw midway may have left names behind, and loadColumns only appends, so
    // both lists are emptied again.
    d->columns.clear();
    d->columnIndex.clear();
    d->loadColumns(where, requested);
    d->loadRow(where, std::nullopt);
    d->pending = Pending::None;
    // Set last, so a failure above leaves the query closed. An empty table is no failure: the
    // query opens without a current row.
    d->open = true;
}

// Discards a pending change without posting it. The connection and the SQL stay, so open() can be
// called again.
void Query::close() {
    d->open = false;
    d->pending = Pending::None;
    d->hasRow = false;
    d->row.clear();
    d->pendingRow.clear();
    d->columns.clear();
    d->columnIndex.clear();
}

bool Query::isOpen() const {
    return d->open;
}

int Query::fieldCount() const {
    d->requireOpen(QStringLiteral("counting fields"));
    return int(d->columns.size());
}

QString Query::fieldName(int index) const {
    d->requireOpen(QStringLiteral("naming a field"));
    // An index out of range gives an empty name, not an error.
    return d->columns.value(index);
}

// A row being appended counts as current even before it is stored.
bool Query::hasCurrentRow() const {
    return d->open && (d->hasRow || d->pending != Pending::None);
}

QString Query::asText(const QString& field) const {
    const QVariant v = d->read(field);
    return v.isNull() ? QString() : v.toString();
}

int Query::asInteger(const QString& field) const {
    const QVariant v = d->read(field);
    const Context where{nullptr, d->connection ? d->connection->fileName() : QString(),
                        QStringLiteral("reading %1").arg(d->table)};
    return integerValue(where, v, field);
}

QVariant Query::value(const QString& field) const {
    return d->read(field);
}

void Query::append() {
    d->requireOpen(QStringLiteral("appending"));
    d->settlePending(*this);
    d->startPending(Pending::Insert);
}

void Query::edit() {
    d->requireOpen(QStringLiteral("editing"));
    // Returning here keeps the fields already set; starting again would lose them.
    if (d->pending != Pending::None)
        return; // already changing a row
    // With no stored row to change, as in an empty table, editing starts a new row instead.
    d->startPending(d->hasRow ? Pending::Update : Pending::Insert);
}

void Query::setField(const QString& field, const QVariant& v) {
    d->requireOpen(QStringLiteral("setting %1").arg(field));
    const Context where{nullptr, d->connection ? d->connection->fileName() : QString(),
                        QStringLiteral("setting %1 of %2").arg(field, d->table)};
    const int index = d->indexOf(field, where);
    if (d->pending == Pending::None)
        fail(where, QStringLiteral("the row is not being appended or edited"));
    if (index == d->readOnlyColumn)
        fail(where, QStringLiteral("column %1 is read-only").arg(d->columns.at(index)));
    // NULL stays an empty QVariant, integers are widened to 64 bits and strings are kept as they
    // are. Other types fail before the pending row is touched.
    QVariant stored;
    if (!v.isNull()) {
        if (const std::optional<qint64> integer = integerOf(v))
            stored = QVariant(qlonglong(*integer));
        else if (v.typeId() == QMetaType::QString)
            stored = v;
        else
            fail(where, QStringLiteral("a value of type %1 cannot be stored")
                            .arg(QString::fromLatin1(v.typeName())));
    }
    d->pendingRow[index] = stored;
    d->changed[index] = true;
}

void Query::post() {
    d->requireOpen(QStringLiteral("posting"));
    const Context where = d->context(QStringLiteral("posting to %1").arg(d->table));
    if (d->pending == Pending::None)
        fail(where, QStringLiteral("no row is being appended or edited"));
    qlonglong stored = d->rowid;
    // If the write throws, pending is still set, so the entered values survive and post() can be
    // tried again.
    if (d->pending == Pending::Insert)
        stored = d->insertRow(where);
    else
        d->updateRow(where);
    // The stored row is read back, so the current row shows what the file now holds.
    d->pending = Pending::None;
    if (!d->loadRow(where, stored))
        fail(where, QStringLiteral("the stored row cannot be read back"));
}

} // namespace sondix::platform
