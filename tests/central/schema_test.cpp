// sondix-mkdb --postgres against a real server: the table in our column order and types, the
// digest under its unique key, the two roles and what each may do; running it again changes
// nothing and a foreign table of the same name is left alone.
#include "central_fixture.h"

#include "sondix/schema.h"

namespace sondix::test {

namespace {

QString expectedColumns() {
    QStringList lines;
    for (const schema::Column& column : schema::responses().columns) {
        switch (column.type) {
        case schema::ColumnType::Text255:
            lines.append(column.name + QStringLiteral("|character varying|255|YES"));
            break;
        case schema::ColumnType::Integer:
            lines.append(column.name + QStringLiteral("|integer||YES"));
            break;
        default:
            lines.append(column.name + QStringLiteral("|text||YES"));
            break;
        }
    }
    lines.append(QStringLiteral("Huella|bytea||NO"));
    lines.append(QStringLiteral("Llegada|bigint||NO"));
    return lines.join(QLatin1Char('\n'));
}

const QString kColumnsQuery = QStringLiteral(
    "SELECT column_name, data_type, character_maximum_length, is_nullable FROM "
    "information_schema.columns WHERE table_name = 'tbl_app_datos' ORDER BY ordinal_position");

const QString kStationInsert =
    QStringLiteral("INSERT INTO tbl_app_datos (\"Id\", \"Planta\", \"Huella\") VALUES ('M1-1', 2, "
                   "sha256('una')) ON CONFLICT DO NOTHING");

// One response through the function a station forwards with: its texts, its integers, its digest.
const QString kStationCall =
    QStringLiteral("SELECT count(*) FROM sondix_recibir_respuestas(ARRAY[['M1-2', 'a', 'b']], "
                   "array_fill(3, ARRAY[1, 113]), ARRAY[sha256('dos')])");

using SchemaTest = CentralTest;

TEST_F(SchemaTest, TableAndRolesAreCreatedOnceAndKeptOnTheNextRun) {
    makeSchema();
    EXPECT_EQ(psql(kColumnsQuery), expectedColumns());
    EXPECT_EQ(psql(QStringLiteral("SELECT rolname, rolcanlogin FROM pg_roles WHERE rolname "
                                  "IN ('sondix_estacion', 'sondix_lector') ORDER BY 1")),
              QStringLiteral("sondix_estacion|f\nsondix_lector|f"));

    psql(kStationInsert);
    makeSchema(); // again: nothing is dropped or doubled
    EXPECT_EQ(psql(kColumnsQuery), expectedColumns());
    EXPECT_EQ(psql(QStringLiteral("SELECT \"Id\", \"Planta\" FROM tbl_app_datos")),
              QStringLiteral("M1-1|2"));

    // The digest is the key: the same digest twice is one row; a digest that is no SHA-256 is
    // refused.
    psql(kStationInsert);
    EXPECT_EQ(psql(QStringLiteral("SELECT count(*) FROM tbl_app_datos")), QStringLiteral("1"));
    EXPECT_THROW(psql(QStringLiteral("INSERT INTO tbl_app_datos (\"Huella\") VALUES ('\\x01')")),
                 std::runtime_error);
}

TEST_F(SchemaTest, EachRoleMayDoOnlyItsPart) {
    makeSchema();
    psql(QStringLiteral("GRANT SELECT ON tbl_app_datos TO PUBLIC")); // mkdb takes this back
    makeSchema();
    const QString station = login(QStringLiteral("sondix_estacion"));
    const QString reader = login(QStringLiteral("sondix_lector"));

    struct Case {
        QString login;
        QString sql;
        bool allowed;
    };
    const QList<Case> cases = {
        {station, kStationCall, true},
        {station, kStationCall, true}, // a response already there is no error
        // The table itself is closed: no insert of the station's own, least of all one that
        // sets the arrival order, which would make later rows clash with it.
        {station, kStationInsert, false},
        {station,
         QStringLiteral("INSERT INTO tbl_app_datos (\"Huella\", \"Llegada\") OVERRIDING SYSTEM "
                        "VALUE VALUES (sha256('b'), 1000)"),
         false},
        {station, QStringLiteral("SELECT \"Comentarios\" FROM tbl_app_datos"), false},
        {station, QStringLiteral("SELECT \"Huella\" FROM tbl_app_datos"), false},
        {station, QStringLiteral("SELECT count(*) FROM tbl_app_datos"), false},
        {station,
         QStringLiteral("INSERT INTO tbl_app_datos (\"Huella\") VALUES (sha256('b')) "
                        "RETURNING \"Id\""),
         false},
        {station, QStringLiteral("UPDATE tbl_app_datos SET \"Planta\" = 3"), false},
        {station, QStringLiteral("DELETE FROM tbl_app_datos"), false},
        {station, QStringLiteral("TRUNCATE tbl_app_datos"), false},
        {reader, QStringLiteral("SELECT \"Id\", \"Planta\" FROM tbl_app_datos"), true},
        {reader, kStationInsert, false},
        {reader, kStationCall, false},
        {reader, QStringLiteral("UPDATE tbl_app_datos SET \"Planta\" = 3"), false},
        {reader, QStringLiteral("DELETE FROM tbl_app_datos"), false},
    };
    for (const Case& c : cases) {
        QString output;
        const int code = psqlAs(c.login, c.sql, &output);
        EXPECT_EQ(code == 0, c.allowed)
            << c.login.toStdString() << ": " << c.sql.toStdString() << "\n"
            << output.toStdString();
        if (!c.allowed) {
            EXPECT_TRUE(output.contains(QStringLiteral("permission denied")))
                << output.toStdString();
        }
    }
    EXPECT_EQ(psql(QStringLiteral("SELECT \"Id\", \"Planta\", \"P82\", \"C27\", "
                                  "\"Comentarios2\" FROM tbl_app_datos")),
              QStringLiteral("M1-2|3|3|3|b"));

    // What a station may learn of the table: how many of the digests it brings are there, each
    // counted once.
    const QString count = QStringLiteral(
        "SELECT sondix_huellas_presentes(ARRAY[sha256('dos'), sha256('dos'), sha256('tres')])");
    for (const QString& login : {station, reader}) {
        QString output;
        EXPECT_EQ(psqlAs(login, count, &output), 0) << output.toStdString();
        EXPECT_EQ(output.trimmed(), QStringLiteral("1")) << login.toStdString();
    }
}

TEST_F(SchemaTest, ATableOfOtherColumnsIsLeftAlone) {
    psql(QStringLiteral("CREATE TABLE tbl_app_datos (\"Id\" text, nota text); INSERT INTO "
                        "tbl_app_datos VALUES ('M1-1', 'suya')"));
    QString errors;
    EXPECT_EQ(runMkdb(adminUri(), &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("other columns"))) << errors.toStdString();
    EXPECT_EQ(psql(QStringLiteral("SELECT * FROM tbl_app_datos")), QStringLiteral("M1-1|suya"));
}

} // namespace

} // namespace sondix::test
