/*
 * Turns the header's column runs into table descriptions, and those into the SQL that creates a
 * fresh database. Each description is built once, on first use, and shared by reference; the
 * CREATE statements take names, types and order from it. The fresh-database list puts both tables
 * first, because the index and the counter row need them to exist.
 */
#include "sondix/schema.h"

namespace sondix::schema {

namespace {

Table buildResponses() {
    Table t{kResponses, {}};
    for (const ColumnRun& run : kResponseRuns) {
        const QString name = QString::fromLatin1(run.name.data(), qsizetype(run.name.size()));
        if (run.count == 0)
            t.columns.append({name, run.type});
        // Skipped when the count is 0, as the bare name was added above.
        for (int n = 1; n <= run.count; ++n)
            t.columns.append({name + QString::number(n), run.type});
    }
    // 1 Id + (4 + 82 + 27) answers + 2 comments = 116 columns. Builds without Qt's assertions skip
    // this check.
    Q_ASSERT(t.columns.size() == kResponseColumnCount);
    return t;
}

QString columnDefinition(const Column& c) {
    switch (c.type) {
    case ColumnType::Text255:
        return QStringLiteral("\"%1\" TEXT CHECK (length(\"%1\") <= %2)")
            .arg(c.name)
            .arg(kText255Length);
    case ColumnType::Integer:
        // An INTEGER here can hold 64 bits, so the CHECK narrows it to 32. NULL still passes: a
        // CHECK fails only when its result is false.
        return QStringLiteral("\"%1\" INTEGER CHECK (\"%1\" BETWEEN -2147483648 AND 2147483647)")
            .arg(c.name);
    case ColumnType::Memo:
        return QStringLiteral("\"%1\" TEXT").arg(c.name);
    case ColumnType::AutoNumber:
        return QStringLiteral("\"%1\" INTEGER PRIMARY KEY AUTOINCREMENT").arg(c.name);
    }
    return {};
}

} // namespace

const Table& responses() {
    static const Table table = buildResponses();
    return table;
}

const Table& counter() {
    static const Table table{kCounter,
                             {{QStringLiteral("ID"), ColumnType::AutoNumber},
                              {QStringLiteral("Equipo"), ColumnType::Text255},
                              {QStringLiteral("Consecutivo"), ColumnType::Integer}}};
    return table;
}

QString createStatement(const Table& table) {
    QStringList defs;
    for (const Column& c : table.columns)
        defs.append(columnDefinition(c));
    return QStringLiteral("CREATE TABLE \"%1\" (%2) STRICT")
        .arg(table.name, defs.join(QStringLiteral(", ")));
}

QString responsesIdIndexStatement() {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1_Id\" ON \"%1\" (\"Id\")")
        .arg(kResponses);
}

QStringList freshDatabaseStatements() {
    return {createStatement(responses()), createStatement(counter()), responsesIdIndexStatement(),
            QStringLiteral("INSERT INTO \"%1\" (\"Equipo\", \"Consecutivo\") VALUES ('', 1)")
                .arg(kCounter)};
}

} // namespace sondix::schema
