/*
 * Runs the tests against one shared PostgreSQL server, giving each test its own database and
 * password file. The global environment starts the server before the first test. SetUp points
 * PGPASSFILE at the test's file, login adds accounts to it, and TearDown puts the old variable
 * back.
 */
#include "central_fixture.h"

#include <QProcess>
#include <memory>

namespace sondix::test {

namespace {

std::unique_ptr<PostgresServer> theServer;
int serial = 0;

// Started before the first test and stopped after the last, while the application still runs.
class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { theServer = std::make_unique<PostgresServer>(); }
    void TearDown() override { theServer.reset(); }
};

// Registered during static initialisation, before the tests run; googletest owns the object and
// deletes it.
[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

} // namespace

PostgresServer& CentralTest::server() {
    return *theServer;
}

void CentralTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(theServer);
    database_ = QStringLiteral("prueba%1").arg(++serial);
    server().createDatabase(database_);
    previousPassFile_ = qgetenv("PGPASSFILE");
    server().writePasswordFile(passwordFile(), {});
    qputenv("PGPASSFILE", passwordFile().toLocal8Bit());
}

void CentralTest::TearDown() {
    // A variable that was unset and one that was empty both read as empty here, and both end up
    // unset.
    if (previousPassFile_.isEmpty())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", previousPassFile_);
}

int CentralTest::runMkdb(const QString& uri, QString* errors) const {
    QProcess mkdb;
    mkdb.start(QStringLiteral(SONDIX_MKDB), {QStringLiteral("--postgres"), uri});
    EXPECT_TRUE(mkdb.waitForFinished(60000));
    if (errors)
        *errors = QString::fromUtf8(mkdb.readAllStandardError());
    // A crashed process has no meaningful exit code, so it is reported as -1.
    return mkdb.exitStatus() == QProcess::NormalExit ? mkdb.exitCode() : -1;
}

void CentralTest::makeSchema() const {
    QString errors;
    ASSERT_EQ(runMkdb(adminUri(), &errors), 0) << errors.toStdString();
}

QString CentralTest::login(const QString& group) {
    // Logins belong to the whole server, not to one database, so the name carries the test's
    // database: the first login, of group g, in prueba3 is prueba3_g_1.
    const QString name = QStringLiteral("%1_%2_%3").arg(database_, group).arg(logins_.size() + 1);
    const QString password = QStringLiteral("clave-%1").arg(name);
    server().createLogin(name, password, group);
    logins_.append({name, password});
    server().writePasswordFile(passwordFile(), logins_);
    return name;
}

int CentralTest::psqlAs(const QString& login, const QString& sql, QString* output) const {
    return server().psqlAs(login, database_, passwordFile(), sql, output);
}

} // namespace sondix::test
