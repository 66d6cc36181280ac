/*
 * Keeps the answers given so far, by question key: select and setText check a change against the
 * questionnaire before storing it.
 */
#include "sondix/survey/model.h"

namespace sondix::survey {

Model::Model(const Questionnaire& questionnaire) : q_(questionnaire) {}

bool Model::select(const QString& key, int place) {
    const Question* question = q_.question(key);
    if (!question || question->kind == QuestionKind::Comment)
        return false;
    if (place < 1 || place > question->options.size())
        return false;
    // Turno keeps a hidden third option, so place 3 is refused there while 4 is accepted.
    if (!question->options[place - 1].visible)
        return false;
    // Selecting the selected option again leaves it selected; nothing returns to none.
    selected_.insert(key, place);
    return true;
}

std::optional<int> Model::selected(const QString& key) const {
    const auto it = selected_.constFind(key);
    if (it == selected_.constEnd())
        return std::nullopt;
    return *it;
}

// A key without a stored text gives an empty string.
QString Model::text(const QString& key) const {
    return texts_.value(key);
}

void Model::setText(const QString& key, const QString& text) {
    const Question* question = q_.question(key);
    if (question && question->kind == QuestionKind::Comment)
        texts_.insert(key, text);
}

} // namespace sondix::survey
