#include "sondix/platform/database.h"

#include "detail/lock_wait.h"
#include "detail/password_hash.h"
#include "detail/sqlite_support.h"
#include "sondix/platform/connection_string.h"
#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace sondix::platform {

using namespace detail;

namespace {

const QString kProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
const QString kPasswordTable = QStringLiteral("sondix_password");
constexpr int kDefaultTimeoutSeconds = 30;

// The device of the file at the connection's path when it is the file the connection has open
// (the engine compares the path's inode with the open file's) and, unless `device` is 0, on
// that device; none when the file was replaced, moved away or deleted since it was opened.
std::optional<dev_t> deviceInPlace(sqlite3* db, const QString& file, dev_t device) {
    int moved = 0;
    struct stat path {};
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK ||
        moved != 0 || ::stat(QFile::encodeName(file).constData(), &path) != 0 ||
        (device != 0 && path.st_dev != device))
        return std::nullopt;
    return path.st_dev;
}

// As above, failing when the file is not in place: whatever is written through the connection
// would go to a file nobody reads.
dev_t checkInPlace(const Context& context, dev_t device) {
    const std::optional<dev_t> found = deviceInPlace(context.db, context.file, device);
    if (!found)
        fail(context, QStringLiteral("the file at this path is no longer the one opened: it was "
                                     "replaced, moved or deleted meanwhile"));
    return *found;
}

// The data source as a file of this system. Absolute, so that SQLite never reads it as a URI.
// A data source that names no place (a share path without its share) cannot be opened.
QString databaseFile(const QString& dataSource) {
    QString mapped;
    try {
        mapped = mapPath(dataSource);
    } catch (const Error& e) {
        throw DatabaseError::fromSqlite(e.message(), SQLITE_CANTOPEN);
    }
    return mapped.isEmpty() ? mapped : QFileInfo(mapped).absoluteFilePath();
}

DatabaseHandle openHandle(const Context& context, int flags) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(context.file).constData(), &raw, flags, nullptr);
    DatabaseHandle db(raw);
    if (rc != SQLITE_OK)
        fail(context,
             raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc)),
             raw ? sqlite3_extended_errcode(raw) : rc);
    if (sqlite3_extended_result_codes(raw, 1) != SQLITE_OK)
        failWithEngineMessage({raw, context.file, context.action});
    return db;
}

// Rollback journal, every commit on the disk before it returns: the file may sit on a share.
void setDurability(const Context& context) {
    run(context, QStringLiteral("PRAGMA synchronous = FULL"));
    const Statement mode = prepare(context, QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (!step(context, mode.get()) ||
        columnValue(mode.get(), 0)
                .toString()
                .compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0)
        fail(context, QStringLiteral("the rollback journal could not be set"));
}

// Reads the password record: the first read of the file, so a file that is no database, or is
// locked past the time-out, fails here.
void checkPassword(const Context& context, const QString& password) {
    const Statement exists = prepare(
        context, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                                "name = ?1 COLLATE NOCASE"));
    bindAll(context, exists.get(), {kPasswordTable});
    if (!step(context, exists.get()) || sqlite3_column_int(exists.get(), 0) == 0)
        fail(context, QStringLiteral("no database of this system (it holds no password)"),
             SQLITE_NOTADB);

    const Statement read = prepare(
        context, QStringLiteral("SELECT salt, iterations, hash FROM %1").arg(kPasswordTable));
    if (!step(context, read.get()))
        fail(context, QStringLiteral("no database of this system (it holds no password)"),
             SQLITE_NOTADB);
    PasswordRecord record;
    record.salt = columnValue(read.get(), 0).toByteArray();
    const qlonglong iterations = columnValue(read.get(), 1).toLongLong();
    record.iterations = iterations > kMaxPasswordIterations ? 0 : static_cast<int>(iterations);
    record.hash = columnValue(read.get(), 2).toByteArray();
    if (step(context, read.get()))
        fail(context, QStringLiteral("the stored password is damaged (more than one)"),
             SQLITE_CORRUPT);
    if (!verifyPassword(password, record))
        fail(context, QStringLiteral("not a valid password"), SQLITE_AUTH);
}

// What the connection string's "Mode" asks: its flags are joined by "|". "Read" without
// "Write" opens the file read-only; "Share Exclusive" keeps every other connection out from the
// first read to the close. The other share modes ("Share Deny None", "Share Deny Read",
// "Share Deny Write") all open the file shared.
struct OpenMode {
    bool readOnly = false;
    bool exclusive = false;
};

OpenMode openModeOf(const QString& mode) {
    bool read = false;
    bool write = false;
    OpenMode result;
    for (const QString& flag : mode.split(QLatin1Char('|'))) {
        const QString f = flag.trimmed();
        const auto is = [&](const char* name) {
            return f.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        read = read || is("Read") || is("ReadWrite");
        write = write || is("Write") || is("ReadWrite");
        result.exclusive = result.exclusive || is("Share Exclusive");
    }
    result.readOnly = read && !write;
    return result;
}

} // namespace

struct Connection::Impl {
    QString connectionString;
    int timeout = 0;
    DatabaseHandle db;
    QString file;
    dev_t device = 0; // of the file the connection has open
    // Our own wait for a locked file, bounded by the command time-out (the engine's own handler
    // sleeps in ever longer steps, up to a tenth of a second, long after the lock has gone).
    LockWait lockWait{[this] {
        return std::chrono::milliseconds(
            std::chrono::seconds(timeout > 0 ? timeout : kDefaultTimeoutSeconds));
    }};
};

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::Connection(const QString& connectionString) : Connection() {
    d->connectionString = connectionString;
}

Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

void Connection::setConnectionString(const QString& connectionString) {
    if (d->db)
        throw DatabaseError(
            QStringLiteral(
                "the connection string cannot be changed while the connection is open (on %1)")
                .arg(d->file));
    d->connectionString = connectionString;
}

QString Connection::connectionString() const {
    return d->connectionString;
}

void Connection::setCommandTimeout(int seconds) {
    d->timeout = seconds < 0 ? 0 : seconds;
}

int Connection::commandTimeout() const {
    return d->timeout;
}

void Connection::open() {
    if (d->db)
        return;
    const ConnectionString items = ConnectionString::parse(d->connectionString);
    const std::optional<QString> provider = items.value(QStringLiteral("Provider"));
    if (!provider)
        throw DatabaseError(QStringLiteral("the connection string names no provider"));
    if (provider->trimmed().compare(kProvider, Qt::CaseInsensitive) != 0)
        throw DatabaseError(QStringLiteral("provider \"%1\" is not supported; only \"%2\" is")
                                .arg(*provider, kProvider));
    const std::optional<QString> source = items.value(QStringLiteral("Data Source"));
    if (!source || source->isEmpty())
        throw DatabaseError(QStringLiteral("the connection string names no data source"));

    Context context{nullptr, databaseFile(*source), QStringLiteral("opening")};
    // Opening never creates a file: a missing database is an error, not a new empty one.
    const QFileInfo info(context.file);
    if (!info.exists())
        fail(context, QStringLiteral("file not found"), SQLITE_CANTOPEN);
    if (!info.isFile())
        fail(context, QStringLiteral("not a file"), SQLITE_CANTOPEN);

    // A connection is used by one thread at a time (each thread opens its own), so SQLite's
    // lock around every call is left out: reading a large table calls it for every value.
    const OpenMode mode = openModeOf(items.value(QStringLiteral("Mode")).value_or(QString()));
    DatabaseHandle db =
        openHandle(context, (mode.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                                SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX);
    context.db = db.get();
    if (sqlite3_busy_handler(context.db, &LockWait::handler, &d->lockWait) != SQLITE_OK)
        failWithEngineMessage(context);
    if (mode.exclusive)
        run(context, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    checkPassword(context,
                  items.value(QStringLiteral("Jet OLEDB:Database Password")).value_or(QString()));
    setDurability(context);
    // The file is open and read by now: the path still names it, and its device is kept. A
    // wait for a lock ends as soon as the file is no longer in place: taking the lock of a
    // replaced file would play back a journal found at the path, which is another file's.
    d->device = checkInPlace(context, 0);
    d->file = context.file;
    d->db = std::move(db);
    d->lockWait.setStillWorthIt([impl = d.get()] {
        return !impl->db || deviceInPlace(impl->db.get(), impl->file, impl->device).has_value();
    });
}

void Connection::checkSameFile(const QString& action) const {
    if (d->db)
        checkInPlace({d->db.get(), d->file, action}, d->device);
}

void Connection::close() {
    if (!d->db)
        return;
    sqlite3* raw = d->db.release();
    const QString file = d->file;
    d->file.clear();
    if (sqlite3_close_v2(raw) != SQLITE_OK)
        fail({nullptr, file, QStringLiteral("closing")}, QStringLiteral("the file did not close"));
}

bool Connection::isOpen() const {
    return bool(d->db);
}

QString Connection::fileName() const {
    return d->file;
}

void Connection::execute(const QString& command, const QList<QVariant>& values) {
    open();
    run({d->db.get(), d->file, QStringLiteral("executing \"%1\"").arg(command)}, command, values);
}

sqlite3* Connection::handle() const {
    return d->db.get();
}

void createDatabase(const QString& path, const QString& password, const QStringList& statements) {
    Context context{nullptr, databaseFile(path), QStringLiteral("creating")};
    if (context.file.isEmpty())
        fail(context, QStringLiteral("no file named"));
    const QFileInfo info(context.file);
    if (info.exists() || info.isSymLink())
        fail(context, QStringLiteral("file already exists"));
    {
        // Made here, exclusively, so that a file appearing meanwhile is never taken over.
        QFile file(context.file);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            fail(context, file.errorString());
    }
    // Removes the partial file (and a journal SQLite may have left) unless all went well.
    struct Cleanup {
        QString file;
        bool keep = false;
        ~Cleanup() {
            if (!keep) {
                (void)QFile::remove(file + QStringLiteral("-journal"));
                (void)QFile::remove(file);
            }
        }
    } cleanup{context.file};

    {
        DatabaseHandle db = openHandle(context, SQLITE_OPEN_READWRITE);
        context.db = db.get();
        setDurability(context);
        const PasswordRecord record = hashPassword(password);
        run(context, QStringLiteral("BEGIN IMMEDIATE"));
        run(context, QStringLiteral("CREATE TABLE %1 (salt BLOB NOT NULL, iterations INTEGER NOT "
                                    "NULL, hash BLOB NOT NULL) STRICT")
                         .arg(kPasswordTable));
        run(context,
            QStringLiteral("INSERT INTO %1 (salt, iterations, hash) VALUES (?1, ?2, ?3)")
                .arg(kPasswordTable),
            {record.salt, record.iterations, record.hash});
        for (const QString& statement : statements)
            run(context, statement);
        run(context, QStringLiteral("COMMIT"));
        sqlite3* raw = db.release();
        if (sqlite3_close(raw) != SQLITE_OK) {
            db.reset(raw);
            failWithEngineMessage(context);
        }
    }
    cleanup.keep = true;
}

} // namespace sondix::platform
