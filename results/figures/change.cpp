/*
 * Turns counts into shares, pairs of shares into changes, and changes into page text. An absent
 * figure travels as an empty optional through favourableShare() or adequateShare() and changeOf()
 * to changeMark(), which then writes nothing. Shares and changes are compared by cross products
 * and rounded only for display. The lookups at the end match figures by position, so both surveys
 * must list them in the same order.
 */
#include "sondix/results/figures/change.h"

#include "sondix/results/figures/format.h"

namespace sondix::results {

namespace {
// Products of two differences of products of counts: beyond 64 bits for a large survey.
__extension__ using Wide = __int128;
} // namespace

int Share::points() const {
    return static_cast<int>(percentOf(part, whole));
}

std::optional<Share> favourableShare(const std::optional<Distribution>& figures) {
    // A zero base counts as absent here, because points() on such a share would throw in
    // percentOf().
    if (!figures || figures->base() == 0)
        return std::nullopt;
    return Share{figures->favourable(), figures->base()};
}

std::optional<Share> adequateShare(const std::optional<ServiceCounts>& figures) {
    if (!figures || figures->base() == 0)
        return std::nullopt;
    return Share{figures->adequate, figures->base()};
}

// Cross-multiplying keeps the order only while both wholes are positive. 1/3 exceeds 33/100 since
// 100 > 99, though both show as 33 percent.
bool greater(const Share& a, const Share& b) {
    return static_cast<Wide>(a.part) * b.whole > static_cast<Wide>(b.part) * a.whole;
}

int Change::points() const {
    // Rounds once, on the exact difference: from 1/6 to 1/3 gives 300/18, so 17 points, where
    // subtracting the rounded 33 and 17 would give 16.
    return static_cast<int>(pointsChange(now.part, now.whole, before.part, before.whole));
}

bool Change::less(const Change& other) const {
    const auto difference = [](const Change& c) {
        // The signed difference over a common denominator, which positive wholes keep positive;
        // the comparison a * d < c * b depends on that.
        return std::pair<Wide, Wide>(static_cast<Wide>(c.now.part) * c.before.whole -
                                         static_cast<Wide>(c.before.part) * c.now.whole,
                                     static_cast<Wide>(c.now.whole) * c.before.whole);
    };
    const auto [a, b] = difference(*this);
    const auto [c, d] = difference(other);
    return a * d < c * b;
}

std::optional<Change> changeOf(const std::optional<Share>& now,
                               const std::optional<Share>& before) {
    if (!now || !before)
        return std::nullopt;
    return Change{*now, *before};
}

QString changeText(int points, bool beyondChance) {
    if (points == 0)
        return QStringLiteral("sin cambio");
    QString number = pointsText(points);
    // A single point never gets an arrow, even beyond chance.
    if (!beyondChance || (points >= -1 && points <= 1))
        return number;
    return (points > 0 ? QStringLiteral("\u25b2\u00a0") : QStringLiteral("\u25bc\u00a0")) + number;
}

void changeMark(PageText& page, const std::optional<Change>& change, bool beyondChance) {
    if (!change)
        return;
    const int points = change->points();
    // The class follows the same one-point threshold as the arrows: +1 stays "igual".
    if (points > 1 && beyondChance)
        page.markup(u" <span class=\"cambio sube\">");
    else if (points < -1 && beyondChance)
        page.markup(u" <span class=\"cambio baja\">");
    else
        page.markup(u" <span class=\"cambio igual\">");
    page.markup(u"cambio ");
    page.text(changeText(points))
        .markup(u"</span> <span class=\"antes\">(antes ")
        .text(percentText(change->before.points()))
        .markup(u")</span>");
}

const TopicFigures* earlierTopic(const Report& report, qsizetype topic) {
    if (!report.earlier || topic >= report.earlier->topics.size())
        return nullptr;
    return &report.earlier->topics[topic];
}

const QuestionFigures* earlierQuestion(const Report& report, qsizetype topic, qsizetype question) {
    const TopicFigures* t = earlierTopic(report, topic);
    if (!t || question >= t->questions.size())
        return nullptr;
    return &t->questions[question];
}

const ServiceFigures* earlierService(const Report& report, qsizetype service) {
    if (!report.earlier || service >= report.earlier->services.size())
        return nullptr;
    return &report.earlier->services[service];
}

const Cell* earlierCell(const Report& report, qsizetype breakdown, qsizetype topic,
                        qsizetype group) {
    if (!report.earlier || breakdown >= report.earlier->breakdowns.size())
        return nullptr;
    const Breakdown& b = report.earlier->breakdowns[breakdown];
    // The topic bound is tested first, since the group bound already indexes cells[topic].
    if (topic >= b.cells.size() || group >= b.cells[topic].size())
        return nullptr;
    return &b.cells[topic][group];
}

} // namespace sondix::results
