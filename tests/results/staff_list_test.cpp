// The staff list given with --plantilla: departments by caption or number, a header, and the
// mistakes that must name their line.
#include "sondix/platform/error.h"
#include "sondix/results/staff_list.h"
#include "temp_env.h"

#include <QDir>

#include <gtest/gtest.h>

namespace sondix::results {
namespace {

TEST(StaffList, DepartmentsByCaptionOrNumberWithAnOptionalHeader) {
    test::TempDataHome home;
    const QString file = home.path() + QStringLiteral("/plantilla.csv");
    test::writeFile(file, "\xEF\xBB\xBF"
                          "Departamento;Plantilla\r\n"
                          "PRODUCCION;120\r\n"
                          "\"calidad\",35\r\n"
                          "1;12\n"
                          "\n");
    EXPECT_EQ(readStaffList(file), (QHash<int, int>{{11, 120}, {12, 35}, {1, 12}}));
}

TEST(StaffList, CaptionsMatchWhateverTheirCaseAccentsAndSpacing) {
    test::TempDataHome home;
    const QString file = home.path() + QStringLiteral("/plantilla.csv");
    for (const char* spelling : {"Producción", "PRODUCCIÓN", "producción", " Produccion "}) {
        test::writeFile(file, QByteArray(spelling) + ",120\nRecursos  humanos;8\n");
        EXPECT_EQ(readStaffList(file), (QHash<int, int>{{11, 120}, {2, 8}})) << spelling;
    }
}

TEST(StaffList, MistakesNameTheFileAndLine) {
    test::TempDataHome home;
    // A folder name holding placeholders reads as typed, as does a department from the file.
    QDir(home.path()).mkpath(QStringLiteral("%2 & %1"));
    const QString file = home.path() + QStringLiteral("/%2 & %1/plantilla.csv");
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"PRODUCCION,120\nCOCINA,4\n", "line 2: no department \"COCINA\""},
        {"PRODUCCION,120\nPRODUCCION,3\n", "line 2: department \"PRODUCCION\" given twice"},
        {"PRODUCCION,120\nCALIDAD,muchos\n", "line 2: the headcount is not a number"},
        {"PRODUCCION 120\n", "line 1: expected a department and a headcount"},
        {"18,4\n", "line 1: no department \"18\""},
        {"\"<script>&\"\"%1\"\"%2\",4\n", "line 1: no department \"<script>&\"%1\"%2\""},
        {"CALIDAD,-1\n", "line 1: a negative headcount"},
    };
    for (const Case& c : cases) {
        test::writeFile(file, c.text);
        try {
            readStaffList(file);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const platform::Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("/%2 & %1/plantilla.csv"))) << e.what();
        }
    }
}

} // namespace
} // namespace sondix::results
