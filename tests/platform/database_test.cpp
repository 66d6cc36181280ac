/*
 * Checks the database layer against a real file: opening, reading, appending, editing, binding
 * values, refusing bad input and creating files. Each test starts from the fixture's database,
 * with no responses and one counter row at 1. Rows travel through Query (open, then append or
 * edit, setField, post) or through Connection::execute with bound values. What was written is
 * often read back by a reopened query or a second connection, so that the file and not memory is
 * tested. Failures are caught as message text, which should name the real file behind the Windows
 * path.
 */
#include "database_fixture.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/survey/response.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace platform = sondix::platform;
using platform::Connection;
using platform::Query;
using sondix::test::contentsOf;
using sondix::test::errorOf;
using sondix::test::FreshDatabase;

namespace {

QString selectAll(const QString& table) {
    return QStringLiteral("select * from ") + table;
}

// A query already open on a whole table. It is given the connection's address, so the connection
// is declared before it. A refused open throws out of the constructor, which errorOf can catch.
struct OpenQuery {
    explicit OpenQuery(Connection& connection, const QString& table) {
        query.setConnection(&connection);
        query.setSql(selectAll(table));
        query.open();
    }
    Query query;
};

// The values of one response, in column order.
QList<QVariant> responseValues(const QString& id, const QString& comment) {
    // One id, 113 answers and two comments make the 116 values of an insert. The answers run 1, 2,
    // 3, 4, 5 and start again, so a value shifted by one column shows.
    QList<QVariant> values{id};
    for (int i = 0; i < sondix::schema::kAnswerColumnCount; ++i)
        values.append(i % 5 + 1);
    values << comment << QStringLiteral("Sin Comentarios");
    return values;
}

} // namespace

TEST_F(FreshDatabase, OpensBothTablesWithTheirColumnsAndFirstRow) {
    Connection cnn(sondix::localConnectionString());
    cnn.open();
    OpenQuery datos(cnn, sondix::schema::kResponses);
    // The file format, written out: 116 columns from Id to Comentarios2.
    EXPECT_EQ(datos.query.fieldCount(), 116);
    EXPECT_EQ(datos.query.fieldName(0), QStringLiteral("Id"));
    EXPECT_EQ(datos.query.fieldName(115), QStringLiteral("Comentarios2"));
    EXPECT_FALSE(datos.query.hasCurrentRow());
    // On an empty result every field reads as NULL.
    EXPECT_EQ(datos.query.asText(QStringLiteral("Id")), QString());
    // A NULL reads as 0 here and as empty text above, so callers need value().isNull() to tell
    // NULL from a stored 0 or empty text.
    EXPECT_EQ(datos.query.asInteger(QStringLiteral("P1")), 0);

    OpenQuery conse(cnn, sondix::schema::kCounter);
    ASSERT_EQ(conse.query.fieldCount(), 3);
    EXPECT_EQ(conse.query.fieldName(0), QStringLiteral("ID"));
    // A fresh file already holds one counter row, so the station can edit it without adding one.
    // An assertion stops the test here, since the checks below would read only defaults without
    // it.
    ASSERT_TRUE(conse.query.hasCurrentRow());
    EXPECT_EQ(conse.query.asText(QStringLiteral("Equipo")), QString());
    EXPECT_EQ(conse.query.asInteger(QStringLiteral("Consecutivo")), 1);
}

TEST_F(FreshDatabase, AppendAndPostMakeTheStoredRowCurrent) {
    Connection cnn(sondix::localConnectionString());
    OpenQuery datos(cnn, sondix::schema::kResponses); // opens the connection itself
    datos.query.append();
    // A new row begins with every field NULL, not with defaults, so columns left unset are posted
    // as NULL, as Comentarios2 shows below.
    for (int i = 0; i < datos.query.fieldCount(); ++i)
        EXPECT_TRUE(datos.query.value(datos.query.fieldName(i)).isNull()) << i;
    datos.query.setField(QStringLiteral("Id"), QStringLiteral("M7-15"));
    datos.query.setField(QStringLiteral("p1"), 5); // another case
    datos.query.setField(QStringLiteral("Comentarios"), QString());
    datos.query.post();

    // post leaves the query on the row it stored, with no reopening in between.
    ASSERT_TRUE(datos.query.hasCurrentRow());
    EXPECT_EQ(datos.query.asText(QStringLiteral("ID")), QStringLiteral("M7-15"));
    EXPECT_EQ(datos.query.asInteger(QStringLiteral("P1")), 5);
    EXPECT_FALSE(datos.query.value(QStringLiteral("Comentarios")).isNull()); // empty, not NULL
    EXPECT_TRUE(datos.query.value(QStringLiteral("Comentarios2")).isNull());
    EXPECT_EQ(datos.query.asText(QStringLiteral("Comentarios2")), QString());
    EXPECT_EQ(datos.query.asInteger(QStringLiteral("C27")), 0);

    // The file holds it: another connection reads the same row.
    Connection other(sondix::localConnectionString());
    // The first connection is still open here, so the row must have been committed by post and not
    // merely held by that connection.
    OpenQuery again(other, sondix::schema::kResponses);
    EXPECT_EQ(again.query.asText(QStringLiteral("Id")), QStringLiteral("M7-15"));
    EXPECT_EQ(again.query.asInteger(QStringLiteral("P1")), 5);
}

TEST_F(FreshDatabase, EditAdvancesTheCounterAndIdStaysTheDatabases) {
    Connection cnn(sondix::localConnectionString());
    // The table name is in another case than in the schema; editing and posting must work all the
    // same.
    OpenQuery conse(cnn, QStringLiteral("tbl_app_consecutivo"));
    const int first = conse.query.asInteger(QStringLiteral("ID"));
    conse.query.edit();
    // setField refuses the database's own key at once, before any post. The edit stays open after
    // the error, so the counter can still be set and posted.
    EXPECT_TRUE(errorOf([&] {
                    conse.query.setField(QStringLiteral("id"), 9);
                }).contains(QStringLiteral("read-only")));
    conse.query.setField(QStringLiteral("Consecutivo"),
                         conse.query.asInteger(QStringLiteral("Consecutivo")) + 1);
    conse.query.post();
    EXPECT_EQ(conse.query.asInteger(QStringLiteral("Consecutivo")), 2);
    EXPECT_EQ(conse.query.asInteger(QStringLiteral("ID")), first);

    // Closing and opening again reads the row from the file, where the check before it could be
    // met by the query's own copy.
    conse.query.close();
    conse.query.open();
    EXPECT_EQ(conse.query.asInteger(QStringLiteral("Consecutivo")), 2);
}

TEST_F(FreshDatabase, TwoReadersOfOneCounterCannotBothAdvanceIt) {
    Connection a(sondix::localConnectionString());
    Connection b(sondix::localConnectionString());
    OpenQuery qa(a, sondix::schema::kCounter);
    OpenQuery qb(b, sondix::schema::kCounter);
    // Both queries have read 1 and both now hold 2, unposted. This is the race of two stations
    // advancing one counter, played out step by step.
    for (Query* q : {&qa.query, &qb.query}) {
        q->edit();
        q->setField(QStringLiteral("Consecutivo"), q->asInteger(QStringLiteral("Consecutivo")) + 1);
    }
    qa.query.post();
    // The first post changed the row that the second one read, so the second no longer finds it
    // and fails. If it went through, both would have taken the number 2 and one step would be
    // lost. The loser has to reopen, which shows it 2, and try again from there.
    EXPECT_TRUE(errorOf([&] { qb.query.post(); }).contains(QStringLiteral("cannot be located")));
    qb.query.close();
    qb.query.open();
    EXPECT_EQ(qb.query.asInteger(QStringLiteral("Consecutivo")), 2);
}

TEST_F(FreshDatabase, EditOnAnEmptyResultStartsANewRow) {
    Connection cnn(sondix::localConnectionString());
    // Removes the counter row to show that the same edit, setField and post sequence also works
    // when there is nothing to edit.
    cnn.execute(QStringLiteral("DELETE FROM tbl_app_Consecutivo"));
    OpenQuery conse(cnn, sondix::schema::kCounter);
    EXPECT_FALSE(conse.query.hasCurrentRow());
    EXPECT_EQ(conse.query.asText(QStringLiteral("Equipo")), QString());
    EXPECT_EQ(conse.query.asInteger(QStringLiteral("Consecutivo")), 0);
    conse.query.edit();
    EXPECT_TRUE(conse.query.value(QStringLiteral("Consecutivo")).isNull());
    // The NULL counter reads as 0, so adding one gives 1, the value a fresh database starts with.
    conse.query.setField(QStringLiteral("Consecutivo"),
                         conse.query.asInteger(QStringLiteral("Consecutivo")) + 1);
    conse.query.post();

    conse.query.close();
    conse.query.open();
    ASSERT_TRUE(conse.query.hasCurrentRow());
    // The key was never set, so the database gave it on insert. Equipo was not set either and
    // stays NULL.
    EXPECT_GT(conse.query.asInteger(QStringLiteral("ID")), 0);
    EXPECT_TRUE(conse.query.value(QStringLiteral("Equipo")).isNull());
    EXPECT_EQ(conse.query.asInteger(QStringLiteral("Consecutivo")), 1);
}

TEST_F(FreshDatabase, ExecuteBindsEveryValueAndOpensTheConnection) {
    Connection cnn(sondix::localConnectionString());
    ASSERT_FALSE(cnn.isOpen());
    // Spliced into the SQL text, the quote would end the literal and the rest would run as a
    // statement. Bound as a value, it has to come back unchanged.
    const QString hostile = QStringLiteral("x'); DROP TABLE tbl_app_datos; --");
    cnn.execute(sondix::survey::insertCommand(), responseValues(QStringLiteral("M'7-1"), hostile));
    EXPECT_TRUE(cnn.isOpen());
    cnn.execute(QStringLiteral("update TBL_APP_CONSECUTIVO set EQUIPO = ?"),
                {QStringLiteral("MO'Neil-")});

    OpenQuery datos(cnn, sondix::schema::kResponses);
    EXPECT_EQ(datos.query.asText(QStringLiteral("Id")), QStringLiteral("M'7-1"));
    EXPECT_EQ(datos.query.asInteger(QStringLiteral("Planta")), 1);
    // C27 takes the last of the 113 answers: i is 112, and 112 % 5 + 1 is 3, the same as 113 % 5.
    EXPECT_EQ(datos.query.asInteger(QStringLiteral("C27")), 113 % 5);
    EXPECT_EQ(datos.query.asText(QStringLiteral("comentarios")), hostile);
    EXPECT_EQ(datos.query.asText(QStringLiteral("Comentarios2")),
              QStringLiteral("Sin Comentarios"));
    OpenQuery conse(cnn, sondix::schema::kCounter);
    EXPECT_EQ(conse.query.asText(QStringLiteral("Equipo")), QStringLiteral("MO'Neil-"));

    // A rollback journal, never WAL: header bytes 18 and 19 are 1.
    cnn.close();
    const QByteArray header = contentsOf(file()).left(20);
    ASSERT_EQ(header.size(), 20);
    EXPECT_EQ(header.at(18), 1);
    EXPECT_EQ(header.at(19), 1);
}

TEST_F(FreshDatabase, EngineRefusalsBecomeErrorsNamingTheFile) {
    Connection cnn(sondix::localConnectionString());
    // Each call opens its own query on the shared connection and posts a row with a single field
    // set. A refusal must leave the connection fit for the next call, since all the cases below
    // use it.
    const auto post = [&](const char* field, const QVariant& value) {
        return errorOf([&] {
            OpenQuery datos(cnn, sondix::schema::kResponses);
            datos.query.append();
            datos.query.setField(QString::fromLatin1(field), value);
            datos.query.post();
        });
    };
    struct Refusal {
        QString error;
        const char* expected;
    };
    // Some refusals come from the engine (a failed CHECK, an unknown table), others from the layer
    // before the value is stored. A double is refused for an integer column, and 1ULL is refused
    // for its type although the number 1 would fit. The list is evaluated in order, so every error
    // exists before the loop compares it.
    const Refusal refusals[] = {
        {post("Id", QString(256, QLatin1Char('x'))), "CHECK constraint failed"},
        {post("P1", QStringLiteral("cinco")), "cannot store TEXT value in INTEGER column"},
        {post("P1", qlonglong(1) << 40), "CHECK constraint failed"},
        {post("NoSuchColumn", 1), "no such column: NoSuchColumn"},
        {post("P1", 1.5), "a value of type double cannot be stored"},
        {errorOf([&] { cnn.execute(QStringLiteral("UPDATE tbl_app_datos SET P1 = ?"), {1ULL}); }),
         "value 1 has a type that cannot be stored (qulonglong)"},
        {errorOf([&] { cnn.execute(QStringLiteral("UPDATE tbl_x SET a = ?"), {1}); }),
         "no such table: tbl_x (executing \"UPDATE tbl_x SET a = ?\" on "},
        {errorOf([&] { cnn.execute(sondix::survey::insertCommand(), {}); }),
         "0 values given for 116"},
        {errorOf([&] { OpenQuery q(cnn, QStringLiteral("tbl_x")); }), "no such table: tbl_x"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(r.expected))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(file())) << r.error.toStdString();
    }

    // Only a plain select of a whole table may be opened: a column list, another verb or a second
    // statement after the semicolon is refused.
    Query query;
    query.setConnection(&cnn);
    for (const char* sql : {"select Id from tbl_app_datos", "delete from tbl_app_datos",
                            "select * from tbl_app_datos; drop table tbl_app_datos"}) {
        query.setSql(QString::fromLatin1(sql));
        EXPECT_TRUE(errorOf([&] { query.open(); }).contains(QStringLiteral("only \"select *")))
            << sql;
    }
    // Letter case, extra blanks, a line break and a closing semicolon make no difference to that
    // rule.
    query.setSql(QStringLiteral("  SELECT  *\n FROM tbl_app_datos ; "));
    query.open();
    EXPECT_EQ(query.fieldCount(), sondix::schema::kResponseColumnCount);
    // An open query is not enough for post; append or edit has to come first.
    EXPECT_TRUE(errorOf([&] { query.post(); }).contains(QStringLiteral("no row is being")));
}

TEST_F(FreshDatabase, ConcentratorWithAnotherColumnCountRefusesTheInsert) {
    // The real folder behind the share \\srv\enc inside the temporary home. It must exist before
    // the database is created through the share's name.
    const QString share = home.path() + QStringLiteral("/sondix/unc/srv/enc");
    ASSERT_TRUE(QDir().mkpath(share));
    sondix::schema::Table wide = sondix::schema::responses();
    // One column more than the station's own table, 117 instead of 116.
    wide.columns.append({QStringLiteral("Extra"), sondix::schema::ColumnType::Integer});
    platform::createDatabase(QStringLiteral(R"(\\srv\enc\DBEncuesta.mdb)"),
                             sondix::databasePassword(), {sondix::schema::createStatement(wide)});

    Connection concentrator(FreshDatabase::stringForFolder(QStringLiteral(R"(\\srv\enc\)")));
    concentrator.setCommandTimeout(sondix::kConcentratorCommandTimeout);
    const QString error = errorOf([&] {
        // The command names no columns, so the engine compares the counts and refuses the row
        // rather than leaving Extra empty.
        concentrator.execute(sondix::survey::insertCommand(),
                             responseValues(QStringLiteral("M1-1"), {}));
    });
    EXPECT_TRUE(error.contains(QStringLiteral("117 columns but 116 values")))
        << error.toStdString();
    // The message gives the real path of the file, not the share's name in the connection string.
    EXPECT_TRUE(error.contains(share + QStringLiteral("/DBEncuesta.mdb")));
}

TEST_F(FreshDatabase, OpenFailsClearlyAndWritesNothing) {
    const QString station = home.stationFolder();
    // Three things that are no database yet bear the right name: a text file, a file of no bytes
    // and a folder.
    sondix::test::writeFile(station + QStringLiteral("/notes/DBEncuesta.mdb"), "just some text\n");
    sondix::test::writeFile(station + QStringLiteral("/empty/DBEncuesta.mdb"), QByteArray());
    ASSERT_TRUE(QDir().mkpath(station + QStringLiteral("/folder/DBEncuesta.mdb")));
    const auto inFolder = [&](const char* name) {
        return FreshDatabase::stringForFolder(station + QLatin1Char('/') + QLatin1String(name) +
                                              QLatin1Char('/'));
    };
    struct OpenCase {
        QString connectionString;
        const char* expected;
        QString file; // named in the message and left as it was
        int code;     // the engine's primary code, or -1 for a refusal of our own
        platform::DatabaseError::Kind kind;
    };
    using Kind = platform::DatabaseError::Kind;
    QString otherProvider = sondix::localConnectionString();
    otherProvider.replace(QStringLiteral("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("SQLOLEDB"));
    // The first five cases reach the file system and must name their file. The last two fail on
    // the connection string itself, one through an unclosed quote and one through its provider, so
    // they have no file and the code -1.
    const OpenCase cases[] = {
        {FreshDatabase::stringWithPassword(QStringLiteral("abc123")), "not a valid password",
         file(), SQLITE_AUTH, Kind::WrongPassword},
        {inFolder("missing"), "file not found", station + "/missing/DBEncuesta.mdb",
         SQLITE_CANTOPEN, Kind::Unreachable},
        {inFolder("notes"), "file is not a database", station + "/notes/DBEncuesta.mdb",
         SQLITE_NOTADB, Kind::NotOurs},
        {inFolder("empty"), "no database of this system", station + "/empty/DBEncuesta.mdb",
         SQLITE_NOTADB, Kind::NotOurs},
        {inFolder("folder"), "not a file", station + "/folder/DBEncuesta.mdb", SQLITE_CANTOPEN,
         Kind::Unreachable},
        {sondix::localConnectionString() + QStringLiteral(";Mode=\"Share"),
         "malformed",
         {},
         -1,
         Kind::Other},
        {otherProvider, "provider \"SQLOLEDB\" is not supported", {}, -1, Kind::Other},
    };
    for (const OpenCase& c : cases) {
        // Taken before the open, so that the checks at the end can show that a failed open neither
        // created, removed nor changed the file.
        const QByteArray before = contentsOf(c.file);
        const bool existed = QFileInfo::exists(c.file);
        Connection cnn(c.connectionString);
        QString error;
        // No case expects 0, so an open that succeeds by mistake fails the comparison below.
        int code = 0;
        try {
            cnn.open();
        } catch (const platform::DatabaseError& e) {
            error = e.message();
            // The engine may report an extended code, whose low byte is the primary one: 526 &
            // 0xff is 14, SQLITE_CANTOPEN. A code of -1 must skip the mask, which would turn it
            // into 255.
            code = e.code() < 0 ? e.code() : e.code() & 0xff;
            EXPECT_EQ(e.file(), c.file) << c.expected;
            EXPECT_EQ(e.kind(), c.kind) << c.expected;
        }
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.expected))) << error.toStdString();
        EXPECT_EQ(code, c.code) << c.expected;
        EXPECT_FALSE(cnn.isOpen());
        if (c.file.isEmpty())
            continue;
        EXPECT_TRUE(error.contains(c.file)) << error.toStdString();
        // contentsOf gives empty bytes for a missing file, an empty one and a folder alike, so
        // existence is compared as well.
        EXPECT_EQ(QFileInfo::exists(c.file), existed) << c.expected;
        EXPECT_EQ(contentsOf(c.file), before) << c.expected;
        EXPECT_FALSE(QFileInfo::exists(c.file + QStringLiteral("-journal"))) << c.expected;
    }
}

TEST_F(FreshDatabase, CreateDatabaseNeverOverwritesAndLeavesNothingOnFailure) {
    const QByteArray before = contentsOf(file());
    EXPECT_TRUE(errorOf([] {
                    platform::createDatabase(sondix::kStationDatabasePath, QStringLiteral("x"), {});
                }).contains(QStringLiteral("already exists")));
    // The refused call had another password and no statements, so replacing the file would have
    // changed its bytes.
    EXPECT_EQ(contentsOf(file()), before);

    const QString partial = QStringLiteral(R"(C:\VEXA_Encuesta\Partial.mdb)");
    // The first statement succeeds and the second fails on the same table name, so the error comes
    // when the new file has already been begun.
    EXPECT_TRUE(errorOf([&] {
                    platform::createDatabase(partial, QStringLiteral("x"),
                                             {QStringLiteral("CREATE TABLE t (a INTEGER)"),
                                              QStringLiteral("CREATE TABLE t (b INTEGER)")});
                }).contains(QStringLiteral("table t already exists")));
    // Neither Partial.mdb nor a journal beside it may remain in the folder.
    EXPECT_EQ(QDir(home.stationFolder()).entryList(QDir::Files),
              QStringList{QStringLiteral("DBEncuesta.mdb")});
}

// "Mode" is honoured for reading and writing: "Read" without "Write" opens read-only. The share
// modes other than "Share Exclusive" all open the file shared.
TEST_F(FreshDatabase, ModeReadOpensReadOnly) {
    // Mode is split at "|", and blanks and letter case do not count, so " Share Deny Write | Read
    // " contains Read. Each part is matched whole: "Readonly" is not Read and leaves the file
    // writable. Read together with Write is writable too.
    const struct {
        const char* mode;
        bool readOnly;
    } cases[] = {
        {"Share Deny None", false},
        {"Read", true},
        {"read|Share Deny None", true},
        {" Share Deny Write | Read ", true},
        {"ReadWrite", false},
        {"Write", false},
        {"Read|Write", false},
        {"Share Deny Write", false},
        {"Readonly", false},
    };
    for (const auto& c : cases) {
        QString text = sondix::localConnectionString();
        // This works only while the local string contains exactly this Mode; otherwise every case
        // would run with the same one.
        text.replace(QStringLiteral("Mode=Share Deny None"),
                     QStringLiteral("Mode=") + QLatin1String(c.mode));
        // Taken anew for each case, because the writable cases before it have already changed the
        // file.
        const QByteArray before = contentsOf(file());
        Connection cnn(text);
        OpenQuery conse(cnn, sondix::schema::kCounter);
        EXPECT_EQ(conse.query.asInteger(QStringLiteral("Consecutivo")), 1) << c.mode;
        const QString error = errorOf([&] {
            cnn.execute(QStringLiteral("UPDATE tbl_app_Consecutivo SET Equipo = ?"),
                        {QStringLiteral("M9-")});
        });
        // Reading worked in every mode; only the update tells them apart. A read-only refusal must
        // also leave the bytes as they were.
        if (c.readOnly) {
            EXPECT_TRUE(error.contains(QStringLiteral("readonly")))
                << c.mode << ": " << error.toStdString();
            EXPECT_EQ(contentsOf(file()), before) << c.mode;
        } else {
            EXPECT_EQ(error, QString()) << c.mode;
        }
    }
}
