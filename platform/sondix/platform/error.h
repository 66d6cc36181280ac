#pragma once
// The one error type of the platform layers. Its text is what the user sees in the standard
// error box, so it carries the engine's or the system's own message.
#include <QString>
#include <stdexcept>

namespace sondix::platform {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A file-system failure in the style of the Windows run-time library: "I/O error N." with the
// Windows error number (3 path not found, 5 access denied, 183 already exists).
class IOError : public Error {
public:
    explicit IOError(int windowsErrorCode);
    int code() const { return code_; }

private:
    int code_;
};

// A database failure: the engine's message, what was being done and on which file, and the
// engine's extended result code so that callers can tell a busy file from a refusal.
class DatabaseError : public Error {
public:
    explicit DatabaseError(const QString& message, int code = 0, const QString& file = {});

    // SQLite's extended result code; 0 for a failure that is no engine's (a connection string
    // naming no file, a closed query). The layer's own refusals on opening use the engine's
    // nearest codes: a missing file SQLITE_CANTOPEN, a file that is no database of this system
    // SQLITE_NOTADB, a wrong password SQLITE_AUTH.
    int code() const { return code_; }
    // The mapped file the failure happened on; empty when none was involved.
    QString file() const { return file_; }

    // Another connection holds a lock that did not go away within the command time-out.
    bool isBusy() const;
    // The file is damaged: SQLite found its pages malformed.
    bool isCorrupt() const;
    // The file is no database of this system (not SQLite, or without the password record).
    bool isNotOurs() const;
    // The file is ours but the password does not match.
    bool isWrongPassword() const;
    // A constraint of the table refused the values.
    bool isConstraint() const;

private:
    int code_;
    QString file_;
};

} // namespace sondix::platform
