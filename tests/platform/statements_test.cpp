// Transactions, the forward-only row reader, prepared commands, and the engine's code in errors.
#include "database_fixture.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/platform/statements.h"
#include "sondix/platform/transaction.h"

#include <optional>
#include <sqlite3.h>
#include <stdexcept>

namespace platform = sondix::platform;
using platform::Connection;
using platform::DatabaseError;
using platform::Rows;
using platform::Transaction;
using sondix::test::FreshDatabase;

namespace {

// Catches DatabaseError alone; any other exception passes through and fails the calling test. The
// error is returned as a copy, so it can be examined after the handler has ended.
std::optional<DatabaseError> databaseErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DatabaseError& e) {
        return e;
    }
    return std::nullopt;
}

// An aggregate without GROUP BY yields exactly one row even for an empty table, so next() must
// succeed here.
int counterRows(Connection& cnn) {
    Rows rows(cnn, QStringLiteral("SELECT count(*) FROM tbl_app_Consecutivo"));
    EXPECT_TRUE(rows.next());
    return rows.asInteger(0);
}

void addCounterRow(Connection& cnn, const QString& equipo) {
    cnn.execute(
        QStringLiteral("INSERT INTO tbl_app_Consecutivo (Equipo, Consecutivo) VALUES (?, 1)"),
        {equipo});
}

} // namespace

// Three ways to end a transaction are tried: a commit, an exception that unwinds the scope, and a
// scope left without a commit. Only the first may leave its row behind.
TEST_F(FreshDatabase, TransactionKeepsItsChangesOnlyWhenCommitted) {
    Connection cnn(sondix::localConnectionString());
    {
        Transaction kept(cnn, Transaction::Kind::Immediate);
        addCounterRow(cnn, QStringLiteral("M1-"));
        kept.commit();
        EXPECT_FALSE(kept.isActive());
        // A second commit has no transaction left to end and must be reported as a DatabaseError,
        // not ignored.
        EXPECT_TRUE(databaseErrorOf([&] { kept.commit(); }).has_value());
    }
    EXPECT_THROW(
        {
            Transaction dropped(cnn);
            addCounterRow(cnn, QStringLiteral("M2-"));
            throw std::runtime_error("a failure half-way");
        },
        std::runtime_error);
    {
        Transaction dropped(cnn, Transaction::Kind::Exclusive);
        addCounterRow(cnn, QStringLiteral("M3-"));
    }
    // A fresh database already holds one counter row; with M1- that makes 2, so M2- and M3- were
    // rolled back.
    EXPECT_EQ(counterRows(cnn), 2);
    // The connection is usable after each end, and a closed one is opened by the transaction.
    cnn.close();
    Transaction again(cnn);
    EXPECT_TRUE(cnn.isOpen());
    again.commit();
}

TEST_F(FreshDatabase, ImmediateTransactionHoldsOtherWritersOffButNotReaders) {
    Connection writer(sondix::localConnectionString());
    Connection other(sondix::localConnectionString());
    // Shortens the wait for the lock, so the refused insert below does not hold the test up for
    // long.
    other.setCommandTimeout(1);
    // Opened before the other connection takes its lock, so the refusal below concerns the insert
    // and not the opening.
    other.open();

    Transaction transaction(writer, Transaction::Kind::Immediate);
    addCounterRow(writer, QStringLiteral("M1-"));
    EXPECT_EQ(counterRows(other), 1); // reads the committed state meanwhile
    const std::optional<DatabaseError> refused =
        databaseErrorOf([&] { addCounterRow(other, QStringLiteral("M2-")); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->isBusy()) << refused->what();
    EXPECT_EQ(refused->file(), file());

    transaction.commit();
    addCounterRow(other, QStringLiteral("M2-"));
    // The fresh row, M1- and M2- make 3: the refused insert left nothing, and the same insert went
    // through once the lock was released.
    EXPECT_EQ(counterRows(other), 3);
}

TEST_F(FreshDatabase, RowsStreamWithBoundValuesAndCommandsRunAgain) {
    Connection cnn(sondix::localConnectionString());
    platform::Command insert(
        cnn, QStringLiteral("INSERT INTO tbl_app_Consecutivo (Equipo, Consecutivo) VALUES (?, ?)"));
    // Quotes, a semicolon and a comment mark would change the statement if the value were pasted
    // into its text; bound, it must come back letter for letter.
    const QString hostile = QStringLiteral("M'1-\"; DROP TABLE tbl_app_datos; --");
    insert.execute({hostile, 7});
    EXPECT_EQ(insert.changes(), 1);
    // The smallest 32-bit integer is written as a difference because 2147483648 does not fit an
    // int before the minus is applied. The empty QVariant is stored as NULL.
    insert.execute({QVariant(), -2147483647 - 1});
    insert.execute({QStringLiteral("M3-"), 2147483647});

    // Leaving out Consecutivo 1 skips the row a fresh database starts with, so just the three
    // inserted rows arrive, in the order of their ID.
    Rows rows(cnn,
              QStringLiteral("SELECT Equipo, Consecutivo, ID FROM tbl_app_Consecutivo WHERE "
                             "Consecutivo <> ? ORDER BY ID"),
              {1});
    ASSERT_EQ(rows.columnCount(), 3);
    EXPECT_EQ(rows.columnName(1), QStringLiteral("Consecutivo"));
    QStringList seen;
    // asText gives an empty string for NULL as well, so the "|null" mark is what tells the two
    // apart in the collected list.
    while (rows.next())
        seen << rows.asText(0) + QLatin1Char('|') + QString::number(rows.asInteger(1)) +
                    (rows.value(0).isNull() ? QStringLiteral("|null") : QString());
    EXPECT_EQ(seen,
              (QStringList{hostile + QStringLiteral("|7"), QStringLiteral("|-2147483648|null"),
                           QStringLiteral("M3-|2147483647")}));
    EXPECT_FALSE(rows.next());
    EXPECT_TRUE(databaseErrorOf([&] { (void)rows.value(0); }).has_value()); // no current row

    // Rebinding restarts the finished reader with a new value. Now the row with 7 is left out, so
    // the fresh row comes first and the one with NULL second.
    rows.rebind({7});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.asText(0), QString()); // the fresh counter row, whose Equipo is ""
    EXPECT_EQ(rows.asInteger(1), 1);
    // Exact comparison as stored: text with text, integers with integers, NULL with nothing.
    EXPECT_TRUE(rows.equals(0, QString()));
    EXPECT_FALSE(rows.equals(0, qlonglong(0)));
    EXPECT_TRUE(rows.equals(1, qlonglong(1)));
    EXPECT_FALSE(rows.equals(1, QStringLiteral("1")));
    ASSERT_TRUE(rows.next());
    EXPECT_FALSE(rows.equals(0, QString())); // NULL
    EXPECT_FALSE(rows.equals(0, qlonglong(0)));
    EXPECT_TRUE(rows.equals(1, qlonglong(-2147483647) - 1));

    // What is no 32-bit integer is refused as an integer, as the query refuses it.
    const auto integerError = [&](const QVariant& value) {
        Rows one(cnn, QStringLiteral("SELECT ?"), {value});
        EXPECT_TRUE(one.next());
        const std::optional<DatabaseError> error = databaseErrorOf([&] { (void)one.asInteger(0); });
        return error ? QString::fromUtf8(error->what()) : QString();
    };
    EXPECT_TRUE(integerError(QString()).contains(QStringLiteral("not a valid integer")));
    EXPECT_TRUE(integerError(QStringLiteral("cinco")).contains(QStringLiteral("'cinco'")));
    // 1 << 40 is far above 2147483647; the message must name the whole number, not what would
    // remain of it in 32 bits.
    EXPECT_TRUE(integerError(qlonglong(1) << 40).contains(QStringLiteral("1099511627776")));
    EXPECT_EQ(integerError(QStringLiteral(" 42 ")), QString());

    // Every integer type is bound in its own width and sign: none wraps.
    for (const QVariant& value : {QVariant::fromValue(short(-32768)),
                                  QVariant::fromValue(ushort(65535)), QVariant(4294967295U)}) {
        // Reading back through 64 bits shows a wrong width or sign: 4294967295 bound as a signed
        // 32-bit integer would return as -1.
        Rows one(cnn, QStringLiteral("SELECT ?"), {value});
        ASSERT_TRUE(one.next());
        EXPECT_EQ(one.value(0).toLongLong(), value.toLongLong()) << value.typeName();
    }
}

TEST_F(FreshDatabase, ErrorsCarryTheEnginesCode) {
    Connection cnn(sondix::localConnectionString());
    struct CodeCase {
        std::function<void()> action;
        int primaryCode;
        bool constraint;
    };
    // One case for each source of an error: a constraint of the table, a statement SQLite cannot
    // prepare, and a wrong number of values, which carries -1 instead of an SQLite code.
    const CodeCase cases[] = {
        {[&] {
             cnn.execute(QStringLiteral("INSERT INTO tbl_app_Consecutivo (Equipo) VALUES (?)"),
                         {QString(256, QLatin1Char('x'))});
         },
         SQLITE_CONSTRAINT, true},
        {[&] { cnn.execute(QStringLiteral("SELECT * FROM tbl_x")); }, SQLITE_ERROR, false},
        {[&] { Rows rows(cnn, QStringLiteral("SELECT ?"), {}); }, -1, false}, // ours: count
    };
    for (const CodeCase& c : cases) {
        const std::optional<DatabaseError> error = databaseErrorOf(c.action);
        ASSERT_TRUE(error.has_value());
        // SQLite's extended codes keep the primary code in their low eight bits: 275 & 0xff is 19,
        // SQLITE_CONSTRAINT. A negative code is compared whole, since -1 & 0xff would turn into
        // 255.
        EXPECT_EQ(error->code() < 0 ? error->code() : error->code() & 0xff, c.primaryCode)
            << error->what();
        EXPECT_EQ(error->isConstraint(), c.constraint) << error->what();
        EXPECT_FALSE(error->isBusy());
        EXPECT_EQ(error->file(), file());
    }
}
