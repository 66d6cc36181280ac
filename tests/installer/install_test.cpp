// BitBtn1Click from a kit folder: the station folder, the three copies, the station identity in
// every counter row, the boxes shown and whether the installer ends.
#include "principal.h"
#include "temp_env.h"

#include <sondix/platform/application.h>
#include <sondix/platform/database.h>
#include <sondix/schema.h>
#include <sondix/station.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using sondix::test::TempDataHome;
using sondix::test::writeFile;

// This text marks a finished install. Completes expects it in the one message box, and UpdateFails
// checks that its error box holds something else.
const QString kDone = QStringLiteral("Instalación Terminada!");

// ---- direct SQLite access to the database files ------------------------------------------

struct CounterRow {
    qint64 id;
    QVariant equipo; // null for NULL
    qint64 consecutivo;
    // Compares the QVariant too, so a row whose Equipo is NULL differs from a row whose Equipo is
    // an empty string.
    bool operator==(const CounterRow&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup. A failed comparison of row lists
// then shows readable values, with NULL told apart from text.
void PrintTo(const CounterRow& r, std::ostream* os) {
    *os << "{" << r.id << ", " << (r.equipo.isNull() ? "NULL" : r.equipo.toString().toStdString())
        << ", " << r.consecutivo << "}";
}

// Owns one SQLite connection for the life of the object. The tests use it mostly as a temporary or
// in a small block, so the connection is closed before the installer works on the file or its
// bytes are compared.
class Sqlite {
public:
    explicit Sqlite(const QString& path) {
        // SQLITE_OPEN_CREATE is left out on purpose: a missing file then fails here instead of
        // turning into a new empty database.
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                       SQLITE_OPEN_READWRITE, nullptr);
        EXPECT_EQ(rc, SQLITE_OK) << path.toStdString();
    }
    ~Sqlite() { sqlite3_close(db_); }
    // A copy would hold the same handle, and the second destructor would close it again.
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void exec(const char* sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
        // SQLite allocates the message when the statement fails and leaves the pointer null when
        // it succeeds. sqlite3_free accepts null, so one call serves both.
        sqlite3_free(error);
    }

    // Reads the counter rows in ID order, so two lists can be compared position by position.
    QList<CounterRow> counterRows() {
        QList<CounterRow> rows;
        sqlite3_stmt* st = nullptr;
        const char* sql = "SELECT ID, Equipo, Consecutivo FROM tbl_app_Consecutivo ORDER BY ID";
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &st, nullptr), SQLITE_OK);
        // The EXPECT above does not stop the function, so st may still be null here if the table
        // is missing or the file is no database. The loop is then skipped and sqlite3_finalize
        // does nothing with the null.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QVariant equipo;
            // The type is asked before the text is read, because a NULL column read as text would
            // end up as an empty string and the difference would be lost.
            if (sqlite3_column_type(st, 1) != SQLITE_NULL)
                equipo =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            rows.append({sqlite3_column_int64(st, 0), equipo, sqlite3_column_int64(st, 2)});
        }
        sqlite3_finalize(st);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// A file that cannot be opened gives the same empty array as an empty file. The cases therefore
// check the folder's file list before they compare bytes.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Folders are left out, and a folder that does not exist gives an empty list. The sort makes the
// result comparable with the expected list, which is sorted the same way.
QStringList filesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}

// ---- the cases ---------------------------------------------------------------------------

enum class Outcome { Completes, Refused, FolderFails, CopyFails, UpdateFails };

// The cases fill this aggregate by position, so the order of the fields matters. A new field
// belongs at the end with a default value, as the last three have, or the existing rows would
// shift.
struct InstallCase {
    const char* name;
    QString typed;
    QStringList missingSources;      // removed from the kit before the click
    bool severalCounterRows = false; // the kit database holds three counter rows
    bool stationFolderExists = false;
    Outcome outcome = Outcome::Completes;
    QString equipo;           // every row's Equipo when the install completes
    QStringList folderKit{};  // kit files that are folders instead
    bool pasted = false;      // put into Edit1 at once, as a paste may, not typed key by key
    QByteArray kitDatabase{}; // when set, the kit's DBEncuesta.mdb holds these bytes instead
};

void PrintTo(const InstallCase& c, std::ostream* os) {
    *os << c.name;
}

// These three must be defined above kCases: objects at namespace scope in one source file are
// initialized in order of definition, and the table copies them.
const QString kDb = sondix::kDatabaseFileName;
const QString kIni = sondix::kConcentratorFileName;
const QString kExe = sondix::kStationProgramName;

// The longest accepted number has 243 characters, since 1 + 243 + 1 + 10 = 255, while 244 would
// make 256 and is refused. The emoji case has 243 characters in 486 UTF-16 units, so it passes
// only if characters are counted and not units. In the Apostrophe case the quote has to end up
// inside Equipo with Consecutivo unchanged, which would not happen if the text were spliced into
// the SQL.
const InstallCase kCases[] = {
    {"Number", "7", {}, false, false, Outcome::Completes, "M7-"},
    {"Empty", "", {}, false, false, Outcome::Completes, "M-"},
    {"NonNumeric", "A3", {}, false, false, Outcome::Completes, "MA3-"},
    {"SpacesKept", " 7 ", {}, false, false, Outcome::Completes, "M 7 -"},
    {"NonAscii", "Nº5ñ", {}, false, false, Outcome::Completes, "MNº5ñ-"},
    {"Apostrophe",
     "7', Consecutivo = 0 --",
     {},
     false,
     false,
     Outcome::Completes,
     "M7', Consecutivo = 0 ---"},
    {"SeveralCounterRows", "12", {}, true, false, Outcome::Completes, "M12-"},
    {"StationFolderThere", "7", {}, false, true, Outcome::FolderFails, {}},
    // A kit without concentrador.ini makes a station that keeps its rows to itself.
    {"NoConcentratorFile", "7", {kIni}, false, false, Outcome::Completes, "M7-"},
    // A copy that fails is an error naming the file, and no "Terminada".
    {"NoStationProgram", "7", {kExe}, false, false, Outcome::CopyFails, {}},
    {"NoDatabase", "7", {kDb}, false, false, Outcome::CopyFails, {}},
    {"StationProgramIsAFolder", "7", {}, false, false, Outcome::CopyFails, {}, {kExe}},
    // Id holds at most 255 characters: "M", the number, "-" and a counter of up to 10 digits.
    {"LongestNumber",
     QString(243, QLatin1Char('8')),
     {},
     false,
     false,
     Outcome::Completes,
     QStringLiteral("M%1-").arg(QString(243, QLatin1Char('8')))},
    {"LongestNumberInCharacters",
     QStringLiteral("😀").repeated(243),
     {},
     false,
     false,
     Outcome::Completes,
     QStringLiteral("M%1-").arg(QStringLiteral("😀").repeated(243)),
     {},
     true},
    {"NumberTooLong", QString(244, QLatin1Char('8')), {}, false, false, Outcome::Refused, {}},
    {"IdentityTooLong", QString(300, QLatin1Char('8')), {}, false, false, Outcome::Refused, {}},
    {"ControlCharacter", QStringLiteral("7\t1"), {}, false, false, Outcome::Refused, {}, {}, true},
    {"LineBreak", QStringLiteral("7\n"), {}, false, false, Outcome::Refused, {}, {}, true},
    // The copies are made; the update of a file that is no database fails.
    {"KitDatabaseIsNoDatabase",
     "7",
     {},
     false,
     false,
     Outcome::UpdateFails,
     {},
     {},
     false,
     "just some text"},
};

// Types the text key by key, as the operator would; non-ASCII characters arrive as text only.
void typeInto(QLineEdit* edit, const QString& text) {
    // A QChar is one UTF-16 unit, so a character outside the basic plane would arrive as two half
    // characters in two key events. Such text goes in through the pasted flag instead.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

struct Box {
    QString kind;
    QString text;
};

// Gives a test a complete kit in a temporary folder, makes that folder the current one and
// collects the boxes in boxes_. A plain TEST_F may use it as well, provided it does not call
// GetParam.
class Install : public ::testing::TestWithParam<InstallCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(kit_.isValid());
        previousDir_ = QDir::currentPath();
        sondix::platform::createDatabase(kit(kDb), sondix::databasePassword(),
                                         sondix::schema::freshDatabaseStatements());
        writeFile(kit(kIni), "\\\\servidor\\encuesta\\\r\n");
        writeFile(kit(kExe), "MZ station program stand-in");
        // The form is not told where the kit is, so the current folder has to lead it there. That
        // folder belongs to the whole process, which is why it was saved above and is put back in
        // TearDown.
        ASSERT_TRUE(QDir::setCurrent(kit_.path()));
        // The recorder captures this fixture, so TearDown has to clear it before boxes_ is
        // destroyed.
        sondix::platform::setBoxRecorderForTests(
            [this](const QString& kind, const QString&, const QString& text) {
                boxes_.append({kind, text});
            });
    }

    void TearDown() override {
        sondix::platform::setBoxRecorderForTests({});
        // Leaves the kit folder before the destructor of kit_ deletes it. Otherwise the next test
        // would start in a folder that is gone.
        QDir::setCurrent(previousDir_);
    }

    QString kit(const QString& name) const { return kit_.filePath(name); }
    QString station(const QString& name) const { return home_.stationFolder() + '/' + name; }

    // Clicks "Instalar" inside the event loop, as the operator would. Returns whether the
    // installer asked the application to end; the loop is left either way.
    bool clickInstall(TFrmPrincipal& form) {
        // As a filter on the application object it sees the events sent to other objects too. It
        // returns false so that the quit still takes effect and ends the loop.
        struct QuitSpy : QObject {
            bool seen = false;
            bool eventFilter(QObject*, QEvent* e) override {
                seen = seen || e->type() == QEvent::Quit;
                return false;
            }
        } spy;
        qApp->installEventFilter(&spy);
        // The zero timer fires once exec() is running, which matters because a quit asked for
        // before the loop starts would have no effect. mouseClick delivers its events directly, so
        // the click has been handled by the time spy.seen is read. Without the exit(2), a refused
        // or failed install would leave the loop waiting forever.
        QTimer::singleShot(0, &form, [&] {
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                              Qt::LeftButton);
            if (!spy.seen)
                QCoreApplication::exit(2);
        });
        const int code = QCoreApplication::exec();
        qApp->removeEventFilter(&spy);
        // A quit ends the loop with 0 and the helper's own exit with 2, so a mismatch means that
        // something else ended the loop.
        EXPECT_EQ(code, spy.seen ? 0 : 2);
        return spy.seen;
    }

    TempDataHome home_;
    QTemporaryDir kit_;
    QString previousDir_;
    QList<Box> boxes_;
};

// Prepares the kit the case asks for, runs one click, works out which files should have been
// copied and then checks boxes, window and station folder by outcome.
TEST_P(Install, FromKitFolder) {
    const InstallCase& c = GetParam();
    // With the row of a fresh database these make three: one fresh, one with an old identity and
    // one with NULL. An update limited to the first row, or to rows that already have a value,
    // would show up. The block closes the connection before the kit is used.
    if (c.severalCounterRows) {
        Sqlite db(kit(kDb));
        db.exec("INSERT INTO tbl_app_Consecutivo (Equipo, Consecutivo) VALUES ('VIEJA', 40)");
        db.exec("INSERT INTO tbl_app_Consecutivo (Equipo, Consecutivo) VALUES (NULL, 7)");
    }
    // Taken before the kit is altered below, because afterwards its database may be missing or
    // hold plain text.
    const QList<CounterRow> kitRows = Sqlite(kit(kDb)).counterRows();
    ASSERT_EQ(kitRows.size(), c.severalCounterRows ? 3 : 1);
    QByteArray earlierDatabase;
    if (c.stationFolderExists) {
        ASSERT_TRUE(QDir().mkpath(home_.stationFolder()));
        ASSERT_TRUE(QFile::copy(kit(kDb), station(kDb)));
        // Makes the station's database differ from the kit's, so a copy over it would show in the
        // byte comparison later.
        Sqlite(station(kDb)).exec("UPDATE tbl_app_Consecutivo SET Equipo = 'M1-'");
        earlierDatabase = bytesOf(station(kDb));
    }
    for (const QString& name : c.missingSources)
        ASSERT_TRUE(QFile::remove(kit(name)));
    if (!c.kitDatabase.isEmpty())
        writeFile(kit(kDb), c.kitDatabase);
    for (const QString& name : c.folderKit) {
        // The file has to go first, since a folder cannot be made under a name that a file holds.
        ASSERT_TRUE(QFile::remove(kit(name)));
        ASSERT_TRUE(QDir().mkpath(kit(name)));
    }

    TFrmPrincipal form;
    form.show();
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    if (c.pasted)
        edit->setText(c.typed);
    else
        typeInto(edit, c.typed);
    // Confirms that the edit kept control characters and long text as given. Otherwise a refusal
    // case could run with other input than its row says.
    ASSERT_EQ(edit->text(), c.typed);
    const bool ended = clickInstall(form);
    // The kit files copied before the first copy that fails, in their order.
    QStringList copied;
    // Copies run in this order and stop at the first failure, except that a missing
    // concentrador.ini is passed over. Without the program the list is database and ini, without
    // the ini it is database and program, and without the database it is empty.
    for (const QString& name : {kDb, kIni, kExe}) {
        if (c.missingSources.contains(name) && name != kIni)
            break;
        if (c.folderKit.contains(name))
            break;
        if (!c.missingSources.contains(name))
            copied.append(name);
    }
    copied.sort();

    switch (c.outcome) {
    case Outcome::Completes: {
        // Fatal, because boxes_[0] is read next and an empty list would be indexed out of range.
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_EQ(boxes_[0].kind, QStringLiteral("message"));
        EXPECT_EQ(boxes_[0].text, kDone);
        EXPECT_TRUE(ended);
        EXPECT_FALSE(form.isVisible());
        const QStringList& expected = copied;
        EXPECT_EQ(filesIn(home_.stationFolder()), expected);
        // The database is left out because the install changes its copy. Its rows are compared
        // below instead.
        for (const QString& name : {kIni, kExe})
            if (expected.contains(name)) {
                EXPECT_EQ(bytesOf(station(name)), bytesOf(kit(name))) << name.toStdString();
            }
        // Only Equipo may change. In SeveralCounterRows the row ('VIEJA', 40) has to become
        // ('M12-', 40) and (NULL, 7) has to become ('M12-', 7), with their IDs kept.
        QList<CounterRow> want = kitRows;
        for (CounterRow& row : want)
            row.equipo = c.equipo;
        EXPECT_EQ(Sqlite(station(kDb)).counterRows(), want);
        break;
    }
    case Outcome::Refused:
        // Refused before anything is made: the installer can still run on this workstation.
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_EQ(boxes_[0].kind, QStringLiteral("message"));
        EXPECT_TRUE(boxes_[0].text.startsWith(QStringLiteral("El número de máquina")))
            << boxes_[0].text.toStdString();
        EXPECT_FALSE(ended);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(QFileInfo::exists(home_.stationFolder()));
        break;
    case Outcome::CopyFails: {
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_EQ(boxes_[0].kind, QStringLiteral("error"));
        const QStringList failing = c.missingSources + c.folderKit;
        // A copy case has a single cause, so the error box can be checked for that one file name.
        ASSERT_EQ(failing.size(), 1);
        EXPECT_TRUE(boxes_[0].text.contains(failing[0])) << boxes_[0].text.toStdString();
        EXPECT_FALSE(ended);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(filesIn(home_.stationFolder()), copied) << "the copies before it stay";
        // The database is the first file copied, so its untouched rows after a later failure show
        // that the update waits for the remaining copies. In NoDatabase there is nothing to open.
        if (copied.contains(kDb)) {
            EXPECT_EQ(Sqlite(station(kDb)).counterRows(), kitRows) << "the update never ran";
        }
        break;
    }
    case Outcome::FolderFails:
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_EQ(boxes_[0].kind, QStringLiteral("error"));
        EXPECT_EQ(boxes_[0].text, QStringLiteral("I/O error 183."));
        EXPECT_FALSE(ended);
        EXPECT_TRUE(form.isVisible());
        // The one file here is the database that the test itself put there.
        EXPECT_EQ(filesIn(home_.stationFolder()), QStringList{kDb}) << "nothing copied";
        EXPECT_EQ(bytesOf(station(kDb)), earlierDatabase) << "database untouched";
        break;
    case Outcome::UpdateFails: {
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_EQ(boxes_[0].kind, QStringLiteral("error"));
        EXPECT_FALSE(boxes_[0].text.isEmpty());
        EXPECT_NE(boxes_[0].text, kDone);
        EXPECT_FALSE(ended);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(filesIn(home_.stationFolder()), copied) << "the copies stay";
        // The failed update must leave the copy byte for byte as it came from the kit.
        EXPECT_EQ(bytesOf(station(kDb)), bytesOf(kit(kDb)));
        break;
    }
    }
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, Install, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// After a failed copy the window stays for another click, which then stops at the folder that
// the first click created.
TEST_F(Install, SecondClickAfterFailedCopyStopsAtTheFolder) {
    // The database is copied first, so without it the first click gets no further than making the
    // folder.
    ASSERT_TRUE(QFile::remove(kit(kDb)));
    TFrmPrincipal form;
    form.show();
    EXPECT_FALSE(clickInstall(form));
    EXPECT_FALSE(clickInstall(form));
    // boxes_ is not cleared between clicks, so index 1 is the box of the second one.
    ASSERT_EQ(boxes_.size(), 2);
    EXPECT_EQ(boxes_[1].kind, QStringLiteral("error"));
    EXPECT_EQ(boxes_[1].text, QStringLiteral("I/O error 183."));
}

} // namespace
