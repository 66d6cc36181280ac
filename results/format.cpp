#include "sondix/results/format.h"

#include "sondix/survey/questionnaire.h"

#include <QHash>
#include <QLocale>
#include <cmath>

namespace sondix::results {

namespace {
const QLocale& spanish() {
    static const QLocale locale(QLocale::Spanish, QLocale::Spain);
    return locale;
}
} // namespace

QString countText(long long count) {
    return spanish().toString(count);
}

QString percentText(double share) {
    return QString::number(static_cast<long long>(std::lround(share * 100.0))) +
           QStringLiteral("\u00a0%");
}

QString meanText(double mean) {
    return spanish().toString(mean, 'f', 2);
}

QString fewerThanText(int minGroup) {
    return QStringLiteral("menos de %1").arg(minGroup);
}

QString reservedText() {
    return QStringLiteral("reservado");
}

} // namespace sondix::results

namespace sondix::results {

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

} // namespace sondix::results
