/*
 * Adds up responses in flat count tables and turns those tables into a report. The constructor
 * lays the tables out from the questionnaire, fixing the column of each question and the slot of
 * each group; add() checks a whole row before it touches a counter, then uses the answers
 * themselves as indexes. Thresholds play no part in the counting: report() applies them while it
 * copies the figures out. It changes nothing, so it can be called between rows or again with other
 * rules.
 */
#include "sondix/results/tally.h"

#include "sondix/results/codes.h"
#include "sondix/survey/response.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace sondix::results {

namespace {

// Size of the fixed slot array in add(); the constructor refuses a questionnaire with more
// classification questions.
constexpr std::size_t kMaxDimensions = 8;

// The classification question whose groups a staff list counts.
const QString kDepartment = QStringLiteral("Departamento");

// Summing respondents counts a person once per question answered, so code that totals a topic
// replaces that field afterwards with the number of people.
Distribution& operator+=(Distribution& total, const Distribution& part) {
    total.respondents += part.respondents;
    for (std::size_t v = 0; v < total.counts.size(); ++v)
        total.counts[v] += part.counts[v];
    return total;
}

// Drops the count at index 0, the answers not asked: {4,1,0,2,3,0} becomes {1,0,2,3,0} with 6
// respondents. For a single question, answers and people are the same number.
Distribution fromCounts(const std::array<int, 6>& counts) {
    Distribution d;
    for (int v = 1; v <= 5; ++v)
        d.counts[static_cast<std::size_t>(v - 1)] = counts[static_cast<std::size_t>(v)];
    d.respondents = d.base();
    return d;
}

// An empty base also gives no figures, so "nobody answered" never appears as a row of zeros.
std::optional<Distribution> shownIf(const Distribution& d, bool shown) {
    if (!shown || d.base() == 0)
        return std::nullopt;
    return d;
}

} // namespace

int Distribution::base() const {
    int total = 0;
    for (int c : counts)
        total += c;
    return total;
}
int Distribution::unfavourable() const {
    return counts[0] + counts[1];
}
int Distribution::neutral() const {
    return counts[2];
}
int Distribution::favourable() const {
    return counts[3] + counts[4];
}
double Distribution::share(int count) const {
    const int b = base();
    return b == 0 ? 0.0 : static_cast<double>(count) / b;
}
// Weights each count by its value: {1,0,2,3,0} gives (1 + 6 + 12) / 6, about 3.17.
double Distribution::mean() const {
    const int b = base();
    if (b == 0)
        return 0.0;
    long long sum = 0;
    for (int v = 1; v <= 5; ++v)
        sum += static_cast<long long>(v) * counts[static_cast<std::size_t>(v - 1)];
    return static_cast<double>(sum) / b;
}

QString workstationOf(const QString& id) {
    // The last dash is the one that counts, so "A-1-7" belongs to "A-1-".
    const qsizetype dash = id.lastIndexOf(QLatin1Char('-'));
    return dash < 0 ? id : id.left(dash + 1);
}

bool isEmptyComment(const QString& comment) {
    const QString trimmed = comment.trimmed();
    // An empty comment travels as the forwarded placeholder.
    static const QString placeholder = survey::forwardedComment(QString());
    return trimmed.isEmpty() || trimmed == placeholder;
}

Tally::Tally(bool keepComments)
    : keepComments_(keepComments), questionnaire_(survey::Questionnaire::instance()) {
    const QStringList& keys = questionnaire_.keys();
    // Positions in keys() serve directly as indexes into the answers given to add(), so the two
    // orders must agree.
    auto columnOf = [&](const QString& key) {
        const qsizetype column = keys.indexOf(key);
        if (column < 0 || column >= kAnswerColumns + 2)
            throw std::logic_error("a question without its column");
        return static_cast<int>(column);
    };
    for (const survey::Question* question : questionnaire_.radioQuestions()) {
        // One bit per permitted value: a question with the values 0, 1 and 2 gets binary 111,
        // which is 7.
        std::uint32_t valid = 0;
        for (const Code& code : codesOf(*question)) {
            if (code.value < 0 || code.value > 31)
                throw std::logic_error("an answer value beyond the checked range");
            valid |= std::uint32_t{1} << code.value;
        }
        checked_.append({columnOf(question->key), question, valid});
    }

    // Groups of all dimensions share one run of slots. With highest values 2 and 4 the dimensions
    // take 3 and 5 slots, start at offsets 0 and 3, and groupSlots ends at 8.
    int groupSlots = 0;
    for (const survey::Page& page : questionnaire_.pages()) {
        for (const survey::Question& question : page.questions) {
            switch (question.kind) {
            case survey::QuestionKind::Choice: {
                // Slots are indexed by option value, not by position, so gaps between values leave
                // unused slots.
                int highest = 0;
                for (const survey::Option& option : question.options)
                    highest = std::max(highest, option.value);
                // The pointers kept here refer into the questionnaire and are passed on to the
                // report, so it must outlive both.
                dimensions_.append({&question, columnOf(question.key), highest + 1});
                groupOffset_.push_back(groupSlots);
                groupSlots += highest + 1;
                break;
            }
            case survey::QuestionKind::Scale:
                // A topic opens at a page's first scale question; a page without one makes no
                // topic. Comparing with the last topic is enough because pages are visited one
                // after another.
                if (topics_.isEmpty() || topics_.last().page != &page)
                    topics_.append(Topic{&page, {}});
                topics_.last().items.append(static_cast<int>(scaleColumns_.size()));
                scaleColumns_.append(columnOf(question.key));
                scaleQuestions_.append(&question);
                break;
            case survey::QuestionKind::Service:
                serviceColumns_.append(columnOf(question.key));
                serviceQuestions_.append(&question);
                break;
            case survey::QuestionKind::Comment:
                commentQuestions_.append(&question);
                break;
            }
        }
    }
    if (dimensions_.size() > static_cast<qsizetype>(kMaxDimensions))
        throw std::logic_error("more classification questions than a row's groups can hold");
    scaleCounts_.assign(static_cast<std::size_t>(scaleColumns_.size()), {});
    serviceCounts_.assign(static_cast<std::size_t>(serviceColumns_.size()), {});
    topicRespondents_.assign(static_cast<std::size_t>(topics_.size()), 0);
    groupRespondents_.resize(static_cast<std::size_t>(dimensions_.size()));
    for (qsizetype d = 0; d < dimensions_.size(); ++d)
        groupRespondents_[static_cast<std::size_t>(d)].assign(
            static_cast<std::size_t>(dimensions_[d].groups), 0);
    // Both tables are flat, with the group slot as the outer index. 8 slots and 10 items make 80
    // entries, one per pair.
    groupCounts_.assign(static_cast<std::size_t>(groupSlots * scaleColumns_.size()), {});
    groupTopicRespondents_.assign(static_cast<std::size_t>(groupSlots * topics_.size()), 0);
    comments_.resize(commentQuestions_.size());
    commentCounts_.fill(0, commentQuestions_.size());
}

// With 10 items, group 1 of a dimension at offset 3 is slot 4, and its item 7 lies at 4 * 10 + 7 =
// 47. add() works out the same position from its slot array, so a change of layout must be made in
// both.
int Tally::cellIndex(int dimension, int group, int item) const {
    return (groupOffset_[static_cast<std::size_t>(dimension)] + group) *
               static_cast<int>(scaleColumns_.size()) +
           item;
}

void Tally::add(const QString& id, std::span<const int> answers, const QString& comment,
                const QString& comment2) {
    if (answers.size() != static_cast<std::size_t>(kAnswerColumns))
        throw std::invalid_argument("a response has 113 answer values");
    // The loop goes on after a bad value so that all of the row's bad values are listed. Nothing
    // is counted until it ends, because the steps below index the tables by value without checking
    // again.
    bool damaged = false;
    for (const Checked& checked : checked_) {
        const int value = answers[static_cast<std::size_t>(checked.column)];
        if (value < 0 || value > 31 || !(checked.valid & (std::uint32_t{1} << value))) {
            damaged_.append({id, checked.question->key, value});
            damaged = true;
        }
    }
    if (damaged)
        return;

    ++responses_;
    ++workstations_[workstationOf(id)];

    // This respondent's group slot in each dimension (a QList would allocate for every row).
    std::array<std::size_t, kMaxDimensions> slot{};
    const auto dimensions = static_cast<std::size_t>(dimensions_.size());
    for (std::size_t d = 0; d < dimensions; ++d) {
        const int group =
            answers[static_cast<std::size_t>(dimensions_[static_cast<qsizetype>(d)].column)];
        // Group respondents include people who answered none of a topic's questions; those who did
        // are counted per topic further down.
        ++groupRespondents_[d][static_cast<std::size_t>(group)];
        slot[d] = static_cast<std::size_t>(groupOffset_[d]) + static_cast<std::size_t>(group);
    }
    const auto items = static_cast<std::size_t>(scaleColumns_.size());
    const auto topics = static_cast<std::size_t>(topics_.size());

    // Each answer goes into the overall table and into one group of every dimension, so for any
    // item the groups of a dimension add up to the overall counts.
    for (std::size_t t = 0; t < topics; ++t) {
        bool answered = false;
        for (int item : topics_[static_cast<qsizetype>(t)].items) {
            const auto value =
                static_cast<std::size_t>(answers[static_cast<std::size_t>(scaleColumns_[item])]);
            ++scaleCounts_[static_cast<std::size_t>(item)][value];
            for (std::size_t d = 0; d < dimensions; ++d)
                ++groupCounts_[slot[d] * items + static_cast<std::size_t>(item)][value];
            // One answered question is enough to make the person a respondent of the topic.
            answered = answered || value != kNotAsked;
        }
        // A topic with no answers has still been counted under value 0, which fromCounts leaves
        // out.
        if (!answered)
            continue;
        ++topicRespondents_[t];
        for (std::size_t d = 0; d < dimensions; ++d)
            ++groupTopicRespondents_[slot[d] * topics + t];
    }

    // The answer, already checked, picks the counter within the service's own array.
    for (qsizetype s = 0; s < serviceColumns_.size(); ++s)
        ++serviceCounts_[static_cast<std::size_t>(s)][static_cast<std::size_t>(
            answers[static_cast<std::size_t>(serviceColumns_[s])])];

    const QString* texts[] = {&comment, &comment2};
    for (qsizetype c = 0; c < commentQuestions_.size() && c < 2; ++c) {
        if (isEmptyComment(*texts[c]))
            continue;
        // Counted even when the texts are not kept, so the report can give the number of comments
        // either way.
        ++commentCounts_[c];
        if (keepComments_)
            comments_[c].append(*texts[c]);
    }
}

// Pools the answers to all of the topic's questions from one group.
Distribution Tally::groupTopic(int dimension, int group, int topic) const {
    Distribution d;
    for (int item : topics_[topic].items)
        d += fromCounts(groupCounts_[static_cast<std::size_t>(cellIndex(dimension, group, item))]);
    // Replaces the summed respondents with the people counted in add(): 12 people answering 5
    // questions each give a base of 60 but 12 respondents.
    d.respondents = groupTopicRespondents_[static_cast<std::size_t>(
        (groupOffset_[static_cast<std::size_t>(dimension)] + group) * topics_.size() + topic)];
    return d;
}

Report Tally::report(const Rules& rules, const QHash<int, int>& headcounts) const {
    // Checked before any figure is worked out, since the thresholds below are used as given.
    checkRules(rules);
    Report report;
    report.rules = rules;
    report.responses = responses_;
    report.damaged = damaged_;
    // QMap iterates in key order, so workstations come out sorted by name.
    for (auto it = workstations_.constBegin(); it != workstations_.constEnd(); ++it)
        report.workstations.append({it.key(), it.value()});
    // Comments have a threshold of their own, minComments; this condition ties them to the minimum
    // group as well.
    const bool anyShown = responses_ >= rules.minGroup;

    for (qsizetype t = 0; t < topics_.size(); ++t) {
        TopicFigures topic{topics_[t].page, topicRespondents_[static_cast<std::size_t>(t)], {}, {}};
        Distribution total;
        for (int item : topics_[t].items) {
            const Distribution d = fromCounts(scaleCounts_[static_cast<std::size_t>(item)]);
            // The topic's total takes in every question, including those whose own figures are
            // withheld.
            total += d;
            topic.questions.append({scaleQuestions_[item], d.respondents,
                                    shownIf(d, anyShown && d.respondents >= rules.minGroup)});
        }
        // The threshold has to be compared with people. The sum of the questions' respondents
        // could pass it with far fewer people than minGroup.
        total.respondents = topic.respondents;
        topic.figures = shownIf(total, anyShown && total.respondents >= rules.minGroup);
        report.topics.append(topic);
    }

    for (qsizetype s = 0; s < serviceQuestions_.size(); ++s) {
        const auto& counts = serviceCounts_[static_cast<std::size_t>(s)];
        ServiceFigures service{serviceQuestions_[s], counts[kAdequate], counts[kInadequate],
                               counts[kNotApplicable], false};
        // Only those who rated the service count: 4 adequate, 3 inadequate and 20 not applicable
        // make 7, not 27.
        service.shown = anyShown && service.base() >= rules.minGroup;
        report.services.append(service);
    }

    for (qsizetype d = 0; d < dimensions_.size(); ++d) {
        const Dimension& dimension = dimensions_[d];
        Breakdown breakdown{dimension.question, {}, {}};
        // Groups follow the order of codesOf, and each row of cells is built from this list, so
        // cells[topic][g] belongs to groups[g].
        for (const Code& code : codesOf(*dimension.question)) {
            const int respondents = groupRespondents_[static_cast<std::size_t>(d)]
                                                     [static_cast<std::size_t>(code.value)];
            // Stays empty for other questions and for a department absent from the staff list,
            // which keeps "not given" apart from a headcount of 0.
            std::optional<int> headcount;
            if (dimension.question->key == kDepartment && headcounts.contains(code.value))
                headcount = headcounts.value(code.value);
            breakdown.groups.append({code.value, code.label, respondents, headcount});
        }
        for (qsizetype t = 0; t < topics_.size(); ++t) {
            QList<Distribution> row;
            QList<int> respondents;
            for (const Group& group : breakdown.groups) {
                row.append(groupTopic(static_cast<int>(d), group.value, static_cast<int>(t)));
                respondents.append(row.last().respondents);
            }
            // suppress() receives the counts of the whole row together, and its results are read
            // back by position, so row, respondents and hidden must keep the same order.
            const QList<Suppression> hidden = suppress(respondents, rules.minGroup);
            QList<Cell> cells;
            // The cell keeps its suppression beside the figures: a shown cell without figures is
            // one where nobody answered.
            for (qsizetype g = 0; g < row.size(); ++g)
                cells.append({respondents[g], hidden[g],
                              shownIf(row[g], anyShown && hidden[g] == Suppression::Shown)});
            breakdown.cells.append(cells);
        }
        report.breakdowns.append(breakdown);
    }

    for (qsizetype c = 0; c < commentQuestions_.size(); ++c) {
        CommentList list{commentQuestions_[c], commentCounts_[c], {}};
        if (keepComments_ && anyShown && commentCounts_[c] >= rules.minComments) {
            // Alphabetical in Spanish, so that the list says nothing about who wrote what
            // when; equal texts under the collation fall back to their code points.
            QCollator collator{QLocale(QLocale::Spanish, QLocale::Spain)};
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            // Each text is turned into a sort key once, rather than collated again at every
            // comparison. The index leads back to the text, so comments_ itself is not reordered.
            std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
            keys.reserve(static_cast<std::size_t>(comments_[c].size()));
            for (qsizetype i = 0; i < comments_[c].size(); ++i)
                keys.emplace_back(collator.sortKey(comments_[c][i]), i);
            std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
                const int order = a.first.compare(b.first);
                // Case is ignored by the collator, so texts differing only in case can compare
                // equal; the direct comparison then settles their order whatever the order of
                // arrival.
                return order != 0 ? order < 0 : comments_[c][a.second] < comments_[c][b.second];
            });
            QStringList sorted;
            sorted.reserve(comments_[c].size());
            for (const auto& key : keys)
                sorted.append(comments_[c][key.second]);
            list.comments = sorted;
        }
        // The entry is added even when the texts are withheld, with its count and an empty
        // optional.
        report.comments.append(list);
    }
    return report;
}

} // namespace sondix::results
