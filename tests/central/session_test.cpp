// A session with the server: every failure is a ServerError with the server's SQLSTATE and
// words and the kind a caller acts on, naming the server but never a password; the time-out
// bounds a wait on a lock, which is then a busy server.
#include "central_fixture.h"

#include "sondix/central/server.h"
#include "sondix/central/server_schema.h"

namespace sondix::test {

namespace {

using Kind = platform::DatabaseError::Kind;

struct Failure {
    QString sqlState;
    QString message;
    Kind kind = Kind::Other;
    int code = 0;
};

Failure failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const central::ServerError& e) {
        return {e.sqlState(), e.message(), e.kind(), e.code()};
    }
    return {};
}

using SessionTest = CentralTest;

TEST_F(SessionTest, FailuresCarryTheServersWordsAndNeverAPassword) {
    makeSchema();
    const QString station = login(QStringLiteral("sondix_estacion"));
    // The password file keeps the old password: the server now wants another.
    psql(QStringLiteral("ALTER ROLE %1 PASSWORD 'otra-clave'").arg(station));
    const QString other = login(QStringLiteral("sondix_estacion"));
    const QString secret = QStringLiteral("clave-") + station;
    // A login whose password the password file does not hold.
    const QString unknown = QStringLiteral("%1_sin_clave").arg(database());
    psql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'x' IN ROLE sondix_estacion").arg(unknown));

    struct Case {
        QString uri;
        QString sqlState;
        Kind kind;
        QString says;
    };
    const QString port = QString::number(server().port());
    // libpq gives no SQLSTATE for a refused connection: a password the server wants and the file
    // lacks is told apart, any other refusal is a connection that could not be made.
    const QList<Case> cases = {
        {uriOf(station), QStringLiteral("08001"), Kind::Unreachable,
         QStringLiteral("password authentication failed")},
        {uriOf(unknown), QStringLiteral("08001"), Kind::WrongPassword,
         QStringLiteral("no password supplied")},
        {QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
             .arg(other)
             .arg(PostgresServer::unusedPort())
             .arg(database()),
         QStringLiteral("08001"), Kind::Unreachable, QStringLiteral("Connection refused")},
        {server().uri(other, QStringLiteral("no_existe")), QStringLiteral("08001"),
         Kind::Unreachable, QStringLiteral("does not exist")},
        {QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4").arg(other, secret, port, database()),
         QStringLiteral("08001"), Kind::Other, QStringLiteral("holds a password")},
        {QStringLiteral("postgres://%1@127.0.0.1:%2/%3?password=%4")
             .arg(other, port, database(), secret),
         QStringLiteral("08001"), Kind::Other, QStringLiteral("holds a password")},
        {QStringLiteral("postgresql://%1:%2%zz@127.0.0.1/").arg(other, secret),
         QStringLiteral("08001"), Kind::Other, QStringLiteral("holds a password")},
        {QStringLiteral("postgresql://127.0.0.1:%1/%2?sslmode=nunca").arg(port, database()),
         QStringLiteral("08001"), Kind::Unreachable, QStringLiteral("sslmode")},
    };
    for (const Case& c : cases) {
        const Failure failure = failureOf([&] { central::Session session(c.uri, 30); });
        EXPECT_EQ(failure.sqlState, c.sqlState) << c.uri.toStdString();
        EXPECT_EQ(failure.kind, c.kind) << failure.message.toStdString();
        EXPECT_EQ(failure.code, -1) << "a server has no SQLite code";
        EXPECT_TRUE(failure.message.contains(c.says)) << failure.message.toStdString();
        EXPECT_FALSE(failure.message.contains(secret)) << failure.message.toStdString();
    }

    central::Session session(uriOf(other), 30);
    const Failure refused = failureOf([&] {
        session.execute(QStringLiteral("SELECT count(*) FROM tbl_app_datos"), {},
                        QStringLiteral("counting"));
    });
    EXPECT_EQ(refused.sqlState, QStringLiteral("42501"));
    EXPECT_EQ(refused.kind, Kind::Denied);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("permission denied")));
    EXPECT_TRUE(refused.message.contains(
        QStringLiteral("counting on %1@127.0.0.1:%2/%3").arg(other, port, database())))
        << refused.message.toStdString();
}

TEST_F(SessionTest, TheTimeOutBoundsAWaitOnALock) {
    makeSchema();
    const QString station = login(QStringLiteral("sondix_estacion"));
    central::Session admin(adminUri(), 30);
    central::Transaction holding(admin);
    admin.execute(QStringLiteral("LOCK TABLE tbl_app_datos IN EXCLUSIVE MODE"));

    const QString insert =
        QStringLiteral("SELECT count(*) FROM sondix_recibir_respuestas(ARRAY[['M1-1', 'a', 'b']], "
                       "array_fill(1, ARRAY[1, 113]), ARRAY[sha256('x')])");
    central::Session session(uriOf(station), 1);
    const Failure waited = failureOf([&] { session.execute(insert); });
    EXPECT_EQ(waited.sqlState, QStringLiteral("57014")) << waited.message.toStdString();
    EXPECT_EQ(waited.kind, Kind::Busy);
    EXPECT_TRUE(waited.message.contains(QStringLiteral("statement timeout")));
    holding.rollback();
    // The session is still usable once the lock is gone.
    EXPECT_EQ(session.execute(insert).text(0, 0), QStringLiteral("1"));
}

TEST_F(SessionTest, ValuesAreBoundNeverWrittenIntoTheCommand) {
    makeSchema();
    central::Session session(adminUri(), 30);
    const QString text = QStringLiteral("'); DROP TABLE tbl_app_datos; -- ñandú €");
    const QByteArray digest(central::kDigestBytes, '\0');
    EXPECT_EQ(session
                  .execute(QStringLiteral("INSERT INTO tbl_app_datos (\"Id\", \"Planta\", "
                                          "\"Comentarios\", \"Huella\") VALUES ($1, $2, $3, $4)"),
                           {text, -2147483647 - 1, QVariant(), digest})
                  .affectedRows(),
              1);
    const central::Result row = session.execute(QStringLiteral(
        "SELECT \"Id\", \"Planta\", \"Comentarios\", length(\"Huella\") FROM tbl_app_datos"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.text(0, 0), text);
    EXPECT_EQ(row.text(0, 1), QStringLiteral("-2147483648"));
    EXPECT_TRUE(row.isNull(0, 2));
    EXPECT_EQ(row.text(0, 3), QStringLiteral("32"));
}

} // namespace

} // namespace sondix::test
