/*
 * Carries SQL and values across the SQLite C interface. A command is compiled by prepare, filled
 * by bindAll and advanced by step, in that order; run does all three for a command whose rows
 * nobody reads. Values come back through columnValue and, where a 32-bit number is wanted,
 * integerValue. Failures of these steps end in fail, which throws a DatabaseError worded from the
 * Context: the handle, the file and the action under way.
 */
#include "detail/sqlite_support.h"

#include "sondix/platform/error.h"

#include <limits>

namespace sondix::platform::detail {

void DatabaseCloser::operator()(sqlite3* db) const {
    // Every statement is finalized by its own owner first; the _v2 form still frees the handle
    // should one be left, instead of leaking it.
    (void)sqlite3_close_v2(db);
}

void StatementFinalizer::operator()(sqlite3_stmt* statement) const {
    // The return code repeats the statement's last step error, already reported there.
    (void)sqlite3_finalize(statement);
}

// Appends where the failure happened. Message "m" with action "opening" and file "/a.db" becomes
// "m (opening on /a.db)"; with the file alone it is "m (on /a.db)", and with neither it stays "m".
void fail(const Context& context, const QString& message, int code) {
    QString text = message;
    if (!context.action.isEmpty() || !context.file.isEmpty()) {
        text += QStringLiteral(" (") + context.action;
        if (!context.file.isEmpty())
            text += (context.action.isEmpty() ? QString() : QStringLiteral(" ")) +
                    QStringLiteral("on ") + context.file;
        text += QLatin1Char(')');
    }
    throw DatabaseError::fromSqlite(text, code, context.file);
}

// Message and code are read from the handle, which remembers only its latest call. Call this
// straight after the failing call, before anything else uses the same connection.
void failWithEngineMessage(const Context& context) {
    if (!context.db)
        fail(context, QStringLiteral("no database is open"));
    fail(context, QString::fromUtf8(sqlite3_errmsg(context.db)),
         sqlite3_extended_errcode(context.db));
}

Statement prepare(const Context& context, const QString& sql) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(context.db, text.constData(), int(text.size()), &raw, &tail);
    // Takes ownership before any check, so the statement is finalized when one of the checks below
    // throws.
    Statement statement(raw);
    if (rc != SQLITE_OK)
        failWithEngineMessage(context);
    // SQLite reports success but gives no statement for text that is blank or holds only a
    // comment.
    if (!statement)
        fail(context, QStringLiteral("the command is empty"));
    // The tail points just past the first statement. "SELECT 1;" leaves nothing and a stray second
    // ";" is accepted, but "SELECT 1; SELECT 2" is refused, since its second part would otherwise
    // be dropped silently.
    const QByteArray rest = QByteArray(tail, text.constData() + text.size() - tail).trimmed();
    if (!rest.isEmpty() && rest != ";")
        fail(context, QStringLiteral("only one statement may be given"));
    return statement;
}

// Gives nullopt for types not listed, among them bool and unsigned 64-bit; bindAll then refuses
// those two. Each listed type fits in qint64 without loss.
std::optional<qint64> integerOf(const QVariant& value) {
    // Each read in its own type: a conversion to another would go the slow, general way.
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::Short:
        return value.value<short>();
    case QMetaType::UShort:
        return value.value<ushort>();
    case QMetaType::UInt:
        return value.toUInt();
    case QMetaType::LongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

void bindAll(const Context& context, sqlite3_stmt* statement, const QList<QVariant>& values) {
    // SQLite would treat a parameter left unbound as NULL, so a wrong number of values is refused
    // before anything is bound.
    const int expected = sqlite3_bind_parameter_count(statement);
    if (expected != values.size())
        fail(context,
             QStringLiteral("%1 values given for %2 parameters").arg(values.size()).arg(expected));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        // SQLite numbers its parameters from 1, the list from 0.
        const int index = i + 1;
        int rc = SQLITE_OK;
        // Tests the variant itself: in Qt 6 one that holds a null QString is not null, so it goes
        // on to be stored as empty text.
        if (v.isNull()) {
            rc = sqlite3_bind_null(statement, index);
        } else if (const std::optional<qint64> integer = integerOf(v)) {
            rc = sqlite3_bind_int64(statement, index, *integer);
        } else {
            switch (v.typeId()) {
            case QMetaType::QString: {
                // The bytes live only until the end of this case, well before the statement is
                // stepped; SQLITE_TRANSIENT makes the engine take its own copy.
                const QByteArray utf8 = v.toString().toUtf8();
                // A non-null pointer even for "", so that an empty text stays text, not NULL.
                rc = sqlite3_bind_text(statement, index, utf8.constData() ? utf8.constData() : "",
                                       int(utf8.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Double:
                rc = sqlite3_bind_double(statement, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            default:
                fail(context, QStringLiteral("value %1 has a type that cannot be stored (%2)")
                                  .arg(index)
                                  .arg(QString::fromLatin1(v.typeName())));
            }
        }
        // Binding also fails on a statement that is in the middle of a run, so callers that reuse
        // one must reset it first.
        if (rc != SQLITE_OK)
            failWithEngineMessage(context);
    }
}

bool step(const Context& context, sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    failWithEngineMessage(context);
}

void run(const Context& context, const QString& sql, const QList<QVariant>& values) {
    const Statement statement = prepare(context, sql);
    bindAll(context, statement.get(), values);
    // Steps to the end even when rows come back, because a command may do its work only as it is
    // stepped.
    while (step(context, statement.get())) {
    }
}

QVariant columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        // The text is fetched before its length, so that the byte count is that of the UTF-8 form.
        // Passing the length keeps any zero character inside the text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default:
        return QVariant();
    }
}

// NULL gives 0, but empty text is an error. Text may have spaces around the number: " 42 " gives
// 42, while "4x" fails, and so does 3000000000, which is beyond the int range.
int integerValue(const Context& context, const QVariant& value, const QString& column) {
    if (value.isNull())
        return 0;
    bool ok = false;
    const qlonglong number = value.typeId() == QMetaType::QString
                                 ? value.toString().trimmed().toLongLong(&ok)
                                 : value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        fail(context, QStringLiteral("'%1' is not a valid integer value for %2")
                          .arg(value.toString(), column));
    return static_cast<int>(number);
}

QString quoteIdentifier(const QString& name) {
    QString inner = name;
    // Doubling inner quotes keeps the name one identifier: a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace sondix::platform::detail
