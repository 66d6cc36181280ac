#pragma once
// The database password is kept in each file only as a salted PBKDF2-HMAC-SHA256 hash.
#include <QByteArray>
#include <QString>

namespace sondix::platform::detail {

struct PasswordRecord {
    QByteArray salt;
    int iterations = 0;
    QByteArray hash;
};

// Iterations of a new record: enough to make guessing cost something, few enough that opening
// a database stays within a few milliseconds.
inline constexpr int kPasswordIterations = 1000;
// A file asking for more than this is refused rather than letting it stall every open.
inline constexpr int kMaxPasswordIterations = 1000000;
inline constexpr int kPasswordHashLength = 32;

QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations,
                            int length);

// A record for the password with a fresh random salt.
PasswordRecord hashPassword(const QString& password);

// Whether the password matches the record; compares in constant time. False for a record that
// is not well-formed.
bool verifyPassword(const QString& password, const PasswordRecord& record);

} // namespace sondix::platform::detail
