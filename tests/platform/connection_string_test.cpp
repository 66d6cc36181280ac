/*
 * Checks the connection strings for the station's own database and for the concentrator by
 * building them and reading them back through ConnectionString::parse. A table fixes the place and
 * value of the items in both strings. Further tests put separators, quotes and spaces into the
 * folder and the password, which must come back unchanged without adding or losing items. The last
 * test feeds the parser broken text and checks that its error does not repeat what the text held.
 */
#include "sondix/connection_strings.h"
#include "sondix/platform/connection_string.h"
#include "sondix/platform/error.h"
#include "sondix/station.h"

#include <gtest/gtest.h>

using sondix::platform::ConnectionString;
using sondix::platform::DatabaseError;

namespace {

// Marks items that must be written as key="". Parsing removes the quotes, so the parsed value
// alone could not tell this form from a bare key=.
const char* const kEmptyQuoted = "\"\"";

// Every item of both strings: key, value, place in the local string, place in the
// concentrator string (0: not there). A value of kEmptyQuoted is written as two quotes.
struct ItemRow {
    const char* key;
    QString value;
    // Places count from 1, which leaves 0 free to mean absent.
    int local;
    int concentrator;
};

} // namespace

TEST(ConnectionStrings, BothStringsHoldEveryItemInItsPlace) {
    const QString line1 = QStringLiteral(R"(\\servidor\encuestas\)");
    const QString password = sondix::databasePassword();
    // Of the 20 rows the local string lacks Password and Extended Properties, which leaves 18, and
    // the concentrator string lacks Persist Security Info, which leaves 19. Together with the size
    // checks below, this means that an item outside the table cannot go unnoticed.
    const ItemRow rows[] = {
        {"Provider", "Microsoft.Jet.OLEDB.4.0", 1, 1},
        {"Password", kEmptyQuoted, 0, 2},
        {"User ID", "Admin", 2, 3},
        {"Data Source", "", 3, 4}, // checked below
        {"Mode", "Share Deny None", 4, 5},
        {"Persist Security Info", "False", 5, 0},
        {"Extended Properties", kEmptyQuoted, 0, 6},
        {"Jet OLEDB:System database", kEmptyQuoted, 6, 7},
        {"Jet OLEDB:Registry Path", kEmptyQuoted, 7, 8},
        {"Jet OLEDB:Database Password", password, 8, 9},
        {"Jet OLEDB:Engine Type", "5", 9, 10},
        {"Jet OLEDB:Database Locking Mode", "1", 10, 11},
        {"Jet OLEDB:Global Partial Bulk Ops", "2", 11, 12},
        {"Jet OLEDB:Global Bulk Transactions", "1", 12, 13},
        {"Jet OLEDB:New Database Password", kEmptyQuoted, 13, 14},
        {"Jet OLEDB:Create System Database", "False", 14, 15},
        {"Jet OLEDB:Encrypt Database", "False", 15, 16},
        {"Jet OLEDB:Don't Copy Locale on Compact", "False", 16, 17},
        {"Jet OLEDB:Compact Without Replica Repair", "False", 17, 18},
        {"Jet OLEDB:SFP", "False", 18, 19},
    };
    const QString localText = sondix::localConnectionString();
    const QString concentratorText = sondix::concentratorConnectionString(line1);
    const ConnectionString local = ConnectionString::parse(localText);
    const ConnectionString concentrator = ConnectionString::parse(concentratorText);
    // Fatal, because the places are used as indexes below and a shorter list would be read out of
    // range.
    ASSERT_EQ(local.items().size(), 18);
    ASSERT_EQ(concentrator.items().size(), 19);
    EXPECT_FALSE(localText.endsWith(QLatin1Char(';')));
    EXPECT_FALSE(concentratorText.endsWith(QLatin1Char(';')));

    for (const ItemRow& row : rows) {
        const QString key = QString::fromLatin1(row.key);
        const bool emptyQuoted = row.value == QLatin1String(kEmptyQuoted);
        const QString value = emptyQuoted ? QString() : row.value;
        const auto check = [&](const ConnectionString& parsed, const QString& text, int place) {
            if (place == 0) {
                EXPECT_FALSE(parsed.value(key).has_value()) << row.key;
                return;
            }
            // Place 3 is index 2 in the parsed list.
            const auto& item = parsed.items().at(place - 1);
            EXPECT_EQ(item.key, key) << "place " << place;
            // The data source differs between the two strings, so its value is compared on its own
            // after the loop.
            if (key != QStringLiteral("Data Source")) {
                EXPECT_EQ(item.value, value) << row.key;
            }
            if (emptyQuoted) {
                EXPECT_TRUE(text.contains(key + QStringLiteral("=\"\""))) << row.key;
            }
        };
        check(local, localText, row.local);
        check(concentrator, concentratorText, row.concentrator);
    }
    // The keys are written in other cases here on purpose: lookup must ignore case.
    EXPECT_EQ(local.value(QStringLiteral("data source")), sondix::kStationDatabasePath);
    EXPECT_EQ(concentrator.value(QStringLiteral("DATA SOURCE")),
              QStringLiteral(R"(\\servidor\encuestas\DBEncuesta.mdb)"));
}

TEST(ConnectionStrings, ConcentratorFolderComesBackVerbatim) {
    // The line is joined to the file name as it stands. Without the final backslash,
    // "C:\VEXA_Concentrador" gives "C:\VEXA_ConcentradorDBEncuesta.mdb", and an empty line gives
    // the bare file name.
    const QString lines[] = {
        QStringLiteral(R"(\\srv\enc;uestas\)"),              // would end the item early
        QStringLiteral(R"(\\srv\x;Mode=Share Exclusive;\)"), // would add an item
        QStringLiteral(R"("\\srv\comillas"\)"),              // starts with a quote
        QStringLiteral(R"(  \\srv\espacios\  )"),            // spaces around
        QStringLiteral(R"(C:\VEXA_Concentrador)"),           // no final backslash
        QString(),                                           // empty first line
    };
    for (const QString& line : lines) {
        const ConnectionString parsed =
            ConnectionString::parse(sondix::concentratorConnectionString(line));
        EXPECT_EQ(parsed.items().size(), 19) << line.toStdString();
        EXPECT_EQ(parsed.value(QStringLiteral("Data Source")), line + sondix::kDatabaseFileName);
        // The second line carries a Mode of its own. This shows that it stayed inside the data
        // source and did not replace the real item.
        EXPECT_EQ(parsed.value(QStringLiteral("Mode")), QStringLiteral("Share Deny None"));
    }
}

// Whatever the build's password holds, both strings carry it whole and keep their items.
TEST(ConnectionStrings, PasswordComesBackVerbatim) {
    // The values try what quoting has to handle: a separator inside or at the end, a quote at the
    // start, both kinds of quote together, outer spaces, an equals sign and an empty password.
    const QString passwords[] = {
        QStringLiteral("kqz590"),    QStringLiteral("ab;c590"),
        QStringLiteral("\"kqz590"),  QStringLiteral("kq\"z'590"),
        QStringLiteral(" kqz 590 "), QStringLiteral("kqz590;"),
        QStringLiteral("ñandú=1"),   QString(),
    };
    for (const QString& password : passwords) {
        const ConnectionString local =
            ConnectionString::parse(sondix::localConnectionString(password));
        const ConnectionString concentrator = ConnectionString::parse(
            sondix::concentratorConnectionString(QStringLiteral(R"(\\srv\enc\)"), password));
        EXPECT_EQ(local.items().size(), 18) << password.toStdString();
        EXPECT_EQ(concentrator.items().size(), 19) << password.toStdString();
        for (const ConnectionString* parsed : {&local, &concentrator}) {
            EXPECT_EQ(parsed->value(QStringLiteral("Jet OLEDB:Database Password")), password)
                << password.toStdString();
            // Engine Type comes right after the password in both strings, so a password that ran
            // past its end would damage this item first.
            EXPECT_EQ(parsed->value(QStringLiteral("Jet OLEDB:Engine Type")), QStringLiteral("5"));
        }
    }
}

TEST(ConnectionStrings, MalformedStringsAreRefusedWithoutShowingTheirText) {
    // In order: an item without "=", a quote that is not closed, text after a closing quote, and
    // an item without a key. Each holds the word secreto1 near the fault, where an error message
    // would be most likely to quote it.
    const char* const malformed[] = {
        "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password secreto1",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"C:\\x.mdb;secreto1",
        "Data Source=\"C:\\x.mdb\"secreto1;Mode=Share Deny None",
        "=secreto1",
    };
    for (const char* text : malformed) {
        try {
            ConnectionString::parse(QString::fromLatin1(text));
            // Not fatal, so the remaining strings are still tried after one is accepted.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("malformed connection string")))
                << e.what();
            // These strings normally carry the database password, and a message that quoted them
            // could bring it into a box or a log.
            EXPECT_FALSE(e.message().contains(QStringLiteral("secreto1"))) << e.what();
        }
    }
    // A final ";" only adds an empty item, which is no error.
    EXPECT_EQ(ConnectionString::parse(QStringLiteral("Provider=x;")).items().size(), 1);
}
