// What stays stored after each way the save can stop, made with real faults: the counter, the
// station's row, the concentrator's row, the box shown and the page left on screen.
#include "save_fixture.h"
#include "sondix/schema.h"

#include "sondix/platform/paths.h"
#include "sondix/station.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <unistd.h>

namespace sondix::test {

namespace {

// In the order the save meets them.
enum class Fault {
    None,                // nothing stops it: stored and forwarded
    NoConcentratorFile,  // no forwarding, silently
    CounterTableRenamed, // the counter row cannot be read
    CounterRefused,      // the advanced counter cannot be stored
    RowRefused,          // the counter has moved on, the row cannot be stored
    UnreadableFile,      // the concentrator file exists but cannot be read
    FolderMissing,       // the concentrator cannot be opened ...
    NoFinalBackslash,    // ... as "encuestasDBEncuesta.mdb"
    WrongPassword,       // ... with the station's password
    ExtraColumn,         // the insert is refused: 117 columns for 116 values
    // Lines that would make the station its own concentrator, all started from the station
    // folder: without the refusal each stores the row a second time in the station database.
    EmptyLine,       // "" + "DBEncuesta.mdb" in the working folder
    BlankLine,       // "  " likewise
    RelativeLine,    // ".\"
    StationFolder,   // "C:\VEXA_Encuesta\"
    StationAlias,    // a folder of the share that is a link to the station folder
    StationHardLink, // the share's DBEncuesta.mdb is a hard link of the station database
};

struct StopCase {
    const char* name;
    Fault fault;
    QString box;     // "" (none), "message" or "error"
    QString boxText; // the exact message, or a part of the error's text
    bool thanks;     // else the saving page stays
    int counter;     // Consecutivo afterwards (it starts at 15)
    int stationRows; // rows in the station database
    int concentratorRows;
    QString cause = {}; // a part of the line sondix.log keeps for a failed forwarding
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopTest : public SaveTest, public ::testing::WithParamInterface<StopCase> {
protected:
    void TearDown() override {
        QDir::setCurrent(workingFolder_);
        SaveTest::TearDown();
    }
    const QString workingFolder_ = QDir::currentPath();

    void makeFault(Fault fault) {
        switch (fault) {
        case Fault::None:
        case Fault::NoConcentratorFile:
        case Fault::CounterTableRenamed:
        case Fault::CounterRefused:
        case Fault::RowRefused:
        case Fault::UnreadableFile:
        case Fault::FolderMissing:
        case Fault::NoFinalBackslash:
            makeConcentrator();
            break;
        case Fault::WrongPassword:
            makeConcentrator(QStringLiteral("abc123"));
            break;
        case Fault::ExtraColumn:
            makeConcentrator({}, responseTableWith(responseColumns() << QStringLiteral("Extra")));
            break;
        default:
            makeConcentrator();
            ASSERT_TRUE(QDir::setCurrent(home_.stationFolder()));
            break;
        }
        switch (fault) {
        case Fault::NoConcentratorFile:
            break;
        case Fault::UnreadableFile:
            // A file that exists and opens, but every read of it fails with an I/O error, for
            // root as well: the memory of the reading process at address 0.
            ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"),
                                    platform::mapPath(kStationConcentratorFile)));
            break;
        case Fault::FolderMissing:
            writeConcentratorFile(QStringLiteral("\\\\fileserver\\nadie\\"));
            break;
        case Fault::NoFinalBackslash:
            writeConcentratorFile(QStringLiteral("\\\\fileserver\\encuestas"));
            break;
        case Fault::EmptyLine:
            writeConcentratorFile(QString());
            break;
        case Fault::BlankLine:
            writeConcentratorFile(QStringLiteral("  "));
            break;
        case Fault::RelativeLine:
            writeConcentratorFile(QStringLiteral(".\\"));
            break;
        case Fault::StationFolder:
            writeConcentratorFile(QStringLiteral("C:\\VEXA_Encuesta\\"));
            break;
        case Fault::StationHardLink: {
            const QString shared = platform::mapPath(QStringLiteral("\\\\fileserver\\enlace\\"));
            ASSERT_TRUE(QDir().mkpath(shared));
            ASSERT_EQ(::link(QFile::encodeName(stationFile()).constData(),
                             QFile::encodeName(shared + kDatabaseFileName).constData()),
                      0);
            writeConcentratorFile(QStringLiteral("\\\\fileserver\\enlace\\"));
            break;
        }
        case Fault::StationAlias:
            ASSERT_TRUE(QFile::link(home_.stationFolder(),
                                    platform::mapPath(QStringLiteral("\\\\fileserver\\estacion"))));
            writeConcentratorFile(QStringLiteral("\\\\fileserver\\estacion\\"));
            break;
        default:
            writeConcentratorFile(concentratorFolder());
            break;
        }
        if (fault == Fault::CounterTableRenamed)
            stationRun("ALTER TABLE tbl_app_Consecutivo RENAME TO tbl_app_Consecutivo_viejo");
        if (fault == Fault::CounterRefused)
            stationRun("CREATE TRIGGER no_counter BEFORE UPDATE ON tbl_app_Consecutivo "
                       "BEGIN SELECT RAISE(ABORT, 'contador bloqueado'); END");
        if (fault == Fault::RowRefused)
            stationRun("CREATE TRIGGER no_row BEFORE INSERT ON tbl_app_datos "
                       "BEGIN SELECT RAISE(ABORT, 'respuesta rechazada'); END");
    }

    int counterNow(Fault fault) {
        const QString table = fault == Fault::CounterTableRenamed
                                  ? QStringLiteral("tbl_app_Consecutivo_viejo")
                                  : QStringLiteral("tbl_app_Consecutivo");
        const QJsonArray rows = sqliteRows(stationFile(), "SELECT Consecutivo FROM " + table);
        return rows.size() == 1 ? rows[0][QStringLiteral("Consecutivo")].toInt() : -1;
    }
};

TEST_P(StopTest, LeavesWhatTheStepsBeforeItStored) {
    const StopCase& c = GetParam();
    stationRun("UPDATE tbl_app_Consecutivo SET Equipo = 'M7-', Consecutivo = 15");
    ASSERT_NO_FATAL_FAILURE(makeFault(c.fault));

    respond(QStringLiteral("Buen ambiente"));

    if (c.box.isEmpty()) {
        EXPECT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
    } else {
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_EQ(boxes_[0].kind, c.box);
        if (c.box == QStringLiteral("message")) {
            EXPECT_EQ(boxes_[0].text, c.boxText);
        } else {
            EXPECT_TRUE(boxes_[0].text.contains(c.boxText)) << boxes_[0].text.toStdString();
        }
    }

    if (c.thanks) {
        EXPECT_EQ(respondent().visiblePage(), QStringLiteral("p20"));
        EXPECT_FALSE(find("Image2")->isVisible());
        // The gauge stops where the last progress step left it, short of its maximum.
        EXPECT_EQ(find<QProgressBar>("Pb")->value(), 73);
        EXPECT_EQ(find<QProgressBar>("Pb")->maximum(), schema::kResponseColumnCount);
    } else {
        // An unhandled error leaves the saving page; further clicks do nothing.
        EXPECT_EQ(respondent().visiblePage(), QStringLiteral("Panel1"));
        EXPECT_TRUE(find("Image2")->isVisible());
        respondent().next();
        EXPECT_EQ(respondent().visiblePage(), QStringLiteral("Panel1"));
        EXPECT_EQ(boxes_.size(), 1);
    }

    // The cause of a failed forwarding is kept beside the station database, without the
    // respondent's words or the password; nothing else is logged.
    QFile log(home_.stationFolder() + QStringLiteral("/sondix.log"));
    if (c.cause.isEmpty()) {
        EXPECT_FALSE(log.exists());
    } else {
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << text.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))
                        .match(lines[0])
                        .hasMatch())
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString(c.cause).replace(QStringLiteral("%1"), home_.path())))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Buen ambiente")));
        EXPECT_FALSE(text.contains(databasePassword()));
    }

    EXPECT_EQ(counterNow(c.fault), c.counter);
    const QJsonArray station = stationRows();
    ASSERT_EQ(station.size(), c.stationRows);
    if (c.stationRows == 1) {
        EXPECT_EQ(station[0]["Id"].toString(), QStringLiteral("M7-15"));
    }
    const QJsonArray forwarded = concentratorRows();
    ASSERT_EQ(forwarded.size(), c.concentratorRows);
    if (c.concentratorRows == 1) {
        EXPECT_EQ(forwarded[0]["Id"].toString(), QStringLiteral("M7-15"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest,
    ::testing::Values(
        StopCase{"Forwarded", Fault::None, "", "", true, 16, 1, 1},
        StopCase{"NoConcentratorFile", Fault::NoConcentratorFile, "", "", true, 16, 1, 0},
        StopCase{"CounterTableMissing", Fault::CounterTableRenamed, "error",
                 "no such table: tbl_app_Consecutivo", false, 15, 0, 0},
        StopCase{"CounterPostRefused", Fault::CounterRefused, "error", "contador bloqueado", false,
                 15, 0, 0},
        StopCase{"RowPostRefused", Fault::RowRefused, "error", "respuesta rechazada", false, 16, 0,
                 0},
        StopCase{"ConcentratorFileUnreadable", Fault::UnreadableFile, "error", "concentrador.ini",
                 false, 16, 1, 0},
        StopCase{"ConcentratorFolderMissing", Fault::FolderMissing, "message", kForwardFailed, true,
                 16, 1, 0,
                 "file not found (opening on %1/sondix/unc/fileserver/nadie/DBEncuesta.mdb)"},
        StopCase{"FirstLineWithoutBackslash", Fault::NoFinalBackslash, "message", kForwardFailed,
                 true, 16, 1, 0, "file not found"},
        StopCase{"ConcentratorPasswordDiffers", Fault::WrongPassword, "message", kForwardFailed,
                 true, 16, 1, 0, "not a valid password"},
        StopCase{"ConcentratorHas117Columns", Fault::ExtraColumn, "message", kForwardFailed, true,
                 16, 1, 0, "117 columns"},
        StopCase{"EmptyLineIsRefused", Fault::EmptyLine, "message", kForwardFailed, true, 16, 1, 0,
                 "empty or relative"},
        StopCase{"BlankLineIsRefused", Fault::BlankLine, "message", kForwardFailed, true, 16, 1, 0,
                 "empty or relative"},
        StopCase{"RelativeLineIsRefused", Fault::RelativeLine, "message", kForwardFailed, true, 16,
                 1, 0, "empty or relative"},
        StopCase{"StationFolderIsRefused", Fault::StationFolder, "message", kForwardFailed, true,
                 16, 1, 0, "is the station's own database"},
        StopCase{"LinkToStationFolderIsRefused", Fault::StationAlias, "message", kForwardFailed,
                 true, 16, 1, 0, "is the station's own database"},
        StopCase{"HardLinkToStationDatabaseIsRefused", Fault::StationHardLink, "message",
                 kForwardFailed, true, 16, 1, 0, "is the station's own database"}),
    [](const ::testing::TestParamInfo<StopCase>& param) { return std::string(param.param.name); });

// Another process holds the concentrator locked while the station forwards, and releases it
// after a moment, far inside the concentrator's 200-second command time-out: the insert waits
// and lands after the holder's own row. An exclusive lock stops even the open's first read; a
// writer in the middle of its transaction lets the open through and holds up the insert.
// Meanwhile the window keeps painting the saving page, with the gauge at its last step.
class LockTest : public SaveTest, public ::testing::WithParamInterface<const char*> {};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST_P(LockTest, InsertWaitsForTheLockAndLands) {
    makeConcentrator();
    writeConcentratorFile(concentratorFolder());
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), concentratorFile()});
    ASSERT_TRUE(holder.waitForStarted());
    holder.write(QByteArray(GetParam()) +
                 ";\n"
                 "INSERT INTO tbl_app_datos (Id) VALUES ('del otro proceso');\n"
                 ".shell echo locked\n"
                 ".shell sleep 1\n"
                 "COMMIT;\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));

    // While the gauge stands at its last step the save is on the database alone: the page is
    // asked to repaint every 20 ms and must be painted through the wait.
    QWidget* text = find("Label346");
    auto* gauge = find<QProgressBar>("Pb");
    PaintCounter counter;
    text->installEventFilter(&counter);
    int asked = 0;
    int paintsAtFirstAsk = -1;
    QTimer repaint;
    repaint.setInterval(20);
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        if (respondent().visiblePage() == QStringLiteral("Panel1") && gauge->value() == 73) {
            if (paintsAtFirstAsk < 0)
                paintsAtFirstAsk = counter.paints;
            ++asked;
            text->update();
        }
    });
    repaint.start();
    respond();
    repaint.stop();
    text->removeEventFilter(&counter);
    EXPECT_GE(asked, 10) << "the window stopped handling events while the save waited";
    EXPECT_GE(counter.paints - paintsAtFirstAsk, 10);

    // The window runs its event loop while the save waits, so the holder may be seen ending then.
    ASSERT_TRUE(holder.state() == QProcess::NotRunning || holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
    EXPECT_EQ(respondent().visiblePage(), QStringLiteral("p20"));
    const QJsonArray forwarded = concentratorRows();
    ASSERT_EQ(forwarded.size(), 2);
    EXPECT_EQ(forwarded[0]["Id"].toString(), QStringLiteral("del otro proceso"));
    EXPECT_EQ(forwarded[1]["Id"].toString(), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Locks, LockTest, ::testing::Values("BEGIN EXCLUSIVE", "BEGIN IMMEDIATE"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return param.index == 0 ? std::string("ExclusiveLock")
                                                     : std::string("WriterMidTransaction");
                         });

// The concentrator matches the values to its columns by position, not by name: a table whose
// scale columns are listed backwards receives P1's value under the name P58, and so on.
TEST_F(SaveTest, ConcentratorInAnotherOrderReceivesValuesByPosition) {
    QStringList reordered = responseColumns();
    const qsizetype p1 = reordered.indexOf(QStringLiteral("P1"));
    std::reverse(reordered.begin() + p1, reordered.begin() + p1 + 58);
    ASSERT_EQ(reordered[p1], QStringLiteral("P58"));
    makeConcentrator({}, responseTableWith(reordered));
    writeConcentratorFile(concentratorFolder());

    // Every scale question answered with its own number's column: 1 + n mod 5.
    respond(QStringLiteral("uno"), QStringLiteral("dos"), [](const survey::Question& q) {
        return q.kind == survey::QuestionKind::Scale ? 1 + q.key.mid(1).toInt() % 5 : 1;
    });

    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
    const QJsonArray station = stationRows();
    const QJsonArray forwarded = concentratorRows();
    ASSERT_EQ(station.size(), 1);
    ASSERT_EQ(forwarded.size(), 1);
    const QStringList stored = responseColumns();
    for (qsizetype i = 0; i < stored.size(); ++i)
        EXPECT_EQ(forwarded[0][reordered[i]], station[0][stored[i]]) << i;
    EXPECT_NE(forwarded[0]["P58"], station[0]["P58"]);
}

} // namespace
} // namespace sondix::test
