#include "sondix/connection_strings.h"

#include "sondix/station.h"

#include <QStringList>

namespace sondix {

namespace {

const QString kEmpty = QStringLiteral("\"\"");

struct Item {
    const char* key;
    QString value;
};

// A value holding ";" or starting with a quote is written quoted, with inner quotes doubled, so
// that a folder name or the password can never end the item early or add items of its own.
QString quoted(const QString& value) {
    if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('"')))
        return value;
    QString inner = value;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString join(std::initializer_list<Item> items) {
    QStringList parts;
    for (const Item& item : items)
        parts.append(QString::fromLatin1(item.key) + QLatin1Char('=') + item.value);
    return parts.join(QLatin1Char(';'));
}

} // namespace

QString localConnectionString(const QString& password) {
    return join({
        {"Provider", QStringLiteral("Microsoft.Jet.OLEDB.4.0")},
        {"User ID", QStringLiteral("Admin")},
        {"Data Source", kStationDatabasePath},
        {"Mode", QStringLiteral("Share Deny None")},
        {"Persist Security Info", QStringLiteral("False")},
        {"Jet OLEDB:System database", kEmpty},
        {"Jet OLEDB:Registry Path", kEmpty},
        {"Jet OLEDB:Database Password", quoted(password)},
        {"Jet OLEDB:Engine Type", QStringLiteral("5")},
        {"Jet OLEDB:Database Locking Mode", QStringLiteral("1")},
        {"Jet OLEDB:Global Partial Bulk Ops", QStringLiteral("2")},
        {"Jet OLEDB:Global Bulk Transactions", QStringLiteral("1")},
        {"Jet OLEDB:New Database Password", kEmpty},
        {"Jet OLEDB:Create System Database", QStringLiteral("False")},
        {"Jet OLEDB:Encrypt Database", QStringLiteral("False")},
        {"Jet OLEDB:Don't Copy Locale on Compact", QStringLiteral("False")},
        {"Jet OLEDB:Compact Without Replica Repair", QStringLiteral("False")},
        {"Jet OLEDB:SFP", QStringLiteral("False")},
    });
}

QString concentratorDataSource(const QString& concentratorFileLine1) {
    return concentratorFileLine1 + kDatabaseFileName;
}

QString concentratorConnectionString(const QString& concentratorFileLine1,
                                     const QString& password) {
    return fileConnectionString(concentratorDataSource(concentratorFileLine1), password);
}

QString fileConnectionString(const QString& databaseFile, const QString& password) {
    return join({
        {"Provider", QStringLiteral("Microsoft.Jet.OLEDB.4.0")},
        {"Password", kEmpty},
        {"User ID", QStringLiteral("Admin")},
        {"Data Source", quoted(databaseFile)},
        {"Mode", QStringLiteral("Share Deny None")},
        {"Extended Properties", kEmpty},
        {"Jet OLEDB:System database", kEmpty},
        {"Jet OLEDB:Registry Path", kEmpty},
        {"Jet OLEDB:Database Password", quoted(password)},
        {"Jet OLEDB:Engine Type", QStringLiteral("5")},
        {"Jet OLEDB:Database Locking Mode", QStringLiteral("1")},
        {"Jet OLEDB:Global Partial Bulk Ops", QStringLiteral("2")},
        {"Jet OLEDB:Global Bulk Transactions", QStringLiteral("1")},
        {"Jet OLEDB:New Database Password", kEmpty},
        {"Jet OLEDB:Create System Database", QStringLiteral("False")},
        {"Jet OLEDB:Encrypt Database", QStringLiteral("False")},
        {"Jet OLEDB:Don't Copy Locale on Compact", QStringLiteral("False")},
        {"Jet OLEDB:Compact Without Replica Repair", QStringLiteral("False")},
        {"Jet OLEDB:SFP", QStringLiteral("False")},
    });
}

} // namespace sondix
