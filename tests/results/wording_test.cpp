// The report's own Spanish: a count of one in the singular, the questionnaire's captions with
// their accents, while the station's texts, and the exports that carry them, stay as they are.
#include "respondents.h"
#include "sondix/results/exports/exports.h"
#include "sondix/results/figures/tally.h"
#include "sondix/results/page/html_report.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace sondix::results {
namespace {

// Twelve respondents of one plant ("LINEA ROBLE") and one department ("PRODUCCION"), one of
// whom comments, and a thirteenth row holding a shift nobody can pick.
QString pageOfOne() {
    Tally tally(true);
    for (int n = 1; n <= 12; ++n) {
        test::Respondent r;
        r.plant = 1;
        r.department = 11;
        r.agreement = [n](const survey::Question&) { return 1 + n % 5; };
        if (n == 5)
            r.comment = QStringLiteral("Más sombra en el comedor");
        const test::Row row = test::encodeRespondent(QStringLiteral("M1-%1").arg(n), r);
        tally.add(row.id, row.values(), row.comment, row.comment2);
    }
    test::Row damaged = test::encodeRespondent(QStringLiteral("M1-13"), test::Respondent{});
    damaged.answers[static_cast<std::size_t>(test::answerColumn(QStringLiteral("Turno")))] = 3;
    tally.add(damaged.id, damaged.values(), damaged.comment, damaged.comment2);
    const Report report = tally.report(Rules{});
    return QString::fromUtf8(htmlReport(report, QDateTime(QDate(2026, 12, 15), QTime(9, 0))));
}

TEST(Wording, OneIsSingularAndCaptionsCarryTheirAccents) {
    const QString page = pageOfOne();
    for (const char* text : {
             "1 comentario. Los comentarios se muestran solo cuando hay al menos 10.",
             "<b>1</b> respuesta guarda un valor fuera del rango de su pregunta y no se cuenta",
             "12 personas, 72 respuestas", // Integración: six questions each
             "LÍNEA ROBLE (12)",           // the heat map's group
             "<td>PRODUCCIÓN</td>",        // the participation table
             "SATISFACCIÓN EN EL TRABAJO", // a topic
             "«Totalmente en desacuerdo»", // the legend
         })
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text;
    for (const char* text : {"1 comentarios", "1 respuestas", "1 personas", "LINEA ", "PRODUCCION",
                             "SATISFACCION", "Totallmente"})
        EXPECT_FALSE(page.contains(QString::fromUtf8(text))) << text;
}

TEST(Wording, TheStationAndTheRawExportsKeepTheirTexts) {
    const survey::Questionnaire& questionnaire = survey::Questionnaire::instance();
    EXPECT_EQ(questionnaire.question(QStringLiteral("Planta"))->options[0].caption,
              QStringLiteral("LINEA ROBLE"));
    EXPECT_EQ(questionnaire.scale(survey::ScaleKind::Agreement).columns[0].label,
              QStringLiteral("Totallmente en desacuerdo"));
    // The codebook describes what is stored and what the station showed, word for word.
    bool stationLabel = false, stationDepartment = false;
    for (const QStringList& row : codebookRows()) {
        stationLabel = stationLabel || row.contains(QStringLiteral("Totallmente en desacuerdo"));
        stationDepartment = stationDepartment || row.contains(QStringLiteral("PRODUCCION"));
    }
    EXPECT_TRUE(stationLabel);
    EXPECT_TRUE(stationDepartment);
}

} // namespace
} // namespace sondix::results
