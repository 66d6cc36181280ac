#include "detail/password_hash.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>

namespace sondix::platform::detail {

QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations,
                            int length) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray key;
    for (quint32 block = 1; key.size() < length; ++block) {
        const std::array<char, 4> index = {char(block >> 24), char(block >> 16), char(block >> 8),
                                           char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(index.data(), qsizetype(index.size()));
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype b = 0; b < t.size(); ++b)
                t[b] = char(t[b] ^ u[b]);
        }
        key.append(t);
    }
    key.truncate(length);
    return key;
}

PasswordRecord hashPassword(const QString& password) {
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
    if (record.salt.isEmpty() || record.iterations < 1 ||
        record.iterations > kMaxPasswordIterations || record.hash.size() != kPasswordHashLength)
        return false;
    const QByteArray candidate =
        pbkdf2HmacSha256(password.toUtf8(), record.salt, record.iterations, kPasswordHashLength);
    char difference = 0;
    for (qsizetype i = 0; i < candidate.size(); ++i)
        difference = char(difference | (candidate[i] ^ record.hash[i]));
    return difference == 0;
}

} // namespace sondix::platform::detail
