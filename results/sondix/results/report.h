#pragma once
// The figures of a set of responses, in the form every output shows them. Whatever the anonymity
// rules hide is absent here (an empty optional), so no writer can show it by mistake.
#include "sondix/results/anonymity.h"
#include "sondix/survey/questionnaire.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace sondix::results {

// The answers of one agreement question, or of a whole topic taken together.
struct Distribution {
    int respondents = 0;           // people whose answers are counted
    std::array<int, 5> counts{};   // answers of value 1..5
    int base() const;              // answers counted (a topic: several per person)
    int unfavourable() const;      // 1 and 2
    int neutral() const;           // 3
    int favourable() const;        // 4 and 5
    double share(int count) const; // count / base, 0..1; 0 on an empty base
    double mean() const;           // 1..5; 0 on an empty base
};

struct QuestionFigures {
    const survey::Question* question;
    int respondents; // its base; respondents of a skipped page are not counted
    std::optional<Distribution> figures;
};

struct TopicFigures {
    const survey::Page* page;
    int respondents;
    std::optional<Distribution> figures;
    QList<QuestionFigures> questions;
};

struct ServiceFigures {
    const survey::Question* question;
    int adequate = 0;
    int inadequate = 0;
    int notApplicable = 0; // left out of the base, counted apart
    int base() const { return adequate + inadequate; }
    bool shown = false; // false: fewer rated it than the minimum group
};

// One group of a breakdown (an option of a classification question) and its respondents.
struct Group {
    int value;
    QString caption;
    int respondents;
    std::optional<int> headcount; // from the staff list, when one was given
};

struct Cell {
    int respondents; // of this topic in this group
    Suppression suppression;
    std::optional<Distribution> figures; // only when shown and someone answered
};

// Topics down, groups across, for one classification question.
struct Breakdown {
    const survey::Question* dimension;
    QList<Group> groups;
    QList<QList<Cell>> cells; // [topic][group], topics in the order of Report::topics
};

struct CommentList {
    const survey::Question* question;
    int count;                           // non-empty comments
    std::optional<QStringList> comments; // sorted by text, never in the order of the rows
};

// A stored value outside its question's range: the row is left out of every figure.
struct Damage {
    QString id;
    QString key;
    int value;
};

struct Report {
    Rules rules;
    int responses = 0; // rows counted (damaged rows are not)
    QList<std::pair<QString, int>> workstations;
    QList<TopicFigures> topics;
    QList<ServiceFigures> services;
    QList<Breakdown> breakdowns; // plant, shift, classification, department
    QList<CommentList> comments;
    QList<Damage> damaged;
};

} // namespace sondix::results
