/*
 * Maps stored answers to bands and labels: bandOf() groups agreement values, and codesOf() builds
 * a question's value list from the shared questionnaire according to its kind.
 */
#include "sondix/results/figures/codes.h"

namespace sondix::results {

namespace {
const QString kNotAskedLabel = QStringLiteral("No se preguntó");
} // namespace

Band bandOf(int agreementValue) {
    // 1 and 2 are unfavourable, 3 is neutral, 4 and 5 are favourable.
    if (agreementValue <= 2)
        return Band::Unfavourable;
    if (agreementValue == 3)
        return Band::Neutral;
    return Band::Favourable;
}

QList<Code> codesOf(const survey::Question& question) {
    const survey::Questionnaire& questionnaire = survey::Questionnaire::instance();
    QList<Code> codes;
    switch (question.kind) {
    case survey::QuestionKind::Choice:
        for (const survey::Option& option : question.options) {
            if (option.visible)
                codes.append({option.value, option.caption});
        }
        break;
    case survey::QuestionKind::Scale:
        for (const survey::ScaleColumn& column :
             questionnaire.scale(survey::ScaleKind::Agreement).columns)
            codes.append({column.value, column.label});
        // The questionnaire's columns do not supply this value, so it is added by hand, after them
        // to keep it last.
        codes.append({kNotAsked, kNotAskedLabel});
        break;
    case survey::QuestionKind::Service:
        for (const survey::ScaleColumn& column :
             questionnaire.scale(survey::ScaleKind::Service).columns)
            codes.append({column.value, column.label});
        break;
    // A comment question has no codes, so its list comes back empty.
    case survey::QuestionKind::Comment:
        break;
    }
    return codes;
}

} // namespace sondix::results
