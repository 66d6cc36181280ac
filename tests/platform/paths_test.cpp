/*
 * Checks how Windows-style paths become Linux paths under the data home, and which paths depend on
 * the working folder. Tables pair each input with its result, written relative to a temporary data
 * home. A share without a proper server and share name must throw, and a letter outside ASCII
 * makes no drive. The temporary home has to exist before any path is mapped, since the mapping
 * follows XDG_DATA_HOME as it stands at the call.
 */
#include "sondix/platform/error.h"
#include "sondix/platform/files.h"
#include "sondix/platform/paths.h"
#include "temp_env.h"

#include <QDir>
#include <gtest/gtest.h>

using sondix::platform::driveFolder;
using sondix::platform::driveLetterOf;
using sondix::platform::mapPath;

namespace {

struct PathCase {
    const char* windows;
    const char* expected; // "@" stands for $XDG_DATA_HOME/sondix
};

// Replaces every "@", so a case cannot hold a literal one; a pattern without "@" comes back
// unchanged, as the /srv and relative cases need.
QString expand(const char* pattern, const QString& sondixHome) {
    QString s = QString::fromUtf8(pattern);
    s.replace(QLatin1Char('@'), sondixHome);
    return s;
}

} // namespace

TEST(PathMapping, MapsDrivesSharesAndLeavesOtherPathsAlone) {
    sondix::test::TempDataHome home;
    const QString sondixHome = home.path() + QStringLiteral("/sondix");
    // A path that starts with "/" is left as it is, backslash included. In C:\a\\b\.\c\..\d the
    // empty part and "." drop out and ".." takes c away, which leaves a/b/d. A relative path keeps
    // its leading ".".
    const PathCase cases[] = {
        {R"(C:\VEXA_Encuesta\DBEncuesta.mdb)", "@/drive_c/VEXA_Encuesta/DBEncuesta.mdb"},
        {R"(c:\VEXA_Encuesta\Sondix.exe)", "@/drive_c/VEXA_Encuesta/Sondix.exe"},
        {R"(D:\Datos\x.mdb)", "@/drive_d/Datos/x.mdb"},
        {R"(C:\VEXA_Concentrador\)", "@/drive_c/VEXA_Concentrador/"},
        {"C:", "@/drive_c"},
        {"c:DBEncuesta.mdb", "@/drive_c/DBEncuesta.mdb"},
        {R"(\VEXA_Encuesta\concentrador.ini)", "@/drive_c/VEXA_Encuesta/concentrador.ini"},
        {R"(\\servidor\encuestas\DBEncuesta.mdb)", "@/unc/servidor/encuestas/DBEncuesta.mdb"},
        {R"(\\servidor\encuestas\)", "@/unc/servidor/encuestas/"},
        {"/srv/encuesta/DBEncuesta.mdb", "/srv/encuesta/DBEncuesta.mdb"},
        {R"(/srv/odd\name)", R"(/srv/odd\name)"},
        {R"(.\DBEncuesta.mdb)", "./DBEncuesta.mdb"},
        {"DBEncuesta.mdb", "DBEncuesta.mdb"},
        {"", ""},
        // Nothing is trimmed: spaces inside, before and after names stay.
        {R"(C:\ Mis Datos \Encuesta \)", "@/drive_c/ Mis Datos /Encuesta /"},
        {R"( \\srv\x\)", " //srv/x/"},
        {R"(\\srv\share\Año 2024\DB.mdb )", "@/unc/srv/share/Año 2024/DB.mdb "},
        // ".." stops at the drive's root and at the share; "." and doubled separators go.
        {R"(C:\..\..\tmp\)", "@/drive_c/tmp/"},
        {R"(C:\VEXA_Encuesta\..\..\..)", "@/drive_c"},
        {R"(c:..\x)", "@/drive_c/x"},
        {R"(C:/VEXA_Encuesta/../Otra/./DB.mdb)", "@/drive_c/Otra/DB.mdb"},
        {R"(C:\a\\b\.\c\..\d)", "@/drive_c/a/b/d"},
        {R"(\..\..\etc\passwd)", "@/drive_c/etc/passwd"},
        {R"(\\srv\share\..\..\otra\x)", "@/unc/srv/share/otra/x"},
        {R"(\\srv/share\x\..\..\)", "@/unc/srv/share/"},
        {R"(\\srv\..share\x)", "@/unc/srv/..share/x"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(mapPath(QString::fromUtf8(c.windows)), expand(c.expected, sondixHome))
            << c.windows;
    // Both cases of a letter must share one folder, or on a case-sensitive file system one drive
    // would become two.
    EXPECT_EQ(driveFolder(QLatin1Char('C')), driveFolder(QLatin1Char('c')));
}

TEST(PathMapping, ShareWithoutServerOrShareNameNamesNoPlace) {
    sondix::test::TempDataHome home;
    // In each of these the server or the share is absent, empty, "." or "..". By contrast
    // \\srv\..share\x above is accepted, because there the dots only begin a longer name.
    for (const char* path : {R"(\\..\..\tmp\)", R"(\\srv)", R"(\\srv\)", R"(\\\share\x)",
                             R"(\\.\x\y)", R"(\\srv\..\x)", R"(\\srv\.)", "\\\\"}) {
        const QString windows = QString::fromUtf8(path);
        try {
            const QString mapped = mapPath(windows);
            ADD_FAILURE() << path << " maps to " << mapped.toStdString();
        } catch (const sondix::platform::Error& e) {
            EXPECT_TRUE(e.message().contains(windows)) << e.what();
        }
    }
}

// One test of a drive letter for the mapping and the files: an ASCII letter and ":".
TEST(PathMapping, DriveLetterIsAnAsciiLetterAndAColon) {
    sondix::test::TempDataHome home;
    const struct {
        const char* path;
        char letter; // 0: none
    } cases[] = {{"C:", 'C'}, {"c:x", 'c'}, {R"(z:\)", 'z'}, {"É:\\x", 0}, {"1:\\x", 0},
                 {":\\x", 0}, {"C", 0},     {"", 0},         {"CC:\\x", 0}};
    for (const auto& c : cases) {
        const std::optional<QChar> letter = driveLetterOf(QString::fromUtf8(c.path));
        EXPECT_EQ(letter.has_value(), c.letter != 0) << c.path;
        // A failed expectation above does not stop the test, so this guard keeps an empty optional
        // from being read. The letter keeps the case it was written in: "c:x" gives c.
        if (letter && c.letter) {
            EXPECT_EQ(*letter, QLatin1Char(c.letter)) << c.path;
        }
    }
    // A folder on a path that only looks like it has a drive makes no drive folder.
    EXPECT_ANY_THROW(sondix::platform::createFolder(QStringLiteral("É:\\Encuesta")));
    // The refused folder must leave no trace: drive_c stays the only entry under the data home.
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/sondix"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("drive_c")});
}

TEST(PathMapping, UnsetOrEmptyDataHomeMeansLocalShare) {
    sondix::test::TempDataHome home; // restores XDG_DATA_HOME afterwards
    const QString expected =
        QDir::homePath() + QStringLiteral("/.local/share/sondix/drive_c/VEXA_Encuesta");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(mapPath(QStringLiteral(R"(C:\VEXA_Encuesta)")), expected);
    // Set but empty is a different state from unset, and must lead to the same default.
    qputenv("XDG_DATA_HOME", QByteArray());
    EXPECT_EQ(mapPath(QStringLiteral(R"(C:\VEXA_Encuesta)")), expected);
}

// What names a place by itself and what depends on the working folder.
TEST(PathMapping, RelativePathsAreTold) {
    // C: and c:datos count as relative although mapPath places them on drive_c, since on Windows
    // they mean the drive's current folder. A leading space makes \\servidor relative, as nothing
    // is trimmed.
    const std::pair<const char*, bool> cases[] = {
        {R"(C:\VEXA_Encuesta\)", false},
        {"c:/datos/", false},
        {R"(\\servidor\encuestas\)", false},
        {R"(\VEXA_Concentrador\)", false},
        {"/srv/encuesta/", false},
        {"", true},
        {"   ", true},
        {R"( \\servidor\encuestas\)", true},
        {R"(.\)", true},
        {R"(..\compartida\)", true},
        {"encuestas", true},
        {"C:", true},
        {"c:datos", true},
        {R"(1:\x\)", true},
    };
    for (const auto& [path, relative] : cases)
        EXPECT_EQ(sondix::platform::isRelativePath(QString::fromUtf8(path)), relative) << path;
}
