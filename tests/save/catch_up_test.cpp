// The catch-up: rows a station stored while its concentrator could not be reached go with its
// next successful save, right after the current row, oldest first, each exactly once. A failure
// during the catch-up shows the usual message and loses nothing.
#include "save_fixture.h"

#include "sondix/platform/paths.h"

#include <QDir>
#include <QFile>

namespace sondix::test {

namespace {

class CatchUpTest : public SaveTest {
protected:
    // One respondent at a fresh station process, with the comment naming it.
    void nextRespondent(int n) {
        startStation();
        respond(QStringLiteral("respuesta %1").arg(n));
    }

    QStringList concentratorIds() {
        QStringList ids;
        for (const QJsonValue& row : concentratorRows())
            ids.append(row[QStringLiteral("Id")].toString());
        return ids;
    }

    QString sharedFolder() { return platform::mapPath(concentratorFolder()); }
    QString awayFolder() { return sharedFolder().chopped(1) + QStringLiteral("-fuera"); }
};

TEST_F(CatchUpTest, RowsStoredWhileTheShareWasAwayArriveOnceWithTheNextSave) {
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M7-'");
    makeConcentrator();
    writeConcentratorFile(concentratorFolder());
    nextRespondent(1);
    ASSERT_TRUE(QDir().rename(sharedFolder(), awayFolder()));
    for (int n = 2; n <= 4; ++n)
        nextRespondent(n);
    ASSERT_EQ(boxes_.size(), 3);
    for (const Box& box : boxes_)
        EXPECT_EQ(box.text, kForwardFailed);

    ASSERT_TRUE(QDir().rename(awayFolder(), sharedFolder()));
    EXPECT_EQ(concentratorIds(), QStringList{QStringLiteral("M7-1")});
    boxes_.clear();
    nextRespondent(5);
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
    EXPECT_EQ(respondent().visiblePage(), QStringLiteral("p20"));
    // The current row first, then the backlog oldest first.
    EXPECT_EQ(concentratorIds(), QStringList({"M7-1", "M7-5", "M7-2", "M7-3", "M7-4"}));
    // Whole rows, as forwarded.
    const QJsonArray station = stationRows();
    const QJsonArray forwarded = concentratorRows();
    ASSERT_EQ(station.size(), 5);
    EXPECT_EQ(forwarded[4], [&] {
        QJsonObject row = station[3].toObject();
        row[QStringLiteral("Comentarios2")] = kNoComment;
        return row;
    }());

    // Nothing left behind: the next save adds its own row alone.
    nextRespondent(6);
    EXPECT_TRUE(boxes_.isEmpty());
    EXPECT_EQ(concentratorIds().size(), 6);
    EXPECT_EQ(concentratorIds().count(QStringLiteral("M7-3")), 1);
}

TEST_F(CatchUpTest, RefusedCatchUpShowsTheMessageAndLosesNothing) {
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M7-'");
    makeConcentrator();
    writeConcentratorFile(QStringLiteral("\\\\fileserver\\nadie\\"));
    nextRespondent(1);
    nextRespondent(2);
    writeConcentratorFile(concentratorFolder());
    // The concentrator takes new rows but refuses the second one of the backlog.
    sqliteRun(concentratorFile(), "CREATE TRIGGER no_m7_2 BEFORE INSERT ON tbl_app_datos WHEN "
                                  "NEW.Id = 'M7-2' BEGIN SELECT RAISE(ABORT, 'rechazada'); END");
    boxes_.clear();
    nextRespondent(3);
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].text, kForwardFailed);
    EXPECT_EQ(respondent().visiblePage(), QStringLiteral("p20"));
    // The catch-up is one transaction: none of the backlog went, the current row did.
    EXPECT_EQ(concentratorIds(), QStringList{QStringLiteral("M7-3")});
    EXPECT_EQ(stationRows().size(), 3);
    QFile log(home_.stationFolder() + QStringLiteral("/sondix.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("rechazada"));

    sqliteRun(concentratorFile(), "DROP TRIGGER no_m7_2");
    boxes_.clear();
    nextRespondent(4);
    EXPECT_TRUE(boxes_.isEmpty());
    EXPECT_EQ(concentratorIds(), QStringList({"M7-3", "M7-4", "M7-1", "M7-2"}));
}

// The station's note of how far its rows have arrived is a shortcut only: a note that does not
// match the table (rows renumbered, the note edited) is not trusted, everything is checked again
// and nothing arrives twice.
TEST_F(CatchUpTest, NoteThatDoesNotMatchIsCheckedAgainstTheConcentrator) {
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M7-'");
    makeConcentrator();
    writeConcentratorFile(concentratorFolder());
    nextRespondent(1);
    nextRespondent(2);
    ASSERT_EQ(sqliteRows(stationFile(), "SELECT last_row, last_id FROM sondix_forwarded"),
              QJsonArray({QJsonObject{{"last_row", 2}, {"last_id", "M7-2"}}}));
    // A third row reaches the station only (as a crash before the note would leave it) ...
    sqliteRun(stationFile(), "INSERT INTO tbl_app_datos SELECT 'M7-99', " +
                                 responseColumns().mid(1).join(',') +
                                 " FROM tbl_app_datos WHERE Id = 'M7-1'");
    // ... and the note points at a row that now holds another Id.
    sqliteRun(stationFile(), "UPDATE tbl_app_datos SET Id = 'M7-X' WHERE Id = 'M7-2'");
    nextRespondent(3);
    EXPECT_TRUE(boxes_.isEmpty());
    // Trusted, the note would have let M7-X stay behind.
    EXPECT_EQ(concentratorIds(), QStringList({"M7-1", "M7-2", "M7-3", "M7-X", "M7-99"}));
}

// The note is confirmed against the concentrator before it is trusted: one restored from an
// older copy, or replaced by a fresh file, gets every row it lacks with the next save.
TEST_F(CatchUpTest, ConcentratorThatLostRowsTheNoteSaysArrivedGetsThemAgain) {
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M7-'");
    makeConcentrator();
    writeConcentratorFile(concentratorFolder());
    nextRespondent(1);
    const QString copy = home_.path() + QStringLiteral("/copia.mdb");
    ASSERT_TRUE(QFile::copy(concentratorFile(), copy));
    nextRespondent(2);
    nextRespondent(3);
    ASSERT_TRUE(QFile::remove(concentratorFile()));
    ASSERT_TRUE(QFile::copy(copy, concentratorFile()));
    nextRespondent(4);
    EXPECT_TRUE(boxes_.isEmpty());
    EXPECT_EQ(concentratorIds(), QStringList({"M7-1", "M7-4", "M7-2", "M7-3"}));

    ASSERT_TRUE(QFile::remove(concentratorFile()));
    makeConcentrator();
    nextRespondent(5);
    EXPECT_TRUE(boxes_.isEmpty());
    EXPECT_EQ(concentratorIds(), QStringList({"M7-5", "M7-1", "M7-2", "M7-3", "M7-4"}));
}

// A save commits its row, then the backlog: a concentrator put back to its state between the
// two (a copy taken then, a server that lost its last commit) holds the noted row but none of
// the backlog. Every row up to the note is checked, so the next save brings the backlog again.
TEST_F(CatchUpTest, ConcentratorPutBackBetweenTheSavesTwoCommitsGetsTheBacklogAgain) {
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M7-'");
    makeConcentrator();
    writeConcentratorFile(QStringLiteral("\\\\fileserver\\nadie\\"));
    for (int n = 1; n <= 3; ++n)
        nextRespondent(n);
    writeConcentratorFile(concentratorFolder());
    nextRespondent(4);
    ASSERT_EQ(concentratorIds(), QStringList({"M7-4", "M7-1", "M7-2", "M7-3"}));
    sqliteRun(concentratorFile(), "DELETE FROM tbl_app_datos WHERE Id <> 'M7-4'");
    boxes_.clear();
    nextRespondent(5);
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
    EXPECT_EQ(concentratorIds(), QStringList({"M7-4", "M7-5", "M7-1", "M7-2", "M7-3"}));
}

} // namespace
} // namespace sondix::test
