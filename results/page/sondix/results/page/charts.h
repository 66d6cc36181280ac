#pragma once
// The report's charts as inline SVG, written into the page.
#include "sondix/results/figures/page_text.h"
#include "sondix/results/figures/report.h"

#include <QString>

namespace sondix::results {

// The band colours, shared by the charts and the legend.
QString unfavourableColour();
QString neutralColour();
QString favourableColour();

// One diverging stacked bar: unfavourable left of the axis, favourable right, neutral split
// across it. Scales to the width of its container.
void divergingBar(PageText& page, const Distribution& d);

// One horizontal bar of the share part / whole (whole > 0), for the services.
void shareBar(PageText& page, int part, int whole);

// A group's respondents as a page writes them: the number, "menos de N" or "reservado".
QString groupCountText(const Group& group, int minGroup);

// Groups down, topics across, the whole site first: each shown cell's favourable share and its
// difference from the site's in points, coloured on the hot-spot scale; hidden cells hatched grey
// with their reason. With an earlier survey, a third line gives each figure's change since then,
// where both surveys show it.
void heatMap(PageText& page, const Report& report, qsizetype breakdown);

} // namespace sondix::results
