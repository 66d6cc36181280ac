/*
 * Defines the exceptions the platform code throws. An IOError keeps the Windows error number it
 * was built from, and fromSqlite turns an SQLite result code into a Kind that callers can branch
 * on.
 */
#include "sondix/platform/error.h"

#include <sqlite3.h>

namespace sondix::platform {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

IOError::IOError(int windowsErrorCode)
    : Error(QStringLiteral("I/O error %1.").arg(windowsErrorCode)), code_(windowsErrorCode) {}

DatabaseError::DatabaseError(const QString& message, Kind kind, int code, const QString& file)
    : Error(message), kind_(kind), code_(code), file_(file) {}

DatabaseError DatabaseError::fromSqlite(const QString& message, int code, const QString& file) {
    Kind kind = Kind::Other;
    // Extended result codes hold the primary code in their low byte: 1032 & 0xff is 8,
    // SQLITE_READONLY, hence Denied. Negative codes are set apart first, since masking could make
    // one look real: -251 & 0xff is 5, SQLITE_BUSY.
    switch (code < 0 ? -1 : code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        kind = Kind::Busy;
        break;
    case SQLITE_CORRUPT:
        kind = Kind::Corrupt;
        break;
    case SQLITE_NOTADB:
        kind = Kind::NotOurs;
        break;
    case SQLITE_AUTH:
        kind = Kind::WrongPassword;
        break;
    case SQLITE_PERM:
    case SQLITE_READONLY:
        kind = Kind::Denied;
        break;
    case SQLITE_CONSTRAINT:
        kind = Kind::Constraint;
        break;
    case SQLITE_CANTOPEN:
        kind = Kind::Unreachable;
        break;
    default:
        break;
    }
    return DatabaseError(message, kind, code, file);
}

} // namespace sondix::platform
