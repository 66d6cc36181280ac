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

// A database failure, of either engine (this layer's SQLite or a central server): the engine's
// message with what was being done and where, the kind of failure callers act on, and the
// engine's own code for the log.
class DatabaseError : public Error {
public:
    enum class Kind {
        Other,         // nothing a caller tells apart (including this layer's own refusals)
        Busy,          // another connection held a lock past the time-out
        Corrupt,       // the engine found its stored pages malformed
        NotOurs,       // no database of this system: not one, or without our table or password
        WrongPassword, // ours, but the password does not match
        Denied,        // the login or the file's permissions do not allow it
        Constraint,    // a constraint of the table refused the values
        Unreachable,   // the file cannot be opened, or no connection to the server was made or
                       // it was lost
    };

    explicit DatabaseError(const QString& message, Kind kind = Kind::Other, int code = -1,
                           const QString& file = {});
    // From SQLite's extended result code, which gives the kind. This layer's own refusals on
    // opening use the engine's nearest codes: a missing file SQLITE_CANTOPEN, a file that is no
    // database of this system SQLITE_NOTADB, a wrong password SQLITE_AUTH.
    static DatabaseError fromSqlite(const QString& message, int code, const QString& file = {});

    Kind kind() const { return kind_; }
    // The engine's own code, for the log: SQLite's extended result code; -1 where there is none
    // (a failure that is no engine's, or a server's, whose SQLSTATE is text of its own).
    int code() const { return code_; }
    // The mapped file the failure happened on; empty when none was involved.
    QString file() const { return file_; }

    bool isBusy() const { return kind_ == Kind::Busy; }
    bool isCorrupt() const { return kind_ == Kind::Corrupt; }
    bool isNotOurs() const { return kind_ == Kind::NotOurs; }
    bool isWrongPassword() const { return kind_ == Kind::WrongPassword; }
    bool isConstraint() const { return kind_ == Kind::Constraint; }

private:
    Kind kind_;
    int code_;
    QString file_;
};

} // namespace sondix::platform
