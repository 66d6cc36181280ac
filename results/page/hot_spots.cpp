/*
 * Holds the colour scale of the group comparison and writes the legend that explains it. One table
 * of bands pairs a range of differences in points with a fill, an ink and a label; hotSpotBand
 * looks a difference up in it and hotSpotLegend draws a swatch for each entry, so the lookup and
 * the legend cannot drift apart. The legend also explains blank and hidden cells, and defines the
 * hatching that its own swatches refer to.
 */
#include "sondix/results/page/hot_spots.h"

#include "sondix/results/figures/format.h"

#include <limits>

namespace sondix::results {

namespace {

// The open ends of the two outer bands, so that no difference, however large, falls outside the
// table.
constexpr long long kLowest = std::numeric_limits<long long>::min();
constexpr long long kHighest = std::numeric_limits<long long>::max();

const QString kDarkInk = QStringLiteral("#1d1d1f");
const QString kLightInk = QStringLiteral("#ffffff");

// A square of the legend: a fill, or the hatching of hidden cells.
void swatch(PageText& page, const QString& fill) {
    page.markup(u"<svg class=\"swatch\" width=\"18\" height=\"14\" aria-hidden=\"true\">"
                u"<rect x=\"0.5\" y=\"0.5\" width=\"17\" height=\"13\" stroke=\"#9a9a9a\" "
                u"fill=\"")
        .text(fill)
        .markup(u"\"/></svg>");
}

} // namespace

const QList<HotSpotBand>& hotSpotBands() {
    // Built on the first call and kept for the life of the program, so references handed out by
    // hotSpotBand stay valid. Both ends of a band are inclusive and each band starts one point
    // after the last one stops (−5 then −4, 1 then 2). Keep that when changing a limit, and change
    // its label too.
    static const QList<HotSpotBand> bands = {
        {kLowest, -10, QStringLiteral("#8c510a"), kLightInk,
         QStringLiteral("10 puntos o más por debajo")},
        {-9, -5, QStringLiteral("#d8b365"), kDarkInk, QStringLiteral("de 5 a 9 por debajo")},
        {-4, -2, QStringLiteral("#f6e8c3"), kDarkInk, QStringLiteral("de 2 a 4 por debajo")},
        {-1, 1, QStringLiteral("#f5f5f5"), kDarkInk, QStringLiteral("igual (±1)")},
        {2, 4, QStringLiteral("#c7eae5"), kDarkInk, QStringLiteral("de 2 a 4 por encima")},
        {5, 9, QStringLiteral("#5ab4ac"), kDarkInk, QStringLiteral("de 5 a 9 por encima")},
        {10, kHighest, QStringLiteral("#01665e"), kLightInk,
         QStringLiteral("10 puntos o más por encima")},
    };
    return bands;
}

const HotSpotBand& hotSpotBand(long long points) {
    for (const HotSpotBand& band : hotSpotBands()) {
        // For example −7 fails the first band (−7 is above −10) and matches the second, from −9 to
        // −5; 1 still counts as equal and 2 is the first value above.
        if (points >= band.from && points <= band.to)
            return band;
    }
    return hotSpotBands().front(); // unreachable: the bands cover every value
}

// The pattern is used through its id, as url(#id), so each call on one page needs an id of its
// own.
void hatchPattern(PageText& page, const QString& id) {
    page.markup(u"<defs><pattern id=\"")
        .text(id)
        .markup(u"\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
                u"patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" "
                u"fill=\"#e4e4e4\"/><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#cfcfcf\" "
                u"stroke-width=\"3\"/></pattern></defs>");
}

void hotSpotLegend(PageText& page, int minGroup, bool earlier) {
    page.markup(u"<div class=\"legend hot\" id=\"leyenda-grupos\"><p>La primera fila de cada "
                u"tabla es el total. Cada celda da el porcentaje favorable del grupo y, debajo, "
                u"«total», su diferencia con el total en puntos. Solo se colorea la celda cuya "
                u"diferencia con el resto es poco probable por azar (prueba de dos proporciones "
                u"al 95 %); las demás quedan en blanco.</p>");
    // The third line is explained only when there is an earlier survey to compare with.
    if (earlier)
        page.markup(u"<p>La tercera línea, «ant.», es su cambio desde la encuesta anterior en "
                    u"puntos, donde ambas encuestas muestran la cifra: con ▲ o ▼ solo cuando es "
                    u"poco probable por azar.</p>");
    page.markup(u"<p>");
    for (const HotSpotBand& band : hotSpotBands()) {
        page.markup(u"<span class=\"band\">");
        swatch(page, band.fill);
        page.text(band.label).markup(u"</span>");
    }
    page.markup(u"</p><p><span>");
    swatch(page, QStringLiteral("#ffffff"));
    page.markup(u"«—»: nadie del grupo respondió ese tema.</span><span>");
    // This refers to the pattern written at the end of the legend. The order does not matter,
    // since the browser finds it by id in the whole document, but the two names must match.
    swatch(page, QStringLiteral("url(#oculto-leyenda)"));
    page.markup(u"«")
        .text(fewerThanText(minGroup))
        .markup(u"»: el grupo tiene menos de ")
        .text(minGroup)
        .markup(u" personas.</span><span>");
    swatch(page, QStringLiteral("url(#oculto-leyenda)"));
    page.markup(u"«")
        .text(reservedText())
        .markup(u"»: se oculta para que ningún grupo pequeño pueda deducirse combinando "
                u"cifras.</span></p>");
    // A pattern has to live inside an svg element. This one has no size and is positioned
    // absolutely, so it holds the definition without taking room in the layout.
    page.markup(u"<svg width=\"0\" height=\"0\" aria-hidden=\"true\" style=\"position:absolute\">");
    hatchPattern(page, QStringLiteral("oculto-leyenda"));
    page.markup(u"</svg></div>");
}

} // namespace sondix::results
