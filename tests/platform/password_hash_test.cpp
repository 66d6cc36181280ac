/*
 * Checks the key derivation against fixed vectors, then that a password verifies only against a
 * record made from it, which carries the salt, hash and iteration count.
 */
#include "detail/password_hash.h"

#include <gtest/gtest.h>

using namespace sondix::platform::detail;

TEST(PasswordHash, Pbkdf2MatchesThePublishedVector) {
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256, P "passwd", S "salt", c 1, 64 bytes.
    const QByteArray expected =
        QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(pbkdf2HmacSha256("passwd", "salt", 1, 64), expected);
    // Same RFC: P "Password", S "NaCl", c 80000; the first 32 bytes.
    EXPECT_EQ(
        pbkdf2HmacSha256("Password", "NaCl", 80000, 32),
        QByteArray::fromHex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"));
}

TEST(PasswordHash, RecordsAreSaltedAndVerify) {
    const PasswordRecord a = hashPassword(QStringLiteral("kqz590"));
    const PasswordRecord b = hashPassword(QStringLiteral("kqz590"));
    // Each call must draw its own salt, so equal passwords give records that cannot be matched by
    // their hashes.
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
    EXPECT_TRUE(verifyPassword(QStringLiteral("kqz590"), a));
    EXPECT_FALSE(verifyPassword(QStringLiteral("kqz591"), a));
    EXPECT_FALSE(verifyPassword(QString(), a));
    PasswordRecord damaged = a;
    // One past the maximum: the check must answer false for such a record, not throw, even with
    // the right password.
    damaged.iterations = kMaxPasswordIterations + 1;
    EXPECT_FALSE(verifyPassword(QStringLiteral("kqz590"), damaged));
}
