#include "sondix/connection_strings.h"

#include "sondix/platform/connection_string.h"
#include "sondix/station.h"

namespace sondix {

namespace {

using platform::ConnectionItem;

ConnectionItem item(const char* key, const QString& value = {}) {
    return {QString::fromLatin1(key), value};
}

// The items of both strings in their order: the Jet 4.0 engine with its version-4 files, the
// built-in user without a workgroup file, the file opened shared with row-level locking, the
// database password and the provider's options. The local string carries "Persist Security
// Info" where the concentrator's carries "Password" and "Extended Properties". An empty value is
// written as two quotes; the data source and the password are quoted when they need it, so that
// neither can end its item early or add items of its own.
QString connectionString(const QString& dataSource, const QString& password, bool concentrator) {
    QList<ConnectionItem> items{item("Provider", QStringLiteral("Microsoft.Jet.OLEDB.4.0"))};
    if (concentrator)
        items.append(item("Password"));
    items.append({item("User ID", QStringLiteral("Admin")), item("Data Source", dataSource),
                  item("Mode", QStringLiteral("Share Deny None")),
                  concentrator ? item("Extended Properties")
                               : item("Persist Security Info", QStringLiteral("False")),
                  item("Jet OLEDB:System database"), item("Jet OLEDB:Registry Path"),
                  item("Jet OLEDB:Database Password", password),
                  item("Jet OLEDB:Engine Type", QStringLiteral("5")),
                  item("Jet OLEDB:Database Locking Mode", QStringLiteral("1")),
                  item("Jet OLEDB:Global Partial Bulk Ops", QStringLiteral("2")),
                  item("Jet OLEDB:Global Bulk Transactions", QStringLiteral("1")),
                  item("Jet OLEDB:New Database Password"),
                  item("Jet OLEDB:Create System Database", QStringLiteral("False")),
                  item("Jet OLEDB:Encrypt Database", QStringLiteral("False")),
                  item("Jet OLEDB:Don't Copy Locale on Compact", QStringLiteral("False")),
                  item("Jet OLEDB:Compact Without Replica Repair", QStringLiteral("False")),
                  item("Jet OLEDB:SFP", QStringLiteral("False"))});
    return platform::ConnectionString::join(items);
}

} // namespace

QString localConnectionString(const QString& password) {
    return connectionString(kStationDatabasePath, password, false);
}

QString concentratorDataSource(const QString& concentratorFileLine1) {
    return concentratorFileLine1 + kDatabaseFileName;
}

QString concentratorConnectionString(const QString& concentratorFileLine1,
                                     const QString& password) {
    return fileConnectionString(concentratorDataSource(concentratorFileLine1), password);
}

QString fileConnectionString(const QString& databaseFile, const QString& password) {
    return connectionString(databaseFile, password, true);
}

} // namespace sondix
