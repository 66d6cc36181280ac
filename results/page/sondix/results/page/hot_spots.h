#pragma once
// Hot spots: each heat-map cell is coloured by its difference from the whole site in favourable
// points, on a diverging scale (brown below the site, blue-green above it: ColorBrewer's BrBG,
// which readers with any common colour-vision deficiency tell apart and which prints). The
// number is always written in the cell as well, so neither colour nor paper is needed to read it.
#include "sondix/results/figures/page_text.h"

#include <QList>
#include <QString>

namespace sondix::results {

struct HotSpotBand {
    long long from, to; // the differences in whole points it holds
    QString fill;
    QString ink; // of the text written on it
    QString label;
};

// The bands, from far below the site to far above it.
const QList<HotSpotBand>& hotSpotBands();
// The band of a difference in whole points (pointsChange of the cell and the site).
const HotSpotBand& hotSpotBand(long long points);

// The hatching of hidden cells, so that they never read as a low share: a <defs> pattern of that
// id, for an SVG.
void hatchPattern(PageText& page, const QString& id);

// The heat maps' legend: what the colours say, and what "—", "menos de N" and "reservado" mean;
// with an earlier survey, what the cells' third line says.
void hotSpotLegend(PageText& page, int minGroup, bool earlier);

} // namespace sondix::results
