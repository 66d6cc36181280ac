/*
 * Builds a concentrator and its stations as real SQLite files under one temporary folder, then
 * judges them by SQL read back as JSON. The folder lives as long as the Site, so stations and
 * paths taken from it must not outlive it. The checks work on file paths alone and take their
 * column list from the schema. The single-number queries go through one helper whose -1 for a
 * missing value makes a comparison with 0 fail.
 */
#include "fault_fixture.h"

#include "sqlite_tool.h"

#include "sondix/platform/database.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace sondix::test {

namespace {

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QStringList columnNames() {
    QStringList names;
    for (const schema::Column& column : schema::responses().columns)
        names.append(quoted(column.name));
    return names;
}

// Meant for a select of one column: a QJsonObject orders its keys by name, so with several columns
// the first one need not be the first selected. A value that is not an integer, NULL included,
// gives -1 without a failure of its own.
qlonglong firstValue(const QString& file, const QString& select) {
    const QJsonArray rows = sqliteRows(file, select);
    if (rows.isEmpty() || rows[0].toObject().isEmpty()) {
        ADD_FAILURE() << "no value from " << select.toStdString();
        return -1;
    }
    const QJsonObject row = rows[0].toObject();
    return row.begin().value().toInteger(-1);
}

} // namespace

// EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and cannot be
// used in a constructor.
Site::Site(bool withConcentrator) {
    EXPECT_TRUE(root_.isValid());
    if (withConcentrator)
        makeConcentrator();
}

QString Site::concentratorFolder() const {
    return root_.path() + QStringLiteral("/concentrador/");
}

QString Site::concentratorFile() const {
    return concentratorFolder() + kDatabaseFileName;
}

void Site::makeConcentrator() const {
    // mkpath also succeeds on a folder that exists, which the disk-full test needs: it mounts its
    // small disk there first.
    EXPECT_TRUE(QDir().mkpath(concentratorFolder()));
    platform::createDatabase(concentratorFile(), databasePassword(),
                             schema::freshDatabaseStatements());
}

Station Site::addStation(int number, int backlog) const {
    const Station station =
        makeStation(root_.path() + QStringLiteral("/estacion%1").arg(number), number, backlog + 1);
    // The recursive query yields its first row, i = 1, before any limit is tested, so a backlog of
    // 0 must skip the insert altogether.
    if (backlog > 0) {
        // The insert names no columns, so the values follow the table's order: Id, answers, two
        // comments. With number 4 and backlog 3 the Ids are M4-1 to M4-3.
        QStringList values{QStringLiteral("'M%1-' || i").arg(number)};
        // Answers stay within 1 to 5: row 3 at c = 2 gets (3 + 2) % 5 + 1 = 1.
        for (int c = 0; c < schema::kAnswerColumnCount; ++c)
            values.append(QStringLiteral("(i + %1) % 5 + 1").arg(c));
        values << QStringLiteral("'pendiente ' || i") << QStringLiteral("''");
        sqliteRun(station.database(),
                  QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < %1) INSERT INTO tbl_app_datos SELECT %2 FROM n;")
                      .arg(backlog)
                      .arg(values.join(QStringLiteral(", "))));
    }
    // The concentrator's database need not exist yet; the disk-full test may create it after this
    // call.
    station.writeConcentratorLine(concentratorFolder());
    return station;
}

// A failed ASSERT leaves only this function, so a caller that must stop wraps the call in
// ASSERT_NO_FATAL_FAILURE.
void expectSound(const QString& databaseFile) {
    const QJsonArray check = sqliteRows(databaseFile, QStringLiteral("PRAGMA integrity_check"));
    ASSERT_EQ(check.size(), 1) << databaseFile.toStdString();
    EXPECT_EQ(check[0][QStringLiteral("integrity_check")].toString(), QStringLiteral("ok"))
        << databaseFile.toStdString();
    EXPECT_EQ(firstValue(databaseFile,
                         QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM tbl_app_datos GROUP "
                                        "BY %1 HAVING count(*) > 1)")
                             .arg(columnNames().join(QLatin1Char(',')))),
              0)
        << "identical rows in " << databaseFile.toStdString();
}

// The number is cut out after the dash and compared as an integer, M4-12 giving 12; as text, M4-9
// would rank above it. Without rows max is NULL and nothing is compared.
void expectCounterAboveRows(const Station& station) {
    const QJsonArray rows = sqliteRows(
        station.database(),
        QStringLiteral("SELECT (SELECT Consecutivo FROM tbl_app_Consecutivo ORDER BY rowid LIMIT "
                       "1) AS counter, (SELECT max(CAST(substr(Id, instr(Id, '-') + 1) AS "
                       "INTEGER)) FROM tbl_app_datos) AS top"));
    ASSERT_EQ(rows.size(), 1);
    const QJsonValue top = rows[0][QStringLiteral("top")];
    if (!top.isNull()) {
        EXPECT_GT(rows[0][QStringLiteral("counter")].toInteger(), top.toInteger())
            << "station " << station.number;
    }
}

// Tests presence only: a row that arrived twice still counts as held, so the tests compare
// rowCount as well.
int rowsMissingFromConcentrator(const Site& site, const Station& station) {
    QStringList same;
    for (const schema::Column& column : schema::responses().columns) {
        const QString name = quoted(column.name);
        const QString forwarded =
            column.type == schema::ColumnType::Memo
                ? QStringLiteral("CASE WHEN r.%1 = '' THEN 'Sin Comentarios' ELSE r.%1 END")
                      .arg(name)
                : QStringLiteral("r.") + name;
        // IS instead of = lets a NULL match a NULL; with = such a row would be reported missing.
        same.append(QStringLiteral("c.%1 IS %2").arg(name, forwarded));
    }
    const QString select =
        QStringLiteral("ATTACH '%1' AS s; SELECT count(*) FROM s.tbl_app_datos AS r WHERE NOT "
                       "EXISTS (SELECT 1 FROM main.tbl_app_datos AS c WHERE %2)")
            .arg(station.database(), same.join(QStringLiteral(" AND ")));
    return int(firstValue(site.concentratorFile(), select));
}

int rowCount(const QString& databaseFile) {
    return int(firstValue(databaseFile, QStringLiteral("SELECT count(*) FROM tbl_app_datos")));
}

} // namespace sondix::test
