// A damaged station database is found at the next save, before the row is stored: the log
// says what the engine found, the facilitator's box is shown, and the row still reaches the
// concentrator, whether the damaged file still takes it or not.
#include "save_fixture.h"

#include <QFile>
#include <ostream>

namespace sondix::test {

namespace {

// A page of the file overwritten from `from` on with `fill`: a page in the middle of the
// table's, or the one where the next row goes (the table's last leaf).
struct Damage {
    const char* name;
    bool nextRowsPage;
    qint64 from;
    char fill;
};

// Damage that the file's opening does not notice (a file cut short, or a page overwritten
// where the opening reads it, does not open: the station then ends at its start with its fatal
// box and a line of the log, seen in the end-to-end walk).
const Damage kDamages[] = {
    {"a page in the middle overwritten with zeros", false, 0, '\0'},
    {"a page in the middle overwritten with other bytes", false, 0, '\xA5'},
    {"the cells of a page overwritten but its header", false, 16, 'x'},
    {"the cells of the page that takes the next row overwritten", true, 16, 'x'},
    {"the page that takes the next row overwritten", true, 0, '\xA5'},
};

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class DamagedStationTest : public SaveTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStationTest, IsFoundBeforeTheNextRowWhichStillArrives) {
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M7-', Consecutivo = 201; WITH "
               "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) INSERT "
               "INTO tbl_app_datos (Id, Comentarios, Comentarios2) SELECT 'M7-' || i, "
               "printf('%.300c', 'x'), '' FROM n");
    makeConcentrator();
    writeConcentratorFile(concentratorFolder());
    startStation();
    respond(QStringLiteral("antes"));
    ASSERT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
    ASSERT_EQ(concentratorRows().size(), 201);

    const qint64 pageSize =
        sqliteRows(stationFile(),
                   QStringLiteral("PRAGMA page_size"))[0][QStringLiteral("page_size")]
            .toInteger();
    const Damage& damage = GetParam();
    const QJsonArray leaves = sqliteRows(
        stationFile(), QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'tbl_app_datos' AND "
                                      "pagetype = 'leaf' ORDER BY path"));
    ASSERT_GT(leaves.size(), 4);
    const qint64 page = leaves[damage.nextRowsPage ? leaves.size() - 1 : leaves.size() / 2]
                              [QStringLiteral("pageno")]
                                  .toInteger();
    {
        QFile file(stationFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * pageSize + damage.from));
        ASSERT_EQ(file.write(QByteArray(int(pageSize - damage.from), damage.fill)),
                  pageSize - damage.from);
    }
    boxes_.clear();
    startStation();
    respond(QStringLiteral("después"));
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].text, kForwardFailed);
    EXPECT_EQ(respondent().visiblePage(), QStringLiteral("p20"));
    QFile log(home_.stationFolder() + QStringLiteral("/sondix.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("está dañada"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("después"))) << lines.toStdString();
    QStringList ids;
    for (const QJsonValue& row : concentratorRows())
        ids.append(row[QStringLiteral("Id")].toString());
    EXPECT_TRUE(ids.contains(QStringLiteral("M7-202"))) << ids.join(',').toStdString();
    EXPECT_EQ(ids.size(), 202);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedStationTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param) {
                             QString name = QString::fromUtf8(param.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

} // namespace
} // namespace sondix::test
