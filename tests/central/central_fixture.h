#pragma once
// Tests against a real PostgreSQL server: one server for the whole test program, a fresh
// database for every test, logins whose passwords sit in a password file named by PGPASSFILE,
// as a station's would.
#include "postgres_server.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in the tests' failure reports.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace sondix::test {

class CentralTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static PostgresServer& server();

    // This test's database.
    QString database() const { return database_; }
    QString adminUri() const { return server().adminUri(database_); }
    // Runs sondix-mkdb --postgres on this test's database; its standard error goes to *errors.
    int runMkdb(const QString& uri, QString* errors = nullptr) const;
    void makeSchema() const;
    // A new login, member of `group`, its password in the password file; returns its name.
    QString login(const QString& group);
    QString uriOf(const QString& login) const { return server().uri(login, database_); }
    QString passwordFile() const { return dir_.path() + QStringLiteral("/pgpass"); }
    // Runs SQL as a login; returns psql's exit code, its output in *output.
    int psqlAs(const QString& login, const QString& sql, QString* output = nullptr) const;
    // psql as the superuser in this test's database.
    QString psql(const QString& sql) const { return server().psql(database_, sql); }

    QTemporaryDir dir_;

private:
    QString database_;
    QList<std::pair<QString, QString>> logins_;
    QByteArray previousPassFile_;
};

} // namespace sondix::test
