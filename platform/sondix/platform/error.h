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

// A database failure: the engine's message, what was being done and on which file.
class DatabaseError : public Error {
public:
    using Error::Error;
};

} // namespace sondix::platform
