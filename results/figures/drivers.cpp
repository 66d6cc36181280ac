#include "sondix/results/figures/drivers.h"

#include "sondix/results/figures/report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace sondix::results {

namespace {

constexpr int kAnswers = 5;     // agreement values 1..5
constexpr int kLowestScore = 6; // six answers of 1

// The average ranks of each value given their counts, doubled and centred on the mean rank so
// that they are integers: 2 * rank - (n + 1), for a value taken by `count` respondents after
// `below` others.
std::vector<long long> centredRanks(const std::vector<long long>& counts, long long n) {
    std::vector<long long> ranks(counts.size());
    long long below = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        ranks[i] = 2 * below + counts[i] - n;
        below += counts[i];
    }
    return ranks;
}

// Sums of rank products reach n^3: 128 bits keep them exact.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

Wide magnitude(Wide v) {
    return v < 0 ? -v : v;
}

} // namespace

std::optional<int> spearmanHundredths(std::span<const std::int32_t> counts, int xs, int ys) {
    if (xs <= 0 || ys <= 0 || counts.size() != static_cast<std::size_t>(xs) * ys)
        throw std::invalid_argument("a table of counts of another size");
    std::vector<long long> xCounts(static_cast<std::size_t>(xs), 0);
    std::vector<long long> yCounts(static_cast<std::size_t>(ys), 0);
    long long n = 0;
    for (int x = 0; x < xs; ++x) {
        for (int y = 0; y < ys; ++y) {
            const long long c = counts[static_cast<std::size_t>(x) * ys + y];
            xCounts[static_cast<std::size_t>(x)] += c;
            yCounts[static_cast<std::size_t>(y)] += c;
            n += c;
        }
    }
    const std::vector<long long> a = centredRanks(xCounts, n);
    const std::vector<long long> b = centredRanks(yCounts, n);
    // Pearson's correlation of the ranks: S / sqrt(A * B), each a sum of integer products.
    Wide s = 0, aa = 0, bb = 0;
    for (int x = 0; x < xs; ++x) {
        for (int y = 0; y < ys; ++y)
            s += Wide{counts[static_cast<std::size_t>(x) * ys + y]} *
                 a[static_cast<std::size_t>(x)] * b[static_cast<std::size_t>(y)];
    }
    for (std::size_t x = 0; x < a.size(); ++x)
        aa += Wide{xCounts[x]} * a[x] * a[x];
    for (std::size_t y = 0; y < b.size(); ++y)
        bb += Wide{yCounts[y]} * b[y] * b[y];
    if (aa == 0 || bb == 0)
        return std::nullopt; // one variable takes a single value: no ranks to correlate
    const int sign = s < 0 ? -1 : 1;
    const Wide scaled = 200 * magnitude(s); // twice the correlation in hundredths, times sqrt(A B)
    constexpr Wide kLimit = Wide{1} << 63;
    if (scaled >= kLimit || aa >= kLimit || bb >= kLimit) {
        // Beyond some 400,000 respondents: the exact comparison would overflow.
        const long double rho =
            static_cast<long double>(s) /
            std::sqrt(static_cast<long double>(aa) * static_cast<long double>(bb));
        return static_cast<int>(std::lround(static_cast<double>(rho * 100)));
    }
    // k hundredths, half away from zero: the number of j >= 1 with j - 1/2 <= 100 |rho|, that is
    // (2j - 1)^2 * A * B <= (200 S)^2, decided on the integer quotient.
    const UWide quotient = static_cast<UWide>(scaled) * static_cast<UWide>(scaled) /
                           (static_cast<UWide>(aa) * static_cast<UWide>(bb));
    int k = 0;
    while (k < 100 && UWide(2 * k + 1) * UWide(2 * k + 1) <= quotient)
        ++k;
    return sign * k;
}

EngagementTables::EngagementTables(std::vector<int> engagementColumns,
                                   std::vector<std::pair<const survey::Question*, int>> others)
    : engagementColumns_(std::move(engagementColumns)), others_(std::move(others)) {
    if ((kScores - 1) != static_cast<int>(engagementColumns_.size()) * (kAnswers - 1))
        throw std::logic_error("the engagement score's range does not fit its topic");
}

void EngagementTables::add(std::span<const int> answers, int wave) {
    int score = 0;
    for (int column : engagementColumns_) {
        const int value = answers[static_cast<std::size_t>(column)];
        if (value < 1 || value > kAnswers)
            return; // no score without every engagement answer
        score += value;
    }
    if (wave != lastWave_ || last_ == nullptr) {
        Table& table = waves_[wave];
        if (table.pairs.empty())
            table.pairs.assign(others_.size() * kAnswers * kScores, 0);
        last_ = &table;
        lastWave_ = wave;
    }
    const int y = score - kLowestScore;
    ++last_->scores[static_cast<std::size_t>(y)];
    std::int32_t* pairs = last_->pairs.data();
    for (std::size_t q = 0; q < others_.size(); ++q) {
        const int value = answers[static_cast<std::size_t>(others_[q].second)];
        if (value >= 1 && value <= kAnswers)
            ++pairs[(q * kAnswers + static_cast<std::size_t>(value - 1)) * kScores +
                    static_cast<std::size_t>(y)];
    }
}

std::size_t EngagementTables::bytes() const {
    std::size_t total = sizeof *this;
    for (const auto& [wave, table] : waves_)
        total += sizeof table + table.pairs.size() * sizeof(std::int32_t);
    return total;
}

std::optional<Drivers>
EngagementTables::drivers(const QList<TopicFigures>& topics, const QList<bool>& alike,
                          const std::function<bool(int wave)>& counted) const {
    // The respondents counted, merged over their waves.
    std::vector<std::int32_t> pairs(others_.size() * kAnswers * kScores, 0);
    long long respondents = 0, present = 0;
    for (const auto& [wave, table] : waves_) {
        long long n = 0;
        for (std::int32_t c : table.scores)
            n += c;
        present += n;
        if (!counted(wave))
            continue;
        respondents += n;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            pairs[i] += table.pairs[i];
    }
    Drivers result;
    for (qsizetype t = 0; t < topics.size(); ++t) {
        if (topics[t].page->name == QStringView(kEngagementPage)) {
            if (!alike.value(t) || !topics[t].figures)
                return std::nullopt; // the engagement topic itself is not shown alike
            result.engagement = topics[t].page;
        }
    }
    if (result.engagement == nullptr || respondents < kMinDriverRespondents)
        return std::nullopt;
    result.respondents = static_cast<int>(respondents);
    result.retained = present != respondents;

    QList<Driver> all;
    for (std::size_t q = 0; q < others_.size(); ++q) {
        const QuestionFigures* shown = nullptr;
        qsizetype topic = -1;
        for (qsizetype t = 0; t < topics.size() && shown == nullptr; ++t) {
            for (const QuestionFigures& figures : topics[t].questions) {
                if (figures.question == others_[q].first && alike.value(t)) {
                    shown = &figures;
                    topic = t;
                }
            }
        }
        if (shown == nullptr || !shown->figures)
            continue;
        const std::span<const std::int32_t> table(pairs.data() + q * kAnswers * kScores,
                                                  static_cast<std::size_t>(kAnswers) * kScores);
        long long answered = 0;
        for (std::int32_t c : table)
            answered += c;
        if (answered < kMinDriverRespondents)
            continue;
        const std::optional<int> rho = spearmanHundredths(table, kAnswers, kScores);
        if (!rho)
            continue;
        all.append({others_[q].first, static_cast<int>(answered), *rho,
                    shown->figures->favourable(), shown->figures->base(), topic});
    }
    if (all.isEmpty())
        return result;

    const auto stronger = [](const Driver& l, const Driver& r) {
        return std::abs(l.hundredths) > std::abs(r.hundredths);
    };
    std::stable_sort(all.begin(), all.end(), stronger);
    result.strongest = all.mid(0, kShownDrivers);

    // Each topic by its most associated question (the first of it in `all`), with the topic's
    // own favourable share where it is shown.
    for (const Driver& driver : all) {
        const TopicFigures& figures = topics[driver.topic];
        const bool listed =
            std::any_of(result.topics.begin(), result.topics.end(),
                        [&](const TopicDriver& t) { return t.topic == driver.topic; });
        if (listed || !figures.figures || figures.figures->base() == 0)
            continue;
        result.topics.append({figures.page, driver.topic, driver, figures.figures->favourable(),
                              figures.figures->base()});
    }
    // The median topic by strength and by favourable share (exact fractions); the mark goes to
    // topics strictly past both, so that equal topics are never told apart.
    if (result.topics.size() >= 2) {
        const auto lessFavourable = [](const TopicDriver& l, const TopicDriver& r) {
            return static_cast<long long>(l.favourable) * r.base <
                   static_cast<long long>(r.favourable) * l.base;
        };
        QList<TopicDriver> byShare = result.topics;
        std::stable_sort(byShare.begin(), byShare.end(), lessFavourable);
        const TopicDriver medianShare = byShare[byShare.size() / 2];
        const int medianStrength =
            std::abs(result.topics[result.topics.size() / 2].strongest.hundredths);
        for (TopicDriver& topic : result.topics)
            topic.actFirst = std::abs(topic.strongest.hundredths) > medianStrength &&
                             std::abs(topic.strongest.hundredths) >= kModerateAssociation &&
                             lessFavourable(topic, medianShare);
    }
    return result;
}

} // namespace sondix::results
