#pragma once
// Counts a stream of responses once, without keeping the rows: whatever the report needs is
// added up as each response passes (only the comments are kept, and only when asked for).
#include "sondix/results/figures/report.h"
#include "sondix/results/figures/staff_list.h"
#include "sondix/schema.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <cstdint>
#include <span>
#include <vector>

namespace sondix::results {

// A crossed group (plant p and shift s) is one more group of the audit's atoms, in a dimension of
// its own after the classification questions; its value there packs both codes (each 0..31).
inline constexpr int crossedValue(int first, int second) {
    return first * 100 + second;
}

class Tally {
public:
    explicit Tally(bool keepComments);

    // One response (its answer values in column order, schema::kAnswerColumnCount of them),
    // first counted in publication `wave` (0: never yet published). A row holding a value
    // outside its question's range is recorded as damaged (each such value with the row's Id)
    // and counts nowhere else.
    void add(const QString& id, std::span<const int> answers, const QString& comment,
             const QString& comment2, int wave = 0);

    int responses() const { return responses_; }
    int damagedRows() const { return damagedRows_; }
    const QList<Damage>& damaged() const { return damaged_; }

    // The figures under the rules, through the audit, given every earlier publication of the
    // survey, each group with its headcount where the staff list counts it.
    Report report(const Rules& rules, const StaffList& staff = {},
                  const std::vector<Release>& history = {}) const;

    // The page of one group of the site's report (`site`, as report() gave it): the group's
    // participation, topics, questions and services as the site's publication released them for
    // it, and the crossed groups within it (the site's own cells). It publishes nothing new:
    // every figure is a sum over a group that publication shows, so the audit of the site's page
    // covers it. A group the site hides gives a report that shows nothing but why.
    Report area(const std::shared_ptr<const Report>& site, qsizetype breakdown,
                qsizetype group) const;

    // The atoms the audit sees (for tests).
    std::vector<Atom> atoms() const;
    // Populations: everyone, then those who answered each topic.
    int populations() const { return 1 + static_cast<int>(topics_.size()); }
    // Breakdowns: each classification question, then each crossing of two.
    int breakdowns() const { return static_cast<int>(dimensions_.size() + crossings_.size()); }

private:
    struct Dimension {
        const survey::Question* question;
        int column;
        int groups; // highest option value + 1
    };
    // Two classification questions crossed: indexes into dimensions_.
    struct Crossing {
        qsizetype first;
        qsizetype second;
    };
    struct Topic {
        const survey::Page* page;
        QList<int> items; // indexes into scaleColumns_
    };
    // The sums of one atom: [item][value 0..5], then [topic] respondents, then [service][0..2].
    struct AtomSums {
        Atom atom;
        std::vector<long long> sums;
    };
    class Figures;
    TopicFigures topicFigures(Figures& figures, qsizetype topic,
                              const std::optional<GroupKey>& group, const Rules& rules) const;
    // `releases[s]`: the last publication whose figures of service s may be shown.
    QList<ServiceFigures> serviceFigures(Figures& figures, const std::optional<GroupKey>& group,
                                         const Rules& rules,
                                         const std::vector<int>& releases) const;
    int serviceRelease(qsizetype service, const std::vector<Release>& releases, bool published,
                       int minGroup) const;

    // saysNothing(), remembered for the last few thousand texts.
    bool saysNothingOf(const QString& comment);

    std::size_t topicOffset() const;
    std::size_t serviceOffset() const;
    std::size_t sumsSize() const;

    bool keepComments_;
    const survey::Questionnaire& questionnaire_;
    struct Checked {
        int column;
        const survey::Question* question;
        std::uint32_t valid; // bit v set: v is one of the question's values (all lie in 0..31)
    };
    QList<Checked> checked_; // every radio question
    QList<Dimension> dimensions_;
    QList<Crossing> crossings_; // after the dimensions in an atom's groups
    QList<Topic> topics_;
    QList<int> scaleColumns_; // agreement questions' columns, topic by topic
    QList<const survey::Question*> scaleQuestions_;
    QList<int> serviceColumns_;
    QList<const survey::Question*> serviceQuestions_;
    QList<const survey::Question*> commentQuestions_;

    int responses_ = 0;
    int damagedRows_ = 0;
    QList<Damage> damaged_;
    QHash<quint64, int> atomIndex_; // packed atom key -> index into atoms_
    std::vector<AtomSums> atoms_;
    QMap<QString, QMap<int, int>> workstations_;     // [workstation][wave]
    QList<QList<std::pair<QString, int>>> comments_; // [question]: text, wave
    QList<QMap<int, int>> commentCounts_;            // [question][wave]
    QHash<QString, bool> saysNothing_;               // text -> saysNothing(text)
    QString lastWorkstation_;                        // that of the last response added
    EngagementTables engagement_;
};

// The part of an Id before its counter: "M12-" for "M12-345", the whole Id when it holds no "-".
QString workstationOf(const QString& id);

// True for a comment that says nothing: empty, only punctuation, or one of the usual ways of
// saying "no comment" ("Sin Comentarios", "N/A", "ninguno", "nada", "no"...), in any case and
// with or without accents. Such a comment is neither counted nor listed. The one list of them.
bool saysNothing(const QString& comment);

} // namespace sondix::results
