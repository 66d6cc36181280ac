#include "sondix/platform/error.h"

#include <sqlite3.h>

namespace sondix::platform {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

IOError::IOError(int windowsErrorCode)
    : Error(QStringLiteral("I/O error %1.").arg(windowsErrorCode)), code_(windowsErrorCode) {}

DatabaseError::DatabaseError(const QString& message, int code, const QString& file)
    : Error(message), code_(code), file_(file) {}

bool DatabaseError::isBusy() const {
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool DatabaseError::isCorrupt() const {
    return (code_ & 0xff) == SQLITE_CORRUPT;
}

bool DatabaseError::isNotOurs() const {
    return (code_ & 0xff) == SQLITE_NOTADB;
}

bool DatabaseError::isWrongPassword() const {
    return (code_ & 0xff) == SQLITE_AUTH;
}

bool DatabaseError::isConstraint() const {
    return (code_ & 0xff) == SQLITE_CONSTRAINT;
}

} // namespace sondix::platform
