#pragma once
// The report's first section, one screen and one printed page: how many answered (and, with a
// staff list, what share), the engagement index, the strongest and weakest questions and, with
// an earlier survey, the largest rises and falls. Only figures the report shows elsewhere.
#include "sondix/results/figures/page_text.h"
#include "sondix/results/figures/report.h"

namespace sondix::results {

// The engagement topic's (kEngagementPage, drivers.h) place in Report::topics; -1 when the
// report has none.
qsizetype engagementTopic(const Report& report);

void summary(PageText& page, const Report& report);

} // namespace sondix::results
