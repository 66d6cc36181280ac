#pragma once
// What moves commitment: how each agreement question outside the engagement topic goes along
// with each respondent's own engagement, as Spearman's rank correlation over the whole site.
//
// A respondent's engagement score is the sum (so, in rank, the mean) of their answers to the
// engagement topic's six questions, 6..30. A five-point answer and such a sum take few values,
// and Spearman's correlation with ties given their average rank depends only on how many
// respondents share each pair of values: so the tally keeps, per publication wave, a table of
// respondents by question, answer and score, and never a row. The correlation is worked out from
// those counts in integers and its hundredths rounded on the exact value.
#include "sondix/survey/questionnaire.h"

#include <QList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace sondix::results {

struct TopicFigures;

// The engagement topic's page, whose questions make each respondent's score.
inline constexpr char16_t kEngagementPage[] = u"p7";
// Correlations are shown for the whole site only, with at least this many respondents.
inline constexpr int kMinDriverRespondents = 30;
// The strongest shown.
inline constexpr int kShownDrivers = 10;

// One question's association with engagement.
struct Driver {
    const survey::Question* question;
    int respondents; // answered it, with an engagement score
    int hundredths;  // Spearman's rho in hundredths, -100..100, rounded half away from zero
    int favourable;  // the question's favourable answers, as its figures show them
    int base;        // its answers
    qsizetype topic; // its topic's place in Report::topics
};

// A topic's association with engagement: that of its most associated question.
struct TopicDriver {
    const survey::Page* page;
    qsizetype topic;    // its place in Report::topics
    Driver strongest;   // its question of the largest |rho|
    int favourable = 0; // the topic's favourable answers, as its figures show them
    int base = 0;       // its answers
    // "Actuar primero": at least a moderate association, among the more associated half of the
    // topics listed and below the median of their favourable shares. Where every topic is alike
    // nothing is marked.
    bool actFirst = false;
};

// How a reader names an association: "fuerte" from 0,50, "moderada" from 0,30, else "débil".
inline constexpr int kStrongAssociation = 50;
inline constexpr int kModerateAssociation = 30;

struct Drivers {
    const survey::Page* engagement = nullptr;
    int respondents = 0;       // with an engagement score, counted in the publication shown
    bool retained = false;     // as last published
    QList<Driver> strongest;   // up to kShownDrivers, by strength (|rho|), strongest first
    QList<TopicDriver> topics; // every topic with a question correlated, strongest first
};

class EngagementTables {
public:
    // `engagementColumns`: the answer columns of the engagement topic; `others`: each other
    // agreement question and its column.
    EngagementTables(std::vector<int> engagementColumns,
                     std::vector<std::pair<const survey::Question*, int>> others);

    // One response (its answer values in column order) first counted in `wave`. A respondent
    // without a full engagement score is left out.
    void add(std::span<const int> answers, int wave);

    // The correlations over the respondents of the waves `counted` accepts: the respondents the
    // publication shown counts for the whole site. `alike[t]` says whether topic t's figures
    // shown come from that same publication; a question of another topic, or whose figures are
    // hidden, or that fewer than kMinDriverRespondents answered, has none. Nothing when fewer
    // than kMinDriverRespondents have a score.
    std::optional<Drivers> drivers(const QList<TopicFigures>& topics, const QList<bool>& alike,
                                   const std::function<bool(int wave)>& counted) const;

    // Bytes held (for the benchmark and its README figure).
    std::size_t bytes() const;

private:
    static constexpr int kScores = 25; // engagement sums 6..30
    std::vector<int> engagementColumns_;
    std::vector<std::pair<const survey::Question*, int>> others_;
    // [wave]: respondents by [question][answer 1..5][score], and by score alone.
    struct Table {
        std::vector<std::int32_t> pairs;
        std::array<std::int32_t, kScores> scores{};
    };
    std::map<int, Table> waves_;
    Table* last_ = nullptr;
    int lastWave_ = -1;
};

// Spearman's rho of two variables given as a table of counts: `counts[x * ys + y]` respondents
// took the x-th value of the first and the y-th of the second (values in ascending order). Ties
// take their average rank. In hundredths, rounded half away from zero; nothing when either
// variable takes one value only.
std::optional<int> spearmanHundredths(std::span<const std::int32_t> counts, int xs, int ys);

} // namespace sondix::results
