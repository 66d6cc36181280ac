/*
 * Draws the report's graphics as inline SVG written straight into a PageText, with literal SVG
 * going through markup() and computed values through text(). Two stacked bars turn counts into
 * widths on a fixed viewBox: one diverges around a centre axis, the other fills from the left. The
 * heat map first picks the rows to show, then derives one set of pixel sizes from them, and both
 * of its pictures are laid out from those sizes. Each cell passes through heatCell, which settles
 * colour, text and state together, so that a suppressed cell shows a pattern and a wording in
 * place of a figure.
 */
#include "sondix/results/charts.h"

#include "sondix/results/format.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace sondix::results {

namespace {

// Coordinates with at most two decimals and a dot, as SVG wants them.
QString num(double value) {
    // Rounds to hundredths first, then prints exactly two decimals: 33.333 becomes "33.33" and 50
    // becomes "50.00". QString::number ignores the user's locale, so the separator stays a dot
    // even where a comma is usual.
    return QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
}

// A rectangle in viewBox units. In both bars one unit of width is one percentage point.
struct Box {
    double x, y, w, h;
};

// The band name goes into data-band and the title into a <title> child, which browsers show as a
// tooltip. An empty title still writes the element.
void rect(PageText& page, Box box, const QString& fill, const QString& band, const QString& title) {
    page.markup(u"<rect x=\"")
        .text(num(box.x))
        .markup(u"\" y=\"")
        .text(num(box.y))
        .markup(u"\" width=\"")
        .text(num(box.w))
        .markup(u"\" height=\"")
        .text(num(box.h))
        .markup(u"\" fill=\"")
        .text(fill)
        .markup(u"\" data-band=\"")
        .text(band)
        .markup(u"\"><title>")
        .text(title)
        .markup(u"</title></rect>");
}

// The heat map's shade of a favourable share: from a pale to a deep blue-green.
QString shade(double share) {
    // Each channel runs linearly from its pale to its deep end. A share of 0 gives #f1f7f4, 0.5
    // gives #7eaaa9 and 1 gives #0b5d5e; the clamp keeps shares outside 0 to 1 from leaving the
    // two-digit range.
    const double t = std::clamp(share, 0.0, 1.0);
    QString colour = QStringLiteral("#");
    for (const auto& [from, to] : {std::pair{0xf1, 0x0b}, {0xf7, 0x5d}, {0xf4, 0x5e}}) {
        const auto channel = static_cast<int>(std::lround(from + (to - from) * t));
        // The padding matters for channels below 16: the deep red 0x0b would otherwise print as
        // "b" and leave a colour of five digits.
        colour += QString::number(channel, 16).rightJustified(2, QLatin1Char('0'));
    }
    return colour;
}

} // namespace

QString unfavourableColour() {
    return QStringLiteral("#d95f02");
}
QString neutralColour() {
    return QStringLiteral("#b8b8b8");
}
// Also the fill of shareBar's first part, so changing it recolours both kinds of bar.
QString favourableColour() {
    return QStringLiteral("#1b9e77");
}

void divergingBar(PageText& page, const Distribution& d) {
    // 200 units wide, the axis at 100: each side holds up to 100 %.
    const double unfavourable = d.share(d.unfavourable()) * 100.0;
    // The neutral part straddles the axis, half on each side, and the other two start at its
    // edges. With 30 % unfavourable, 20 % neutral and 50 % favourable, neutral covers 90 to 110,
    // unfavourable 60 to 90 and favourable 110 to 160.
    const double neutral = d.share(d.neutral()) * 100.0;
    const double favourable = d.share(d.favourable()) * 100.0;
    const double neutralLeft = 100.0 - neutral / 2.0;
    const QString unfavourableShare = percentText(d.unfavourable(), d.base());
    const QString neutralShare = percentText(d.neutral(), d.base());
    const QString favourableShare = percentText(d.favourable(), d.base());
    page.markup(u"<svg class=\"bar\" viewBox=\"0 0 200 12\" preserveAspectRatio=\"none\" "
                u"role=\"img\" aria-label=\"desfavorable ")
        .text(unfavourableShare)
        .markup(u", neutral ")
        .text(neutralShare)
        .markup(u", favorable ")
        .text(favourableShare)
        .markup(u"\">");
    rect(page, {neutralLeft - unfavourable, 0, unfavourable, 12}, unfavourableColour(),
         QStringLiteral("desfavorable"), QStringLiteral("Desfavorable ") + unfavourableShare);
    rect(page, {neutralLeft, 0, neutral, 12}, neutralColour(), QStringLiteral("neutral"),
         QStringLiteral("Neutral ") + neutralShare);
    rect(page, {100.0 + neutral / 2.0, 0, favourable, 12}, favourableColour(),
         QStringLiteral("favorable"), QStringLiteral("Favorable ") + favourableShare);
    // The axis comes last because SVG paints in document order and the neutral part would cover
    // it. The bar stretches to its box without keeping proportions, so the non-scaling stroke
    // keeps the line's thickness even.
    page.markup(u"<line x1=\"100\" y1=\"0\" x2=\"100\" y2=\"12\" stroke=\"#222\" "
                u"stroke-width=\"0.6\" vector-effect=\"non-scaling-stroke\"/></svg>");
}

void shareBar(PageText& page, int part, int whole) {
    // The cast keeps the division from truncating to 0. 3 of 4 gives 75 units and leaves 25 for
    // the rest; the clamp stops a part larger than the whole from giving the rest a negative
    // width. Only the width is clamped, the text is made from the counts as given.
    const double width = std::clamp(static_cast<double>(part) / whole, 0.0, 1.0) * 100.0;
    const QString share = percentText(part, whole);
    page.markup(u"<svg class=\"bar\" viewBox=\"0 0 100 12\" preserveAspectRatio=\"none\" "
                u"role=\"img\" aria-label=\"")
        .text(share)
        .markup(u"\">");
    rect(page, {0, 0, width, 12}, favourableColour(), QStringLiteral("adecuado"), share);
    rect(page, {width, 0, 100.0 - width, 12}, QStringLiteral("#e6e6e6"), QStringLiteral("resto"),
         {});
    page.markup(u"</svg>");
}

namespace {

struct HeatCell {
    QString fill = QStringLiteral("#ffffff");
    QString text;
    QString textColour = QStringLiteral("#222222");
    QString state;
};

// Figures are looked at first, so the suppression reason counts only for a cell without them. A
// cell with neither figures nor a reason to hide them is empty and gets a dash on white. The
// pattern must be the id that heatMap defines for this same map, or the hatching refers to
// nothing.
HeatCell heatCell(const Cell& cell, const QString& pattern, int minGroup) {
    HeatCell shown;
    if (cell.figures) {
        const double share = cell.figures->share(cell.figures->favourable());
        shown.fill = shade(share);
        shown.text = percentText(cell.figures->favourable(), cell.figures->base());
        shown.state = QStringLiteral("shown");
        if (share > 0.55)
            shown.textColour = QStringLiteral("#ffffff");
    } else if (cell.suppression == Suppression::Small) {
        shown.fill = QStringLiteral("url(#") + pattern + QStringLiteral(")");
        shown.text = fewerThanText(minGroup);
        shown.state = QStringLiteral("small");
    } else if (cell.suppression == Suppression::Complement) {
        shown.fill = QStringLiteral("url(#") + pattern + QStringLiteral(")");
        shown.text = reservedText();
        shown.state = QStringLiteral("complement");
    } else {
        shown.text = QStringLiteral("—");
        shown.state = QStringLiteral("empty");
    }
    return shown;
}

} // namespace

// Gives the exact count only when the group carries one. Otherwise the text tells why it is
// withheld, and every reason other than Small reads as reserved.
QString groupCountText(const Group& group, int minGroup) {
    if (group.respondents)
        return countText(*group.respondents);
    return group.suppression == Suppression::Small ? fewerThanText(minGroup) : reservedText();
}

void heatMap(PageText& page, const Breakdown& breakdown, const QStringList& topics, int minGroup) {
    constexpr int cellWidth = 66;
    constexpr int cellHeight = 28;
    constexpr int headerHeight = 150;
    // Groups nobody belongs to are left out: they have nothing to show or hide.
    QList<qsizetype> rows;
    // Holds indexes into breakdown.groups, not copies. Below, r is the position on screen and
    // rows[r] the group; cells must be looked up with rows[r], or leaving out an empty group would
    // shift the later figures onto the wrong names.
    for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
        if (breakdown.groups[g].anyone())
            rows.append(g);
    }
    // Room for the longest group label (up to 8.5 px a character at 12 px, in capitals) and, on
    // the right, for the last slanted topic title.
    qsizetype longest = 0;
    for (qsizetype g : rows)
        longest = std::max(longest, breakdown.groups[g].caption.size() + 8);
    // The 8 added above leaves room for the count in brackets. Multiplying by 17 before halving
    // keeps the half pixel: a caption of 12 characters counts as 20, giving 170 + 12 = 182. With
    // three topics the whole width is 182 + 198 + 130 = 510.
    const int labelWidth = static_cast<int>(longest) * 17 / 2 + 12;
    const int width = labelWidth + cellWidth * static_cast<int>(topics.size()) + 130;
    const int height = headerHeight + cellHeight * static_cast<int>(rows.size()) + 4;
    // Two pictures side by side in one coordinate system: the group names, kept in view while the
    // grid scrolls in its box on a narrow screen, and the grid (its viewBox starts where the
    // names end). Each takes its share of the width, so printed, both shrink alike.
    const auto share = [&](int part) { return QString::number(100.0 * part / width, 'f', 3); };
    page.markup(u"<div class=\"heat-map\" style=\"--width:")
        .text(width)
        .markup(u"px\"><svg class=\"heat-names\" width=\"")
        .text(labelWidth)
        .markup(u"\" height=\"")
        .text(height)
        .markup(u"\" viewBox=\"0 0 ")
        .text(labelWidth)
        .markup(u" ")
        .text(height)
        .markup(u"\" style=\"--share:")
        .text(share(labelWidth))
        .markup(u"%\" font-size=\"12\">");
    // The rows use the same y formula as the grid further down, so the two must change together to
    // keep names level with their cells. The extra 4 lowers the text baseline to centre it by eye:
    // the first row's is at 150 + 14 + 4 = 168.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Group& group = breakdown.groups[rows[r]];
        const int y = headerHeight + cellHeight * static_cast<int>(r);
        page.markup(u"<text x=\"")
            .text(labelWidth - 8)
            .markup(u"\" y=\"")
            .text(y + cellHeight / 2 + 4)
            .markup(u"\" text-anchor=\"end\" class=\"group\">")
            .text(group.caption)
            .markup(u" (")
            .text(groupCountText(group, minGroup))
            .markup(u")</text>");
    }
    page.markup(u"</svg><svg class=\"heat\" width=\"")
        .text(width - labelWidth)
        .markup(u"\" height=\"")
        .text(height)
        .markup(u"\" viewBox=\"")
        .text(labelWidth)
        .markup(u" 0 ")
        .text(width - labelWidth)
        .markup(u" ")
        .text(height)
        .markup(u"\" style=\"--share:")
        .text(share(width - labelWidth))
        .markup(u"%\" role=\"img\" font-size=\"12\">");
    // Hidden cells are hatched grey, so that they never read as a low share.
    const QString pattern = QStringLiteral("oculto-") + breakdown.key();
    // Ids are shared by the whole HTML document, so the breakdown's key is part of this one; two
    // maps with different keys on a page then keep separate patterns.
    page.markup(u"<defs><pattern id=\"")
        .text(pattern)
        .markup(u"\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
                u"patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" "
                u"fill=\"#e4e4e4\"/><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#cfcfcf\" "
                u"stroke-width=\"3\"/></pattern></defs>");
    // Moving to the column's centre before rotating makes each title turn about its own start, so
    // it rises to the right from just above its column.
    for (qsizetype t = 0; t < topics.size(); ++t) {
        const int x = labelWidth + cellWidth * static_cast<int>(t) + cellWidth / 2;
        page.markup(u"<text transform=\"translate(")
            .text(x)
            .markup(u" ")
            .text(headerHeight - 8)
            .markup(u") rotate(-40)\" class=\"topic\">")
            .text(topics[t])
            .markup(u"</text>");
    }
    // A topic beyond the end of breakdown.cells keeps its heading but gets no cells, which keeps
    // the lookup in range.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const int y = headerHeight + cellHeight * static_cast<int>(r);
        for (qsizetype t = 0; t < topics.size() && t < breakdown.cells.size(); ++t) {
            const HeatCell cell = heatCell(breakdown.cells[t][rows[r]], pattern, minGroup);
            const int x = labelWidth + cellWidth * static_cast<int>(t);
            page.markup(u"<g class=\"cell\" data-state=\"")
                .text(cell.state)
                .markup(u"\"><rect x=\"")
                .text(x)
                .markup(u"\" y=\"")
                .text(y)
                .markup(u"\" width=\"")
                .text(cellWidth)
                .markup(u"\" height=\"")
                .text(cellHeight)
                .markup(u"\" fill=\"")
                .text(cell.fill)
                .markup(u"\" stroke=\"#ffffff\"/><text x=\"")
                .text(x + cellWidth / 2)
                .markup(u"\" y=\"")
                .text(y + cellHeight / 2 + 4)
                .markup(u"\" text-anchor=\"middle\" fill=\"")
                .text(cell.textColour)
                .markup(u"\" font-size=\"")
                .text(breakdown.cells[t][rows[r]].figures ? 12 : 10)
                .markup(u"\">")
                .text(cell.text)
                .markup(u"</text></g>");
        }
    }
    page.markup(u"</svg></div>");
}

} // namespace sondix::results
