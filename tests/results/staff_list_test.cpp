// The staff list given with --plantilla: departments by caption or number, a header, plants,
// shifts and crews by the columns a header names, and the mistakes that must name their line.
#include "respondents.h"
#include "sondix/platform/error.h"
#include "sondix/results/exports/figures_file.h"
#include "sondix/results/figures/staff_list.h"
#include "sondix/results/figures/tally.h"
#include "sondix/results/page/html_report.h"
#include "temp_env.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace sondix::results {
namespace {

// The departments of a staff list that counts nothing else.
QHash<int, int> departmentsOf(const QString& file) {
    // The result maps a breakdown's name to headcounts by option place. Checking the keys as well
    // as the values shows that a plain department list creates no plant, shift or crew entry, not
    // even an empty one.
    const StaffList list = readStaffList(file);
    EXPECT_EQ(list.keys(), QList<QString>{QStringLiteral("Departamento")});
    return list.value(QStringLiteral("Departamento"));
}

TEST(StaffList, DepartmentsByCaptionOrNumberWithAnOptionalHeader) {
    test::TempDataHome home;
    const QString file = home.path() + QStringLiteral("/plantilla.csv");
    // One file mixes what the reader has to accept: a UTF-8 byte order mark, semicolons and
    // commas, both kinds of line end, a quoted caption and a blank last line. The literal is split
    // after the mark because a hex escape takes in every hex digit that follows, and the "D" of
    // "Departamento" is one.
    test::writeFile(file, "\xEF\xBB\xBF"
                          "Departamento;Plantilla\r\n"
                          "PRODUCCION;120\r\n"
                          "\"calidad\",35\r\n"
                          "1;12\n"
                          "\n");
    // Captions resolve to option places, so PRODUCCION is 11 and "calidad" is 12, while a number
    // is taken as the place itself: "1;12" means 12 people in department 1.
    EXPECT_EQ(departmentsOf(file), (QHash<int, int>{{11, 120}, {12, 35}, {1, 12}}));
}

TEST(StaffList, CaptionsMatchWhateverTheirCaseAccentsAndSpacing) {
    test::TempDataHome home;
    const QString file = home.path() + QStringLiteral("/plantilla.csv");
    // Each pass overwrites the file. The second row varies the spacing inside a caption, since
    // "Recursos  humanos" has two blanks and still has to resolve to place 2.
    for (const char* spelling : {"Producción", "PRODUCCIÓN", "producción", " Produccion "}) {
        test::writeFile(file, QByteArray(spelling) + ",120\nRecursos  humanos;8\n");
        EXPECT_EQ(departmentsOf(file), (QHash<int, int>{{11, 120}, {2, 8}})) << spelling;
    }
}

TEST(StaffList, PlantsAndShiftsByTheColumnsAHeaderNames) {
    test::TempDataHome home;
    const QString file = home.path() + QStringLiteral("/plantilla.csv");
    // A crew's key is the first place times 100 plus the shift's place: plant 1 with shift 4 is
    // 104, and department 12 with shift 8 is 1208.
    const QString department = QStringLiteral("Departamento"), plant = QStringLiteral("Planta"),
                  shift = QStringLiteral("Turno"), crew = QStringLiteral("Planta-Turno"),
                  departmentCrew = QStringLiteral("Departamento-Turno");
    struct Case {
        const char* text;
        QHash<QString, QHash<int, int>> expected; // of these breakdowns; absent: none counted
    };
    // In the first case shift 1 gets 10 from PRODUCCION and 4 from CALIDAD, hence 14. In the
    // second the plant, shift and department totals all come to 9; totals that differ are refused,
    // as the test of mistakes shows. A headcount of 0 is kept as an entry, and the headcount
    // column's own name is free ("Personas", "N").
    const Case cases[] = {
        // HR's roster summed per department x plant x shift: each breakdown, and the crews of
        // plants and of departments.
        {"Departamento;Planta;Turno;Personas\n"
         "PRODUCCION;Línea Roble;primero;10\n"
         "producción;LINEA ROBLE;A;5\n"
         "CALIDAD;linea cedro;1;4\n"
         "12;6;8;2\n",
         {{department, {{11, 15}, {12, 6}}},
          {plant, {{1, 15}, {2, 4}, {6, 2}}},
          {shift, {{1, 14}, {4, 5}, {8, 2}}},
          {crew, {{101, 10}, {104, 5}, {201, 4}, {608, 2}}},
          {departmentCrew, {{1101, 10}, {1104, 5}, {1201, 4}, {1208, 2}}}}},
        // Separate totals, a blank cell naming no group; columns in any order. No crew.
        {"turno,PLANTA,departamento,plantilla\n"
         ";Oficinas;;9\n"
         "\"D\";;;6\n"
         "Segundo;;;3\n"
         ";;Calidad;9\n",
         {{department, {{12, 9}}}, {plant, {{6, 9}}}, {shift, {{7, 6}, {2, 3}}}}},
        // Two columns of plants, or of shifts.
        {"Planta,Plantilla\nOficinas,30\nlinea sauce,0\n", {{plant, {{6, 30}, {5, 0}}}}},
        {"TURNO;N\n  b ; 7\n", {{shift, {{5, 7}}}}},
    };
    for (const Case& c : cases) {
        test::writeFile(file, c.text);
        const StaffList list = readStaffList(file);
        // All five breakdowns are compared, not just the expected ones. value() gives an empty
        // hash for a missing key, so a breakdown counted where the case lists none shows up as a
        // difference.
        for (const QString& key : {department, plant, shift, crew, departmentCrew})
            EXPECT_EQ(list.value(key), c.expected.value(key)) << c.text << key.toStdString();
    }
}

TEST(StaffList, MistakesNameTheFileAndLine) {
    test::TempDataHome home;
    // A folder name holding placeholders reads as typed, as does a department from the file.
    QDir(home.path()).mkpath(QStringLiteral("%2 & %1"));
    // The percent signs would be replaced if the path went through a later QString::arg() call
    // while the message is built, so this folder shows that the path survives intact.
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
        {"\"CALIDAD,4\n", "line 1: a quote is not closed"},
        {"PRODUCCION,OFICINAS,A,4\n",
         "line 1: expected a department and a headcount: name the columns in a first line"},
        {"Departamento,Planta,Turno,Plantilla\nPRODUCCION,LINEA NOGAL,A,4\n",
         "line 2: no plant \"LINEA NOGAL\""},
        // The shift nobody can pick.
        {"Planta,Turno,Plantilla\nOFICINAS,TERCERO,4\n", "line 2: no shift \"TERCERO\""},
        {"Departamento,Planta,Turno,Plantilla\nPRODUCCION,OFICINAS,4\n",
         "line 2: expected a department, a plant, a shift and a headcount"},
        {"Departamento,Sección,Plantilla\n",
         "line 1: column \"Sección\" is none of Departamento, Planta and Turno"},
        {"Planta,planta,Plantilla\n", "line 1: column \"planta\" named twice"},
        {"Planta,Turno,Plantilla\n,,4\n", "line 2: names no plant or shift"},
        {"Planta,Turno,Plantilla\nOFICINAS,A,4\n6,4,5\n",
         "line 3: plant \"6\" and shift \"4\" given twice (line 2)"},
        // A department's people on a line of its own and again on its plant's.
        {"Departamento,Planta,Plantilla\nCALIDAD,OFICINAS,4\nCALIDAD,,4\n",
         "line 3: counts each department on a line naming department, but line 2 names "
         "department and plant: their people would be counted twice"},
        // Plant totals and shift totals that count a different staff.
        {"Planta,Turno,Plantilla\nOFICINAS,,10\n,A,9\n",
         "the lines naming plant add up to 10 people, those naming shift to 9"},
        {"Planta,Plantilla\nOFICINAS,2147483647\nLINEA PINO,1\n",
         "line 3: the headcounts add up to more than 2147483647"},
    };
    for (const Case& c : cases) {
        test::writeFile(file, c.text);
        try {
            // The call has to throw. Returning at all reaches the failure below, which prints the
            // text that was accepted.
            readStaffList(file);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const platform::Error& e) {
            // Only a fragment is compared, read as UTF-8 because some messages quote accented
            // column names. The path is checked separately, so each message must carry both.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("/%2 & %1/plantilla.csv"))) << e.what();
        }
    }
}

// A department's row of the participation table, up to its end.
QString departmentRow(const QString& page, const QString& caption) {
    // The search for the caption starts at the table's id, because the same caption can stand
    // earlier in the page. If the table is missing, the index is -1, which Qt counts from the end,
    // so no cell is found and the result is empty.
    const qsizetype table = page.indexOf(QStringLiteral("id=\"part-Departamento\""));
    const qsizetype from =
        page.indexOf(QStringLiteral("<td>") + caption + QStringLiteral("</td>"), table);
    return from < 0 ? QString()
                    : page.mid(from, page.indexOf(QStringLiteral("</tr>"), from) - from);
}

TEST(StaffList, MoreRespondentsThanTheListCountsMarkItOutOfDate) {
    // Departments by place: PRODUCCION 12 respondents against 10 on the list, CALIDAD 6 against
    // 0, FINANZAS 7 against 20; IPO 2 against 1 and SISTEMAS 3 against 1 are fewer than five.
    Tally tally(false);
    // The counter runs on across the departments, so the 30 respondents get distinct Ids, M1-1 to
    // M1-30.
    int n = 0;
    // Only the first pair spells out its type; the compiler deduces the list's element type from
    // it.
    for (const auto& [department, people] : {std::pair{11, 12}, {12, 6}, {1, 7}, {8, 2}, {6, 3}}) {
        for (int i = 0; i < people; ++i) {
            test::Respondent r;
            r.department = department;
            const test::Row row = test::encodeRespondent(QStringLiteral("M1-%1").arg(++n), r);
            tally.add(row.id, row.values(), row.comment, row.comment2);
        }
    }
    // The list is built directly in the form readStaffList() returns, keyed by breakdown and then
    // by option place.
    const Report report = tally.report(
        Rules{},
        StaffList{{QStringLiteral("Departamento"), {{11, 10}, {12, 0}, {1, 20}, {8, 1}, {6, 1}}}});
    // A fixed date and time keep the page independent of the clock.
    const QString page =
        QString::fromUtf8(htmlReport(report, QDateTime(QDate(2026, 12, 15), QTime(9, 0))));
    const QString mark = QStringLiteral("(plantilla desactualizada)");
    // 12 respondents against 10 people give 120 %, which is not capped at 100. The number and the
    // sign are joined by a no-break space, so an ordinary space here would not match.
    EXPECT_TRUE(
        departmentRow(page, QStringLiteral("PRODUCCIÓN")).contains(QStringLiteral("120\u00a0%")));
    EXPECT_TRUE(departmentRow(page, QStringLiteral("PRODUCCIÓN")).contains(mark));
    // The mark does not depend on a rate: 6 respondents exceed a headcount of 0, although no
    // percentage can be formed from it.
    EXPECT_TRUE(departmentRow(page, QStringLiteral("CALIDAD")).contains(mark));
    EXPECT_FALSE(departmentRow(page, QStringLiteral("FINANZAS")).contains(mark));
    // A hidden count gets neither a rate nor the mark, which would tell it exceeds the list.
    for (const char* hidden : {"IPO", "SISTEMAS"}) {
        const QString row = departmentRow(page, QString::fromUtf8(hidden));
        // This check also proves that the row was found, since the absence checks after it would
        // hold for an empty string too.
        EXPECT_TRUE(row.contains(QStringLiteral("menos de 5"))) << hidden;
        EXPECT_FALSE(row.contains(mark) || row.contains(QStringLiteral("%"))) << hidden;
    }
    // The sentence names just the two departments whose counts are shown; IPO and SISTEMAS also
    // exceed the list but must not appear in it.
    EXPECT_TRUE(page.contains(QStringLiteral(
        "En PRODUCCIÓN y CALIDAD hay más respuestas que personas en la plantilla: la lista de "
        "plantilla no está al día")));

    // The figures file is indexed by department place. Only groups filtered by department alone
    // are taken: insert() replaces an earlier entry, so a group that combines the department with
    // something else would overwrite the department's own figures.
    QHash<int, QJsonObject> departments;
    const QJsonObject root = QJsonDocument::fromJson(figuresFile(report)).object();
    for (const QJsonValue& value : root.value(QStringLiteral("grupos")).toArray()) {
        const QJsonObject filter = value.toObject().value(QStringLiteral("filtro")).toObject();
        if (filter.size() == 1 && filter.contains(QStringLiteral("Departamento")))
            departments.insert(filter.value(QStringLiteral("Departamento")).toInt(),
                               value.toObject());
    }
    // An unknown department gives an empty object and a missing key gives an undefined value, so
    // isUndefined() below means the key was left out, not written as null or false.
    const auto field = [&](int department, const char* key) {
        return departments.value(department).value(QString::fromLatin1(key));
    };
    EXPECT_EQ(field(11, "plantilla").toInt(), 10);
    EXPECT_EQ(field(11, "tasa").toInt(), 120);
    EXPECT_TRUE(field(11, "plantilla_desactualizada").toBool());
    // A headcount of 0 leaves the rate out altogether, while the out-of-date flag is still
    // written.
    EXPECT_TRUE(field(12, "tasa").isUndefined());
    EXPECT_TRUE(field(12, "plantilla_desactualizada").toBool());
    // 7 respondents of 20 people make 35 percent. The flag is absent here rather than false.
    EXPECT_EQ(field(1, "tasa").toInt(), 35);
    EXPECT_TRUE(field(1, "plantilla_desactualizada").isUndefined());
    for (const int hidden : {8, 6}) {
        // The headcount may be shown, as it comes from the list. A rate beside it would give the
        // hidden count away: 200 percent of 1 person can only be IPO's 2 respondents.
        EXPECT_EQ(field(hidden, "plantilla").toInt(), 1);
        EXPECT_TRUE(field(hidden, "tasa").isUndefined());
        EXPECT_TRUE(field(hidden, "plantilla_desactualizada").isUndefined());
    }
}

} // namespace
} // namespace sondix::results
