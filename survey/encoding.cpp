#include "sondix/survey/encoding.h"

namespace sondix::survey {

namespace {

// The stored value of a radio question. A question left without a selection stores 0, the
// value of "no rating": that is the case of P7..P15 when p9 was skipped. The page checks make
// it impossible for any other question; should it happen anyway, 0 keeps the row storable and
// cannot be mistaken for an answer, since no choice or agreement option stores 0.
int answerValue(const Model& model, const Question& question) {
    const std::optional<int> place = model.selected(question.key);
    if (!place || *place < 1 || *place > question.options.size())
        return 0;
    return question.options[*place - 1].value;
}

// Line breaks as the database stores them: every LF, CR and CR LF becomes one CR LF.
QString withCrLf(const QString& text) {
    QString result;
    result.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            result += QStringLiteral("\r\n");
        } else if (c == u'\n') {
            result += QStringLiteral("\r\n");
        } else {
            result += c;
        }
    }
    return result;
}

bool isUnaskedKey(const QString& key, const Questionnaire& questionnaire) {
    return !questionnaire.question(key);
}

} // namespace

QString cleanComment(const QString& text) {
    QString result = text;
    result.remove(u'\'');
    return result;
}

void encode(const Model& model, RowWriter& row) {
    const Questionnaire& questionnaire = model.questionnaire();

    // The radio questions in the order of the pages, one progress step after each (72).
    for (const Question* question : questionnaire.radioQuestions()) {
        row.setInteger(question->key, answerValue(model, *question));
        row.progressStep();
    }

    // The columns that no question fills (P59..P82, C11..C27), in column order.
    for (const QString& key : questionnaire.keys()) {
        if (isUnaskedKey(key, questionnaire))
            row.setInteger(key, 0);
    }

    // The comments, in the order of the page (Comentarios from Memo1, Comentarios2 from Memo3).
    const Page* comments = questionnaire.page(QStringLiteral("P19_1"));
    for (const Question& question : comments->questions)
        row.setText(question.key, withCrLf(cleanComment(model.text(question.key))));
}

} // namespace sondix::survey
