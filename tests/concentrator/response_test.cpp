// A response's identity: its whole row in forwarded form, its digest, and how rows are read.
#include "sample.h"
#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/survey/response.h"
#include "temp_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtEndian>
#include <gtest/gtest.h>

using sondix::schema::kFirstAnswerColumn;
using sondix::schema::kFirstCommentColumn;
using sondix::survey::Response;
using sondix::test::sampleResponse;

namespace {

// The canonical encoding, written out here on its own: each value tagged T (text, UTF-8) or I
// (integer), followed by 4 big-endian bytes of its length or value, then the text's bytes.
QByteArray canonical(const Response& r) {
    // The Id "M7-5" becomes T, the bytes 0 0 0 4 and its four characters, nine bytes in all. The
    // tags and lengths mark where each value ends, so different rows cannot run together into the
    // same bytes.
    QByteArray bytes;
    const auto word = [&](quint32 value) {
        char be[4];
        qToBigEndian(value, be);
        bytes.append(be, 4);
    };
    const auto text = [&](const QString& t) {
        bytes.append('T');
        // The length counts UTF-8 bytes, not characters: "ñ" counts as 2.
        word(static_cast<quint32>(t.toUtf8().size()));
        bytes.append(t.toUtf8());
    };
    text(r.id);
    for (int a : r.answers) {
        bytes.append('I');
        word(static_cast<quint32>(a));
    }
    text(r.comments[0]);
    text(r.comments[1]);
    return bytes;
}

// Opens the station database with a connection string of the OLE DB form. The file must already
// have been created under the same password.
sondix::platform::Connection stationConnection() {
    return sondix::platform::Connection(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                       "Jet OLEDB:Database Password=%2")
            .arg(sondix::kStationDatabasePath, sondix::databasePassword()));
}

} // namespace

TEST(Response, DigestIsSha256OfTheCanonicalRowAndTellsEveryValueApart) {
    Response base = sampleResponse(7, 5);
    base.answers[3] = -1; // negative numbers are encoded as their 32 bits
    base.comments[0] = QStringLiteral("ñandú, ¿qué?");
    // The expected digest comes from the separate encoder above, so a change to the encoding in
    // the production code fails here even if it is consistent with itself.
    EXPECT_EQ(base.digest(), QCryptographicHash::hash(canonical(base), QCryptographicHash::Sha256));
    // The raw 32 bytes of SHA-256, not its 64 hexadecimal digits.
    EXPECT_EQ(base.digest().size(), 32);

    // One edit to a copy of the base row; each must change both equality and digest. The edits are
    // small on purpose: a trailing space, one letter's case, or minus x minus 1, which no integer
    // x equals.
    struct Change {
        const char* what;
        std::function<void(Response&)> apply;
    };
    const Change changes[] = {
        {"Id", [](Response& r) { r.id += QStringLiteral(" "); }},
        {"first answer", [](Response& r) { r.answers.front() += 1; }},
        {"last answer", [](Response& r) { r.answers.back() = -r.answers.back() - 1; }},
        {"comment", [](Response& r) { r.comments[1] = QStringLiteral("Sin comentarios"); }},
        {"text moved between comments",
         [](Response& r) {
             // The question mark moves from the end of one comment to the start of the next. The
             // two texts joined together stay the same, so only their recorded lengths tell the
             // rows apart.
             r.comments[0].chop(1);
             r.comments[1] = QStringLiteral("?") + r.comments[1];
         }},
        {"text moved from Id to comment",
         [](Response& r) {
             // The Id "M7-5" becomes "M7-" and its 5 now leads the first comment.
             r.id.chop(1);
             r.comments[0] = QStringLiteral("5") + r.comments[0];
         }},
    };
    for (const Change& change : changes) {
        Response other = base;
        change.apply(other);
        EXPECT_FALSE(other == base) << change.what;
        EXPECT_NE(other.digest(), base.digest()) << change.what;
    }
    const Response copy = base;
    EXPECT_TRUE(copy == base);
    EXPECT_EQ(copy.digest(), base.digest());
}

// The positions must agree with the insert command, whose parameters are bound by order: the Id,
// then the answers, then the two comments. Checking both ends of the answers catches a shift by
// one, and the command needs one mark per value.
TEST(Response, ValuesAreTheInsertsOrder) {
    const Response r = sampleResponse(3, 4);
    const QList<QVariant> values = r.values();
    ASSERT_EQ(values.size(), sondix::schema::kResponseColumnCount);
    EXPECT_EQ(values.front(), QVariant(r.id));
    EXPECT_EQ(values.at(kFirstAnswerColumn), QVariant(r.answers.front()));
    EXPECT_EQ(values.at(kFirstCommentColumn - 1), QVariant(r.answers.back()));
    EXPECT_EQ(values.at(kFirstCommentColumn), QVariant(r.comments[0]));
    EXPECT_EQ(values.at(kFirstCommentColumn + 1), QVariant(r.comments[1]));
    EXPECT_EQ(sondix::survey::insertCommand().count(QLatin1Char('?')),
              sondix::schema::kResponseColumnCount);
}

TEST(Response, OnlyAnEmptyCommentTravelsAsSinComentarios) {
    // A null string and an empty one are treated alike.
    EXPECT_EQ(sondix::survey::forwardedComment(QString()), QStringLiteral("Sin Comentarios"));
    EXPECT_EQ(sondix::survey::forwardedComment(QStringLiteral("")),
              QStringLiteral("Sin Comentarios"));
    // Blank-looking text is still a comment: a space or a line break is kept as it is, without
    // trimming.
    for (const QString& kept : {QStringLiteral(" "), QStringLiteral("\r\n"), QStringLiteral("'"),
                                QStringLiteral("Sin Comentarios")})
        EXPECT_EQ(sondix::survey::forwardedComment(kept), kept);
}

// Rows stored as the save stores them read back in stored order, in forwarded form; a table
// with its columns in another order reads the same, since they are read by name.
TEST(Response, ReadResponsesStreamsStoredRowsInForwardedForm) {
    for (const bool reversed : {false, true}) {
        // Each pass needs a new home, since both create the station database at the same path.
        sondix::test::TempDataHome home;
        ASSERT_TRUE(QDir().mkpath(home.stationFolder()));
        sondix::schema::Table table = sondix::schema::responses();
        if (reversed)
            std::reverse(table.columns.begin(), table.columns.end());
        sondix::platform::createDatabase(sondix::kStationDatabasePath, sondix::databasePassword(),
                                         {sondix::schema::createStatement(table)});
        sondix::platform::Connection station = stationConnection();

        QList<Response> expected;
        for (int n = 1; n <= 4; ++n) {
            Response r = sampleResponse(2, n);
            QStringList names;
            QStringList marks;
            // A copy of the row's values, edited apart from r: `values` is what gets stored, while
            // r becomes what should be read back.
            QList<QVariant> values = r.values();
            if (n == 1)
                values[kFirstCommentColumn] =
                    QString(); // stored empty, forwarded as "Sin Comentarios"
            if (n == 2)
                values[kFirstCommentColumn + 1] = QStringLiteral("  ");
            if (n == 3) {
                // Column 5 holds answers[4], because the Id takes column 0. For n = 3 that answer
                // would have been (4 + 3) % 6 = 1, so reading 0 shows that the NULL was converted.
                values[5] = QVariant(); // a NULL answer reads as 0
                r.answers[4] = 0;
            }
            // Names come from the normal schema order, which is the order of `values`, and not
            // from the possibly reversed table. Naming every column puts each value in its place
            // in both passes.
            for (int c = 0; c < values.size(); ++c) {
                names << QLatin1Char('"') + sondix::schema::responses().columns.at(c).name +
                             QLatin1Char('"');
                marks << QStringLiteral("?");
            }
            if (n == 1)
                r.comments[0] = QStringLiteral("Sin Comentarios");
            if (n == 2)
                r.comments[1] = QStringLiteral("  ");
            station.execute(QStringLiteral("INSERT INTO tbl_app_datos (%1) VALUES (%2)")
                                .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                            values);
            expected.append(r);
        }

        const QList<Response> read = sondix::survey::readResponses(station);
        ASSERT_EQ(read.size(), expected.size()) << reversed;
        // Comparing by position also checks that rows come back in the order they were inserted.
        for (qsizetype i = 0; i < read.size(); ++i)
            EXPECT_TRUE(read.at(i) == expected.at(i)) << "row " << i << " reversed " << reversed;

        // The query the save forwards from gives the same form.
        sondix::platform::Query datos;
        // After open the query stands on its first row, and forwardedForm converts that row. It is
        // the one stored with an empty comment, so the replacement text is exercised here too.
        datos.setConnection(&station);
        datos.setSql(QStringLiteral("select * from tbl_app_datos"));
        datos.open();
        EXPECT_TRUE(sondix::survey::forwardedForm(datos) == expected.front());
    }
}
