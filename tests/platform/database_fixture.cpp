/*
 * Gives each test a newly made station database, plus helpers to reach it, vary its connection
 * strings and compare its bytes. SetUp makes the folder first, then creates the file through its
 * Windows path, which the temporary home maps to a real one.
 */
#include "database_fixture.h"

#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QDir>
#include <QFile>

namespace sondix::test {

void FreshDatabase::SetUp() {
    ASSERT_TRUE(QDir().mkpath(home.stationFolder()));
    platform::createDatabase(kStationDatabasePath, databasePassword(),
                             schema::freshDatabaseStatements());
}

QString FreshDatabase::file() const {
    return home.stationFolder() + QStringLiteral("/DBEncuesta.mdb");
}

QString FreshDatabase::stringForFolder(const QString& folder) {
    return concentratorConnectionString(folder);
}

QString FreshDatabase::stringWithPassword(const QString& password) {
    QString text = localConnectionString();
    // replace changes nothing when the exact password text is absent, so this relies on how
    // localConnectionString writes it.
    text.replace(QStringLiteral("Database Password=") + databasePassword(),
                 QStringLiteral("Database Password=") + password);
    return text;
}

QString errorOf(const std::function<void()>& action) {
    // Exceptions of other types pass through to the test.
    try {
        action();
    } catch (const platform::Error& e) {
        return e.message();
    }
    return QString();
}

QByteArray contentsOf(const QString& file) {
    if (file.isEmpty())
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace sondix::test
