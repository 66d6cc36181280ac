#pragma once
// The change of a figure since the earlier survey, in favourable points: the difference of the
// two favourable shares as an exact fraction, rounded by the report's one rule (format.h). Only
// where both surveys show the figure; nothing in it is a double.
#include "sondix/results/figures/page_text.h"
#include "sondix/results/figures/report.h"

#include <optional>

namespace sondix::results {

// A share as an exact fraction: part of whole, whole > 0.
struct Share {
    long long part = 0;
    long long whole = 1;
    int points() const; // whole percent, as the page writes it
};

// The favourable share of an agreement question, a topic or a heat-map cell; the share rated
// "Adecuado" of a service. Absent where the figure is hidden or nobody is counted in it.
std::optional<Share> favourableShare(const std::optional<Distribution>& figures);
std::optional<Share> adequateShare(const std::optional<ServiceCounts>& figures);

// True when a is the larger share (exactly).
bool greater(const Share& a, const Share& b);

struct Change {
    Share now;
    Share before;
    int points() const; // rounded, signed
    // The exact difference as a fraction of a point, for ordering changes: compare with less().
    bool less(const Change& other) const;
};

std::optional<Change> changeOf(const std::optional<Share>& now, const std::optional<Share>& before);

// The change as the page writes it: "▲ +7", "▼ −3" where it is unlikely to be chance
// (significance.h), the bare points where it may be ("+7", "+1"), "sin cambio" for none.
QString changeText(int points, bool beyondChance = true);
// The span the page shows beside a figure's favourable share: "cambio", the change in points
// and the earlier share, coloured only where the change is beyond chance.
void changeMark(PageText& page, const std::optional<Change>& change, bool beyondChance = true);

// The earlier survey's figure matching one of this report, when the report has an earlier one.
const TopicFigures* earlierTopic(const Report& report, qsizetype topic);
const QuestionFigures* earlierQuestion(const Report& report, qsizetype topic, qsizetype question);
const ServiceFigures* earlierService(const Report& report, qsizetype service);
const Cell* earlierCell(const Report& report, qsizetype breakdown, qsizetype topic,
                        qsizetype group);

} // namespace sondix::results
