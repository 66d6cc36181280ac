#include "sondix/results/figures/captions.h"

#include "sondix/results/figures/report.h"
#include "sondix/survey/questionnaire.h"

#include <QHash>

namespace sondix::results {

QString reportCaption(const QString& stationText) {
    // Keyed by the station's exact text, so a text the questionnaire does not hold is left alone.
    static const QHash<QString, QString> corrected = {
        // Plants.
        {QStringLiteral("LINEA ROBLE"), QStringLiteral("LÍNEA ROBLE")},
        {QStringLiteral("LINEA CEDRO"), QStringLiteral("LÍNEA CEDRO")},
        {QStringLiteral("LINEA PINO"), QStringLiteral("LÍNEA PINO")},
        {QStringLiteral("LINEA OLMO"), QStringLiteral("LÍNEA OLMO")},
        {QStringLiteral("LINEA SAUCE"), QStringLiteral("LÍNEA SAUCE")},
        // Departments.
        {QStringLiteral("PRODUCCION"), QStringLiteral("PRODUCCIÓN")},
        {QStringLiteral("INGENIERIA"), QStringLiteral("INGENIERÍA")},
        {QStringLiteral("INGENIERIA DE COMPONENTES"), QStringLiteral("INGENIERÍA DE COMPONENTES")},
        // Topics.
        {QStringLiteral("SATISFACCION EN EL TRABAJO"),
         QStringLiteral("SATISFACCIÓN EN EL TRABAJO")},
        // The agreement scale.
        {QStringLiteral("Totallmente en desacuerdo"), QStringLiteral("Totalmente en desacuerdo")},
    };
    return corrected.value(stationText, stationText);
}

QString topicTitle(const survey::Page& page) {
    return reportCaption(page.title);
}

QString dimensionName(const survey::Question& question) {
    // The questionnaire's group titles are instructions ("SEÑALE SU PLANTA:"); the report names
    // the groups by what they are. Keyed by column name.
    static const QHash<QString, QString> names = {
        {QStringLiteral("Planta"), QStringLiteral("Planta")},
        {QStringLiteral("Turno"), QStringLiteral("Turno")},
        {QStringLiteral("Clasificacion"), QStringLiteral("Clasificación")},
        {QStringLiteral("Departamento"), QStringLiteral("Departamento")},
    };
    return names.value(question.key, question.key);
}

QString breakdownName(const Breakdown& breakdown) {
    if (!breakdown.across)
        return dimensionName(*breakdown.dimension);
    return dimensionName(*breakdown.dimension) + QStringLiteral(" y ") +
           dimensionName(*breakdown.across).toLower();
}

} // namespace sondix::results
