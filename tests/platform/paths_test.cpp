#include "sondix/platform/paths.h"
#include "temp_env.h"

#include <QDir>
#include <gtest/gtest.h>

using sondix::platform::driveFolder;
using sondix::platform::mapPath;

namespace {

struct PathCase {
    const char* windows;
    const char* expected; // "@" stands for $XDG_DATA_HOME/sondix
};

QString expand(const char* pattern, const QString& sondixHome) {
    QString s = QString::fromUtf8(pattern);
    s.replace(QLatin1Char('@'), sondixHome);
    return s;
}

} // namespace

TEST(PathMapping, MapsDrivesSharesAndLeavesOtherPathsAlone) {
    sondix::test::TempDataHome home;
    const QString sondixHome = home.path() + QStringLiteral("/sondix");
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
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(mapPath(QString::fromUtf8(c.windows)), expand(c.expected, sondixHome))
            << c.windows;
    EXPECT_EQ(driveFolder(QLatin1Char('C')), driveFolder(QLatin1Char('c')));
}

TEST(PathMapping, UnsetOrEmptyDataHomeMeansLocalShare) {
    sondix::test::TempDataHome home; // restores XDG_DATA_HOME afterwards
    const QString expected =
        QDir::homePath() + QStringLiteral("/.local/share/sondix/drive_c/VEXA_Encuesta");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(mapPath(QStringLiteral(R"(C:\VEXA_Encuesta)")), expected);
    qputenv("XDG_DATA_HOME", QByteArray());
    EXPECT_EQ(mapPath(QStringLiteral(R"(C:\VEXA_Encuesta)")), expected);
}

// What names a place by itself and what depends on the working folder.
TEST(PathMapping, RelativePathsAreTold) {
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
