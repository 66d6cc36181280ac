// The install of a kiosk workstation's station (sondix-puesto's work, without root): the
// concentrator line as written to concentrador.ini, the lines refused, and a failed install that
// leaves no station folder behind.
#include "temp_env.h"

#include <sondix/installer/station_install.h>
#include <sondix/platform/database.h>
#include <sondix/platform/error.h>
#include <sondix/platform/files.h>
#include <sondix/schema.h>
#include <sondix/station.h>
#include <sondix/station_settings.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

namespace installer = sondix::installer;
using sondix::test::TempDataHome;
using sondix::test::writeFile;

// The station appends the database file name straight to this line, so a missing separator would
// merge folder and file name. A path starting with "/" gets "/", and a drive or server path gets a
// backslash even when written with slashes: "E:/encuestas" becomes "E:/encuestas\". A line that
// already ends in a separator, or a postgresql URL, stays as it is.
TEST(KioskStation, ConcentratorLineGetsTheSeparatorTheStationAppendsTo) {
    const struct {
        QString given;
        QString line;
    } cases[] = {
        {QStringLiteral("/srv/encuestas"), QStringLiteral("/srv/encuestas/")},
        {QStringLiteral("/srv/encuestas/"), QStringLiteral("/srv/encuestas/")},
        {QStringLiteral("\\\\servidor\\encuestas"), QStringLiteral("\\\\servidor\\encuestas\\")},
        {QStringLiteral("C:\\VEXA_Concentrador\\"), QStringLiteral("C:\\VEXA_Concentrador\\")},
        {QStringLiteral("E:/encuestas"), QStringLiteral("E:/encuestas\\")},
        {QStringLiteral("postgresql://estacion@db/sondix"),
         QStringLiteral("postgresql://estacion@db/sondix")},
    };
    for (const auto& c : cases) {
        // An empty refusal means that the line is accepted. Otherwise the text gives the reason.
        EXPECT_EQ(installer::concentratorRefusal(c.given), QString()) << c.given.toStdString();
        EXPECT_EQ(installer::concentratorIniLine(c.given), c.line) << c.given.toStdString();
    }
}

TEST(KioskStation, RefusesLinesThatCouldNeverForward) {
    // Covers an empty and a blank line, two relative folders, two lines in one, and a password
    // inside a URL, given either before the host or as a query parameter.
    for (const QString& line : {QString(), QStringLiteral("   "), QStringLiteral("encuestas"),
                                QStringLiteral(".\\encuestas\\"), QStringLiteral("/srv/a\n/srv/b"),
                                QStringLiteral("postgresql://estacion:secreto@db/sondix"),
                                QStringLiteral("postgres://estacion@db/sondix?password=x")})
        EXPECT_FALSE(installer::concentratorRefusal(line).isEmpty()) << line.toStdString();
}

// The station folder, however it is written, or a folder inside it would have the station forward
// into its own database or into a folder removed with it; a folder beside it is another place.
TEST(KioskStation, RefusesTheStationsOwnFolderAsConcentrator) {
    const TempDataHome home;
    const QString station = home.stationFolder();
    // A way to the station folder through a symbolic link to drive C:'s folder.
    const QString link = home.path() + QStringLiteral("/enlace");
    // The link has another name than drive C:'s folder, so the paths through it can be recognized
    // only by resolving the link. The test makes no station folder, so the check also has to work
    // while the last parts of the path do not exist.
    ASSERT_TRUE(QFile::link(home.driveC(), link));
    for (const QString& line :
         {QStringLiteral("C:\\VEXA_Encuesta"), QStringLiteral("c:\\VEXA_Encuesta\\"),
          QStringLiteral("C:/VEXA_Encuesta/"), QStringLiteral("C:\\Otra\\..\\VEXA_Encuesta\\"),
          QStringLiteral("C:\\VEXA_Encuesta\\datos\\"),
          QStringLiteral("C:\\VEXA_Encuesta\\DBEncuesta.mdb"), station,
          station + QStringLiteral("/./"), link + QStringLiteral("/VEXA_Encuesta"),
          link + QStringLiteral("/VEXA_Encuesta/datos/")})
        EXPECT_FALSE(installer::stationFolderRefusal(line).isEmpty()) << line.toStdString();
    // "VEXA_Encuesta2" begins with the station folder's name, so a plain prefix comparison would
    // refuse it by mistake. The drive root contains the station folder but does not lie inside it,
    // and is accepted.
    for (const QString& line :
         {QStringLiteral("C:\\VEXA_Encuesta2\\"), QStringLiteral("C:\\VEXA_Concentrador\\"),
          QStringLiteral("C:\\"), home.driveC(), QStringLiteral("\\\\servidor\\encuestas\\"),
          QStringLiteral("/srv/encuestas"), QStringLiteral("postgresql://estacion@db/sondix")})
        EXPECT_EQ(installer::stationFolderRefusal(line), QString()) << line.toStdString();
}

// The kit starts with the database alone. A test that needs a complete kit adds the station
// program itself, and there is no concentrador.ini because the install writes it from its
// argument.
class KioskInstall : public ::testing::Test {
protected:
    void SetUp() override {
        previousDir_ = QDir::currentPath();
        sondix::platform::createDatabase(kit_.filePath(sondix::kDatabaseFileName),
                                         sondix::databasePassword(),
                                         sondix::schema::freshDatabaseStatements());
        // installKioskStation gets no kit path, so the current folder has to be the kit.
        ASSERT_TRUE(QDir::setCurrent(kit_.path()));
    }
    void TearDown() override { QDir::setCurrent(previousDir_); }

    TempDataHome home_;
    QTemporaryDir kit_;
    QString previousDir_;
};

TEST_F(KioskInstall, WritesTheConcentratorAndTheKioskSettings) {
    writeFile(kit_.filePath(sondix::kStationProgramName), "station stand-in");
    installer::installKioskStation(QStringLiteral("7"), QStringLiteral("/srv/encuestas"));
    const QString station = home_.stationFolder();
    // value(0) gives an empty string when the file has no lines, so the comparison fails cleanly
    // instead of reading out of range.
    EXPECT_EQ(sondix::platform::readTextLines(sondix::kStationConcentratorFile).value(0),
              QStringLiteral("/srv/encuestas/"));
    const QStringList settings = sondix::platform::readTextLines(
        sondix::kStationFolder + QLatin1Char('\\') + sondix::kStationSettingsName);
    // The call above leaves out layout and touch, so "latam" and "no" are the defaults. contains()
    // leaves the order of the lines and any further ones open.
    for (const char* line : {"[Estacion]", "Inactividad=120", "Aviso=30", "Escala=pantalla",
                             "Teclado=latam", "Tactil=no"})
        EXPECT_TRUE(settings.contains(QString::fromLatin1(line))) << line;
    EXPECT_TRUE(QFile::exists(station + QStringLiteral("/Sondix.exe")));
}

// The layout and the touch screen asked for are what the station's settings give, without a word
// in the log.
TEST_F(KioskInstall, WritesTheKeyboardLayoutAndTouchTheSettingsRead) {
    writeFile(kit_.filePath(sondix::kStationProgramName), "station stand-in");
    installer::installKioskStation(QStringLiteral("7"), QStringLiteral("/srv/x"),
                                   QStringLiteral("es"), true);
    // Reads back through the station's own reader, so writer and reader must agree on names and
    // values. An entry in ignored would mean that the install wrote a line the station does not
    // accept.
    const sondix::StationSettingsRead read = sondix::readStationSettings();
    EXPECT_EQ(read.settings.keyboardLayout, QStringLiteral("es"));
    EXPECT_TRUE(read.settings.touch);
    EXPECT_TRUE(read.ignored.isEmpty()) << read.ignored.join(u'\n').toStdString();
}

// The installer window keeps its folder after a failed copy, but this install removes what it
// made. A folder left behind would make the next attempt stop as if a station existed.
TEST_F(KioskInstall, AFailedCopyLeavesNoStationFolder) {
    // The kit lacks its program: the copy fails after the folder and the database were made.
    EXPECT_THROW(installer::installKioskStation(QStringLiteral("7"), QStringLiteral("/srv/x")),
                 sondix::platform::Error);
    EXPECT_FALSE(QFileInfo::exists(home_.stationFolder()));
}

TEST_F(KioskInstall, AnExistingStationIsRefusedAndLeftAsItIs) {
    writeFile(kit_.filePath(sondix::kStationProgramName), "station stand-in");
    // The content is no database, so an install that copied over it or tried to update it could
    // not go unnoticed.
    writeFile(home_.stationFolder() + QStringLiteral("/DBEncuesta.mdb"), "rows of a station");
    try {
        // The kit is complete here, which leaves the existing station as the reason for the
        // refusal.
        installer::installKioskStation(QStringLiteral("8"), QStringLiteral("/srv/x"));
        FAIL() << "an existing station was installed over";
    } catch (const sondix::platform::IOError& e) {
        // The same code that the installer window shows as "I/O error 183." when its folder is
        // already there.
        EXPECT_EQ(e.code(), 183);
    }
    QFile kept(home_.stationFolder() + QStringLiteral("/DBEncuesta.mdb"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("rows of a station"));
}

} // namespace
