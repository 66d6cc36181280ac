#pragma once
// The report's charts as inline SVG text.
#include "sondix/results/report.h"

#include <QString>

namespace sondix::results {

// The band colours, shared by the charts and the legend.
QString unfavourableColour();
QString neutralColour();
QString favourableColour();

// One diverging stacked bar: unfavourable left of the axis, favourable right, neutral split
// across it. Scales to the width of its container.
QString divergingBar(const Distribution& d);

// One horizontal bar of a share (0..1), for the services.
QString shareBar(double share);

// Groups down, topics across: the favourable share of each shown cell, shaded; hidden cells
// grey with their reason. `topics` names the columns.
QString heatMap(const Breakdown& breakdown, const QStringList& topics, int minGroup);

} // namespace sondix::results
