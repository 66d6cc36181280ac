/*
 * Turns a password into a salted PBKDF2 record and checks a password against such a record. Both
 * directions use the same derivation and the UTF-8 bytes of the password, so the record's salt and
 * iteration count are enough to repeat the result.
 */
#include "detail/password_hash.h"

#include <QRandomGenerator>

#include <array>
#include <nettle/pbkdf2.h>

namespace sondix::platform::detail {

QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations,
                            int length) {
    // Nettle keeps the HMAC pads' hash states between iterations, so each iteration costs two
    // SHA-256 blocks instead of re-keying the MAC: the station opens its database at start-up.
    if (iterations < 1 || length < 1)
        return {};
    QByteArray key(length, Qt::Uninitialized);
    pbkdf2_hmac_sha256(size_t(password.size()), reinterpret_cast<const uint8_t*>(password.data()),
                       unsigned(iterations), size_t(salt.size()),
                       reinterpret_cast<const uint8_t*>(salt.data()), size_t(length),
                       reinterpret_cast<uint8_t*>(key.data()));
    return key;
}

PasswordRecord hashPassword(const QString& password) {
    // Four 32-bit words make a 16-byte salt, drawn anew for each record, so equal passwords get
    // different hashes.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    PasswordRecord record;
    record.salt = QByteArray(reinterpret_cast<const char*>(words.data()),
                             qsizetype(words.size() * sizeof(quint32)));
    record.iterations = kPasswordIterations;
    record.hash =
        pbkdf2HmacSha256(password.toUtf8(), record.salt, record.iterations, kPasswordHashLength);
    return record;
}

bool verifyPassword(const QString& password, const PasswordRecord& record) {
    // The iteration ceiling bounds the time a damaged record can cost, and the length check keeps
    // record.hash[i] in range below.
    if (record.salt.isEmpty() || record.iterations < 1 ||
        record.iterations > kMaxPasswordIterations || record.hash.size() != kPasswordHashLength)
        return false;
    const QByteArray candidate =
        pbkdf2HmacSha256(password.toUtf8(), record.salt, record.iterations, kPasswordHashLength);
    // Differences are gathered over the whole hash without an early exit, so the time taken does
    // not tell where the first mismatch is.
    char difference = 0;
    for (qsizetype i = 0; i < candidate.size(); ++i)
        difference = char(difference | (candidate[i] ^ record.hash[i]));
    return difference == 0;
}

} // namespace sondix::platform::detail
