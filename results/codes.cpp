/*
 * Relates the stored answer values to their meaning: the band of an agreement answer, and the
 * codes and labels each kind of question allows. codesOf is the single source; labelOf caches its
 * result in a table, and isValidValue accepts just what labelOf can name.
 */
#include "sondix/results/codes.h"

namespace sondix::results {

namespace {
const QString kNotAskedLabel = QStringLiteral("No se preguntó");
} // namespace

// No value is refused: 0 or less falls in Unfavourable and anything above 3 in Favourable, so
// callers must pass only real agreement answers.
Band bandOf(int agreementValue) {
    if (agreementValue <= 2)
        return Band::Unfavourable;
    if (agreementValue == 3)
        return Band::Neutral;
    return Band::Favourable;
}

// Hidden options are left out, so isValidValue rejects their values too. Only agreement questions
// gain kNotAsked, and a comment question has no codes.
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
        codes.append({kNotAsked, kNotAskedLabel});
        break;
    case survey::QuestionKind::Service:
        for (const survey::ScaleColumn& column :
             questionnaire.scale(survey::ScaleKind::Service).columns)
            codes.append({column.value, column.label});
        break;
    case survey::QuestionKind::Comment:
        break;
    }
    return codes;
}

bool isValidValue(const survey::Question& question, int value) {
    return labelOf(question, value).has_value();
}

std::optional<QString> labelOf(const survey::Question& question, int value) {
    // The questions are few and fixed; their codes are computed once.
    static const auto table = [] {
        QHash<const survey::Question*, QHash<int, QString>> labels;
        for (const survey::Question* q : survey::Questionnaire::instance().radioQuestions()) {
            QHash<int, QString>& byValue = labels[q];
            for (const Code& code : codesOf(*q))
                byValue.insert(code.value, code.label);
        }
        return labels;
    }();
    // The key is the question's address: a copy of a question finds nothing, even with equal
    // contents.
    const auto question_ = table.constFind(&question);
    if (question_ == table.constEnd())
        return std::nullopt;
    const auto label = question_->constFind(value);
    if (label == question_->constEnd())
        return std::nullopt;
    return *label;
}

} // namespace sondix::results
