// The response's Id and the station's counter: the identity and the counter as read before the
// counter is advanced, the first counter row only, and a fresh row when there is none.
#include "save_fixture.h"
#include "sondix/station/station_save.h"
#include "sondix/survey/model.h"

#include <exception>
#include <memory>

namespace sondix::test {

namespace {

TEST_F(SaveTest, IdJoinsIdentityAndCounterAndTheNextProcessGoesOn) {
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M7-', Consecutivo = 15");
    respond();
    ASSERT_EQ(respondent().visiblePage(), QStringLiteral("p20"));
    EXPECT_EQ(counter(), 16);

    startStation(); // the relaunched station, for the next respondent
    respond();
    ASSERT_EQ(respondent().visiblePage(), QStringLiteral("p20"));
    const QJsonArray rows = stationRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["Id"].toString(), QStringLiteral("M7-15"));
    EXPECT_EQ(rows[1]["Id"].toString(), QStringLiteral("M7-16"));
    EXPECT_EQ(counter(), 17);
    EXPECT_TRUE(boxes_.isEmpty());
}

struct CounterRow {
    QJsonValue equipo; // null for none
    int consecutivo;
};

struct NumberingCase {
    const char* name;
    const char* before; // statements on the station database
    QJsonValue id;      // the stored row's Id
    QList<CounterRow> after;
};

void PrintTo(const NumberingCase& c, std::ostream* os) {
    *os << c.name;
}

class NumberingTest : public SaveTest, public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(NumberingTest, UsesAndAdvancesTheFirstCounterRow) {
    const NumberingCase& c = GetParam();
    stationRun(QString::fromUtf8(c.before));
    respond();
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
    ASSERT_EQ(respondent().visiblePage(), QStringLiteral("p20"));

    const QJsonArray rows = stationRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["Id"], c.id);

    const QJsonArray counterAfter = counterRows();
    ASSERT_EQ(counterAfter.size(), c.after.size());
    for (qsizetype i = 0; i < counterAfter.size(); ++i) {
        EXPECT_EQ(counterAfter[i]["Equipo"], c.after[i].equipo) << i;
        EXPECT_EQ(counterAfter[i]["Consecutivo"].toInt(-1), c.after[i].consecutivo) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counter, NumberingTest,
    ::testing::Values(
        NumberingCase{"CounterZero",
                      "UPDATE tbl_app_Consecutivo SET Equipo = 'M3-', Consecutivo = 0",
                      QJsonValue("M3-0"),
                      {{QJsonValue("M3-"), 1}}},
        // No counter row: the Id is empty text, and the edit makes a new row without Equipo.
        NumberingCase{"EmptyCounterTable",
                      "DELETE FROM tbl_app_Consecutivo",
                      QJsonValue(""),
                      {{QJsonValue(QJsonValue::Null), 1}}},
        NumberingCase{"SeveralCounterRows",
                      "UPDATE tbl_app_Consecutivo SET Equipo = 'M7-', Consecutivo = 15;"
                      "INSERT INTO tbl_app_Consecutivo (Equipo, Consecutivo) "
                      "VALUES ('M8-', 40), ('M9-', 70)",
                      QJsonValue("M7-15"),
                      {{QJsonValue("M7-"), 16}, {QJsonValue("M8-"), 40}, {QJsonValue("M9-"), 70}}}),
    [](const ::testing::TestParamInfo<NumberingCase>& param) {
        return std::string(param.param.name);
    });

// A counter at the top of its 32-bit range cannot be advanced: the save stops with the database's
// refusal instead of storing a wrapped, negative number that later rows would repeat.
TEST_F(SaveTest, CounterAtItsLimitIsRefusedNotWrapped) {
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M7-', Consecutivo = 2147483647");
    respond();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].kind, QStringLiteral("error"));
    EXPECT_EQ(respondent().visiblePage(), QStringLiteral("Panel1"));
    EXPECT_EQ(counter(), 2147483647);
    EXPECT_TRUE(stationRows().isEmpty());
}

// A save that throws leaves nothing pending on the same StationSave: the next one stores its
// own row only, never the failed one a second time (nor an empty one).
TEST_F(SaveTest, ASaveAfterAFailedOneOnTheSameObjectStoresItsRowOnly) {
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M7-', Consecutivo = 15");
    stationRun("CREATE TRIGGER no_row BEFORE INSERT ON tbl_app_datos "
               "BEGIN SELECT RAISE(ABORT, 'respuesta rechazada'); END");
    station::StationSave save(
        [](const QString&) -> std::unique_ptr<survey::Concentrator> { return nullptr; });
    const survey::Model model;
    const auto progress = [](int, int) {};
    EXPECT_THROW(save.save(model, progress), std::exception);
    stationRun("DROP TRIGGER no_row");
    EXPECT_EQ(save.save(model, progress).forwarding,
              station::StationSave::Forwarding::NoConcentratorFile);
    const QJsonArray rows = stationRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][QStringLiteral("Id")].toString(), QStringLiteral("M7-16"));
    EXPECT_EQ(counter(), 17);
}

} // namespace
} // namespace sondix::test
