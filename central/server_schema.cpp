/*
 * Creates or brings up to date what the server needs to receive survey responses: the table, two
 * roles, the functions that look up digests and insert rows, and the rights on them.
 * createServerSchema() drives it all in one transaction, so a failure at any step undoes the
 * earlier ones. The table's definition, the check of an existing table and the receiving
 * function's body are all built from the column list of schema::responses(), which keeps them in
 * step. The order matters: the table is checked before its rights change, and roles and functions
 * exist before anything is granted.
 */
#include "sondix/central/server_schema.h"

#include "sondix/central/server.h"
#include "sondix/central/server_ledger.h"
#include "sondix/schema.h"

namespace sondix::central {

namespace {

// Without the quotes PostgreSQL would fold a name such as Id to lower case. The name goes in as it
// stands, so it must hold no double quote itself.
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The spelling matters as much as the type: checkExistingTable() compares these strings with what
// format_type() returns, so "varchar(255)" would create the same column and then fail the check.
QString serverType(schema::ColumnType type) {
    switch (type) {
    case schema::ColumnType::Text255:
        return QStringLiteral("character varying(255)");
    case schema::ColumnType::Integer:
        return QStringLiteral("integer");
    case schema::ColumnType::Memo:
        return QStringLiteral("text");
    case schema::ColumnType::AutoNumber:
        break;
    }
    return QStringLiteral("bigint");
}

struct ServerColumn {
    QString name;
    QString type; // as format_type() writes it
};

// The order is that of createTableStatement(): the response's columns, then the digest, then the
// arrival. checkExistingTable() compares by position, so a change in one must be made in the
// other.
QList<ServerColumn> serverColumns() {
    QList<ServerColumn> columns;
    for (const schema::Column& column : schema::responses().columns)
        columns.append({column.name, serverType(column.type)});
    columns.append({kDigestColumn, QStringLiteral("bytea")});
    columns.append({kArrivalColumn, QStringLiteral("bigint")});
    return columns;
}

QString createTableStatement() {
    QStringList definitions;
    for (const schema::Column& column : schema::responses().columns)
        definitions.append(quoted(column.name) + QLatin1Char(' ') + serverType(column.type));
    // The UNIQUE constraint is what the receiving function's ON CONFLICT relies on; without a
    // unique index on the digest the server would refuse that statement.
    definitions.append(QStringLiteral("%1 bytea NOT NULL CONSTRAINT tbl_app_datos_huella_unica "
                                      "UNIQUE CONSTRAINT tbl_app_datos_huella_sha256 CHECK "
                                      "(octet_length(%1) = %2)")
                           .arg(quoted(kDigestColumn))
                           .arg(kDigestBytes));
    // GENERATED ALWAYS makes the server number the rows itself and refuse an ordinary insert that
    // brings its own number. readServerResponses() reads in this order.
    definitions.append(QStringLiteral("%1 bigint GENERATED ALWAYS AS IDENTITY CONSTRAINT "
                                      "tbl_app_datos_llegada PRIMARY KEY")
                           .arg(quoted(kArrivalColumn)));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(schema::kResponses, definitions.join(QStringLiteral(", ")));
}

// A table made before, or by someone else, must be ours column for column, and its only
// unique keys the digest and the arrival: a response that another key refused would fail its
// every forwarding.
void checkExistingTable(Session& session) {
    const QString action = QStringLiteral("checking the table's columns");
    // System columns have an attnum below zero and dropped ones keep their entry in pg_attribute;
    // both are left out so that the count can be compared.
    const Result found = session.execute(
        QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute "
                       "a WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT "
                       "a.attisdropped ORDER BY a.attnum"),
        {schema::kResponses}, action);
    const QList<ServerColumn> expected = serverColumns();
    bool same = found.rowCount() == expected.size();
    // Testing same first keeps the loop from starting when the counts differ, so expected.at(i)
    // stays in range.
    for (int i = 0; same && i < found.rowCount(); ++i)
        same = found.text(i, 0) == expected.at(i).name && found.text(i, 1) == expected.at(i).type;
    if (!same)
        throw ServerError(QStringLiteral("%1 on %2 exists with other columns than ours; it was "
                                         "left unchanged")
                              .arg(schema::kResponses, session.server()),
                          QStringLiteral("42P07"));

    // One line for each unique index, the primary key included, with its columns joined by commas.
    // A key over two columns comes out as "a,b" and so cannot pass for one of ours.
    const Result keys = session.execute(
        QStringLiteral("SELECT string_agg(a.attname, ',' ORDER BY a.attname) FROM pg_index i "
                       "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = "
                       "ANY(i.indkey) WHERE i.indrelid = $1::regclass AND i.indisunique GROUP "
                       "BY i.indexrelid ORDER BY 1"),
        {schema::kResponses}, QStringLiteral("checking the table's keys"));
    QStringList uniqueKeys;
    for (int i = 0; i < keys.rowCount(); ++i)
        uniqueKeys.append(keys.text(i, 0));
    // The lists are compared in order and the query sorts them, so the digest's column name must
    // sort before the arrival's. A second unique index on the digest also fails, as it adds an
    // entry.
    if (uniqueKeys != QStringList{kDigestColumn, kArrivalColumn})
        throw ServerError(QStringLiteral("%1 on %2 has other unique keys than %3 and %4 (%5); it "
                                         "was left unchanged")
                              .arg(schema::kResponses, session.server(), kDigestColumn,
                                   kArrivalColumn, uniqueKeys.join(QStringLiteral("; "))),
                          QStringLiteral("42P07"));
}

// The receiving function's body: a check of the arrays' shapes, then one insert of every row
// that names the columns it writes (never the arrival) and takes only a clash on the digest as
// a response already there.
QString receiveFunctionBody(const QString& qualifiedTable) {
    // Columns are dealt out as receiveArguments() does on the sending side: integers to one array,
    // all others to texts, each in schema order. The counters step before use because the server's
    // arrays count from 1. Columns of type text, integer, integer, memo, for example, would read
    // texts[i][1], integers[i][1], integers[i][2], texts[i][2].
    QStringList columns;
    QStringList values;
    int texts = 0;
    int integers = 0;
    for (const schema::Column& column : schema::responses().columns) {
        columns.append(quoted(column.name));
        values.append(column.type == schema::ColumnType::Integer
                          ? QStringLiteral("integers[i][%1]").arg(++integers)
                          : QStringLiteral("texts[i][%1]").arg(++texts));
    }
    columns.append(quoted(kDigestColumn));
    values.append(QStringLiteral("digests[i]"));
    // IS DISTINCT FROM is needed because array_ndims() and array_length() give NULL for an empty
    // array, and a comparison with <> would then be NULL, which IF takes as false. Three digests
    // with two rows of texts raise the error; no digests at all pass and insert nothing.
    const QString shape =
        QStringLiteral("cardinality(digests) > 0 AND (array_ndims(digests) <> 1 OR "
                       "array_ndims(texts) IS DISTINCT FROM 2 OR array_ndims(integers) IS "
                       "DISTINCT FROM 2 OR array_length(texts, 1) IS DISTINCT FROM "
                       "cardinality(digests) OR array_length(integers, 1) IS DISTINCT FROM "
                       "cardinality(digests) OR array_length(texts, 2) IS DISTINCT FROM %1 OR "
                       "array_length(integers, 2) IS DISTINCT FROM %2)")
            .arg(texts)
            .arg(integers);
    // RETURNING gives back only the digests that went in, from which insertAll() works out which
    // were there already. If one call brings the same digest twice, one row is inserted and one
    // digest returned, and the caller counts one added and one already there.
    return QStringLiteral(
               "BEGIN IF %1 THEN RAISE EXCEPTION '%2 takes for each response a digest, %3 texts "
               "and %4 integers' USING ERRCODE = '22023'; END IF; RETURN QUERY INSERT INTO %5 "
               "(%6) SELECT %7 FROM generate_subscripts(digests, 1) AS i ON CONFLICT (%8) DO "
               "NOTHING RETURNING %8; END")
        .arg(shape, kReceiveFunction, QString::number(texts), QString::number(integers),
             qualifiedTable, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
             quoted(kDigestColumn));
}

// The receiving function, made or replaced, with its owner the table's: it runs with the rights
// of the one who owns what it writes, the table named with its schema and the search path fixed,
// so that nobody's objects stand in for ours.
void createReceiveFunction(Session& session) {
    // quote_ident() and the regrole cast quote the names where needed, so both results can go into
    // the statements below as they are.
    const Result table = session.execute(
        QStringLiteral("SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname), "
                       "c.relowner::regrole::text FROM pg_class c JOIN pg_namespace n ON n.oid "
                       "= c.relnamespace WHERE c.oid = $1::regclass"),
        {schema::kResponses}, QStringLiteral("finding the table's schema and owner"));
    // The body holds single quotes of its own, so the server turns it into a literal before it
    // goes into CREATE FUNCTION.
    const QString body = session
                             .execute(QStringLiteral("SELECT quote_literal($1)"),
                                      {receiveFunctionBody(table.text(0, 0))},
                                      QStringLiteral("quoting the receiving function"))
                             .text(0, 0);
    session.execute(
        QStringLiteral("CREATE OR REPLACE FUNCTION %1(texts text[], integers integer[], digests "
                       "bytea[]) RETURNS SETOF bytea LANGUAGE plpgsql VOLATILE SECURITY DEFINER "
                       "SET search_path = pg_catalog, pg_temp AS %2")
            .arg(kReceiveFunction, body),
        {}, QStringLiteral("creating the receiving function"));
    const QString action = QStringLiteral("giving the functions the table's owner");
    session.execute(QStringLiteral("ALTER FUNCTION %1(%2) OWNER TO %3")
                        .arg(kReceiveFunction, kReceiveArguments, table.text(0, 1)),
                    {}, action);
    // ALTER FUNCTION fails on a function that does not exist, so both lookups must have been
    // created before this is called.
    for (const QString& lookup : {kDigestHeldFunction + QStringLiteral("(bytea)"),
                                  kDigestsHeldFunction + QStringLiteral("(bytea[])")})
        session.execute(
            QStringLiteral("ALTER FUNCTION %1 OWNER TO %2").arg(lookup, table.text(0, 1)), {},
            action);
}

} // namespace

// The order is a contract: readServerResponses() selects this list and reads its columns by
// position. The digest and the arrival are left out.
QString responseColumnList() {
    QStringList names;
    for (const schema::Column& column : schema::responses().columns)
        names.append(quoted(column.name));
    return names.join(QStringLiteral(", "));
}

void createServerSchema(Session& session) {
    Transaction transaction(session);
    // Two runs at once wait for each other instead of racing to create the same things.
    session.execute(QStringLiteral("SELECT pg_advisory_xact_lock(7305841902)"), {},
                    QStringLiteral("waiting for other schema changes"));
    session.execute(createTableStatement(), {}, QStringLiteral("creating the table"));
    // Comes before any change of rights, so that a table of someone else's is refused with its
    // grants untouched.
    checkExistingTable(session);

    // CREATE ROLE has no IF NOT EXISTS, hence the block. The roles are NOLOGIN: logins get their
    // rights by being made members.
    for (const QString& role : {kStationRole, kReaderRole})
        session.execute(QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE "
                                       "rolname = '%1') THEN CREATE ROLE %1 NOLOGIN; END IF; "
                                       "END$$")
                            .arg(role),
                        {}, QStringLiteral("creating the role ") + role);

    // Exactly our rights: whatever was granted on the table or its columns before goes first.
    const QString table = schema::kResponses;
    const QString grantees = QStringLiteral("PUBLIC, %1, %2").arg(kStationRole, kReaderRole);
    // The check above has proved that the table has just these columns, so the REVOKE by column
    // names none that is missing.
    const QString allColumns = responseColumnList() + QStringLiteral(", ") + quoted(kDigestColumn) +
                               QStringLiteral(", ") + quoted(kArrivalColumn);
    const QString action = QStringLiteral("granting the roles' rights");
    session.execute(QStringLiteral("REVOKE ALL ON TABLE %1 FROM %2").arg(table, grantees), {},
                    action);
    session.execute(
        QStringLiteral("REVOKE ALL (%1) ON TABLE %2 FROM %3").arg(allColumns, table, grantees), {},
        action);
    // This right is what a concentrator asks about when it connects: with it, Id clashes are
    // counted; a station's login lacks it and skips that lookup.
    session.execute(QStringLiteral("GRANT SELECT ON TABLE %1 TO %2").arg(table, kReaderRole), {},
                    action);
    // The digest lookup reads the table with its owner's rights, the table named with its schema
    // and the search path fixed, so that nobody's objects stand in for ours.
    session.execute(
        QStringLiteral(
            "DO $$BEGIN EXECUTE format('CREATE OR REPLACE FUNCTION %1(huella bytea) RETURNS "
            "boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp "
            "AS %L', format('SELECT EXISTS (SELECT FROM %I.%I WHERE %I = huella)', (SELECT "
            "n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
            "c.oid = '%2'::regclass), '%2', '%3')); END$$")
            .arg(kDigestHeldFunction, table, kDigestColumn),
        {}, QStringLiteral("creating the digest lookup"));
    session.execute(
        QStringLiteral(
            "DO $$BEGIN EXECUTE format('CREATE OR REPLACE FUNCTION %1(huellas bytea[]) RETURNS "
            "bigint LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp "
            "AS %L', format('SELECT count(*) FROM %I.%I WHERE %I = ANY (SELECT DISTINCT "
            "unnest(huellas))', (SELECT n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid "
            "= c.relnamespace WHERE c.oid = '%2'::regclass), '%2', '%3')); END$$")
            .arg(kDigestsHeldFunction, table, kDigestColumn),
        {}, QStringLiteral("creating the digests' count"));
    for (const QString& lookup : {kDigestHeldFunction + QStringLiteral("(bytea)"),
                                  kDigestsHeldFunction + QStringLiteral("(bytea[])")}) {
        // PostgreSQL lets PUBLIC execute a new function, so that right has to be taken away before
        // the roles get theirs.
        session.execute(QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(lookup), {},
                        action);
        session.execute(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2, %3")
                            .arg(lookup, kStationRole, kReaderRole),
                        {}, action);
    }
    // A station writes the table only through the receiving function, which decides what a
    // station may set (the response's columns and its digest) and what "already there" means.
    createReceiveFunction(session);
    session.execute(QStringLiteral("REVOKE ALL ON FUNCTION %1(%2) FROM PUBLIC")
                        .arg(kReceiveFunction, kReceiveArguments),
                    {}, action);
    // Only the station role gets this; a reader's login must also belong to it to insert
    // responses.
    session.execute(QStringLiteral("GRANT EXECUTE ON FUNCTION %1(%2) TO %3")
                        .arg(kReceiveFunction, kReceiveArguments, kStationRole),
                    {}, action);
    // Rights on a table or function are of no use by name without USAGE on its schema.
    session.execute(QStringLiteral("DO $$BEGIN EXECUTE format('GRANT USAGE ON SCHEMA %I TO %s, "
                                   "%s', (SELECT n.nspname FROM pg_class c JOIN pg_namespace n "
                                   "ON n.oid = c.relnamespace WHERE c.oid = '%1'::regclass), "
                                   "'%2', '%3'); END$$")
                        .arg(table, kStationRole, kReaderRole),
                    {}, action);
    createLedgerTable(session);
    transaction.commit();
}

} // namespace sondix::central
