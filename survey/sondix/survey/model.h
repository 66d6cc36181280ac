#pragma once
// One respondent's answers over the fixed questionnaire.
#include "sondix/survey/questionnaire.h"

#include <QHash>

namespace sondix::survey {

class Model {
public:
    explicit Model(const Questionnaire& questionnaire = Questionnaire::instance());

    const Questionnaire& questionnaire() const { return q_; }

    // Makes the option (1-based place) the question's selected one. An invisible option, an
    // unknown key, a comment question or a place out of range is refused (returns false, nothing
    // changes). Selecting the selected option again keeps it; no selection returns to none.
    bool select(const QString& key, int place);
    std::optional<int> selected(const QString& key) const; // place, or none

    // The typed text of a comment question, as typed (empty at the start). setText ignores keys
    // that are not comment questions.
    QString text(const QString& key) const;
    void setText(const QString& key, const QString& text);

private:
    const Questionnaire& q_;
    QHash<QString, int> selected_;
    QHash<QString, QString> texts_;
};

} // namespace sondix::survey
