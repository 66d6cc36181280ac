#pragma once
// Counts a stream of responses once, without keeping the rows: whatever the report needs is
// added up as each response passes (only the comments are kept, and only when asked for).
#include "sondix/results/report.h"

#include <QHash>
#include <QMap>
#include <cstdint>
#include <span>
#include <vector>

namespace sondix::results {

// The response columns after Id, in column order: 113 answer values, then the two comments.
inline constexpr int kAnswerColumns = 113;

class Tally {
public:
    explicit Tally(bool keepComments);

    // One response. A row holding a value outside its question's range is recorded as damaged
    // (each such value with the row's Id) and counts nowhere else.
    void add(const QString& id, std::span<const int> answers, const QString& comment,
             const QString& comment2);

    int responses() const { return responses_; }
    const QList<Damage>& damaged() const { return damaged_; }

    // The figures under the rules. `headcounts` maps department values to staff numbers.
    Report report(const Rules& rules, const QHash<int, int>& headcounts = {}) const;

private:
    struct Dimension {
        const survey::Question* question;
        int column;
        int groups; // highest option value + 1
    };
    struct Topic {
        const survey::Page* page;
        QList<int> items; // indexes into scaleColumns_
    };

    int cellIndex(int dimension, int group, int item) const;
    Distribution groupTopic(int dimension, int group, int topic) const;

    bool keepComments_;
    const survey::Questionnaire& questionnaire_;
    struct Checked {
        int column;
        const survey::Question* question;
        std::uint32_t valid; // bit v set: v is one of the question's values (all lie in 0..31)
    };
    QList<Checked> checked_; // every radio question
    QList<Dimension> dimensions_;
    QList<Topic> topics_;
    QList<int> scaleColumns_; // agreement questions' columns, topic by topic
    QList<const survey::Question*> scaleQuestions_;
    QList<int> serviceColumns_;
    QList<const survey::Question*> serviceQuestions_;
    QList<const survey::Question*> commentQuestions_;

    int responses_ = 0;
    QList<Damage> damaged_;
    QMap<QString, int> workstations_;
    std::vector<std::array<int, 6>> scaleCounts_;    // [item][value 0..5]
    std::vector<std::array<int, 3>> serviceCounts_;  // [service][value 0..2]
    std::vector<int> topicRespondents_;              // [topic]
    std::vector<std::vector<int>> groupRespondents_; // [dimension][group]
    std::vector<std::array<int, 6>> groupCounts_;    // [dimension][group][item]
    std::vector<int> groupTopicRespondents_;         // [dimension][group][topic]
    std::vector<int> groupOffset_;                   // first group slot of each dimension
    QList<QStringList> comments_;
    QList<int> commentCounts_;
};

// The part of an Id before its counter: "M12-" for "M12-345", the whole Id when it holds no "-".
QString workstationOf(const QString& id);

// A comment is empty when it holds only blanks or is the forwarded "Sin Comentarios".
bool isEmptyComment(const QString& comment);

} // namespace sondix::results
