/*
 * Draws a report's figures as inline SVG: a three-part bar around a central axis, a plain share
 * bar, and a heat map of groups by topic. The bars turn counts into widths and pass rectangles to
 * one shared writer. The heat map works in two stages: figures are first reduced to cells holding
 * colours and finished text, then a row writer places those cells without looking at the figures
 * again. Labels and vertical positions share one numbering in which row 0 is the site, so the
 * groups' rows are shifted by one throughout.
 */
#include "sondix/results/page/charts.h"

#include "sondix/results/figures/captions.h"
#include "sondix/results/figures/change.h"
#include "sondix/results/figures/format.h"
#include "sondix/results/figures/significance.h"
#include "sondix/results/page/hot_spots.h"
#include "sondix/results/page/html_sections.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace sondix::results {

namespace {

// Coordinates with at most two decimals and a dot, as SVG wants them.
QString num(double value) {
    // QString::number does not follow the user's locale, so the separator stays a dot on a Spanish
    // system too; 33.3333 becomes "33.33".
    return QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
}

// Position of the top left corner and size, in the units of the enclosing viewBox rather than in
// pixels.
struct Box {
    double x, y, w, h;
};

// The title element inside the rectangle is what browsers show as its tooltip, and data-band names
// the part independently of its colour. An empty title still writes the element.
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

} // namespace

// The three band colours are defined once here, outside the unnamed namespace, so that code beyond
// this file can match the bars.
QString unfavourableColour() {
    return QStringLiteral("#d95f02");
}
QString neutralColour() {
    return QStringLiteral("#b8b8b8");
}
QString favourableColour() {
    return QStringLiteral("#1b9e77");
}

// The neutral part straddles the axis, half on each side, and the other two are attached to its
// ends. A bar leaning left or right therefore shows which opinion outweighs the other.
void divergingBar(PageText& page, const Distribution& d) {
    // 200 units wide, the axis at 100: each side holds up to 100 %.
    const double unfavourable = d.share(d.unfavourable()) * 100.0;
    const double neutral = d.share(d.neutral()) * 100.0;
    const double favourable = d.share(d.favourable()) * 100.0;
    // With 20 % unfavourable, 40 % neutral and 40 % favourable, the neutral part starts at 80 and
    // ends at 120, the unfavourable one runs from 60 to 80 and the favourable one from 120 to 160.
    // With no neutral answers both sides meet at 100.
    const double neutralLeft = 100.0 - neutral / 2.0;
    const QString unfavourableShare = percentText(d.unfavourable(), d.base());
    const QString neutralShare = percentText(d.neutral(), d.base());
    const QString favourableShare = percentText(d.favourable(), d.base());
    // The aspect ratio is released so that the bar can stretch to whatever box it is given. The
    // label carries all three percentages for readers who cannot see the drawing.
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
    // Drawn last so that the axis lies over the neutral part, which would otherwise cover it. The
    // non-scaling stroke keeps the line's thickness when the bar is stretched.
    page.markup(u"<line x1=\"100\" y1=\"0\" x2=\"100\" y2=\"12\" stroke=\"#222\" "
                u"stroke-width=\"0.6\" vector-effect=\"non-scaling-stroke\"/></svg>");
}

void shareBar(PageText& page, int part, int whole) {
    // The cast comes before the division, as whole numbers would turn 3 of 4 into 0 instead of 75.
    // The clamp keeps a part larger than its whole inside the bar, and so keeps the remainder's
    // width from going negative.
    const double width = std::clamp(static_cast<double>(part) / whole, 0.0, 1.0) * 100.0;
    const QString share = percentText(part, whole);
    page.markup(u"<svg class=\"bar\" viewBox=\"0 0 100 12\" preserveAspectRatio=\"none\" "
                u"role=\"img\" aria-label=\"")
        .text(share)
        .markup(u"\">");
    rect(page, {0, 0, width, 12}, favourableColour(), QStringLiteral("adecuado"), share);
    // The remainder starts where the share ends and fills up to 100, so the two rectangles cover
    // the bar without a gap. It has no tooltip text.
    rect(page, {width, 0, 100.0 - width, 12}, QStringLiteral("#e6e6e6"), QStringLiteral("resto"),
         {});
    page.markup(u"</svg>");
}

namespace {

// A cell ready to draw, with no figures left in it. An empty difference or change means that the
// line is not drawn, and the default white fill means no colouring. The state goes into the page
// as data-state: "shown", "small", "complement", "empty" or "site".
struct HeatCell {
    QString fill = QStringLiteral("#ffffff");
    QString text;
    QString difference; // from the site, in points: a second line
    QString change;     // since the earlier survey, where both show the share: a third line
    QString textColour = QStringLiteral("#1d1d1f");
    QString state;
    QString title;
};

// A cell's third line: "ant." and the change since the earlier survey.
QString cellChange(int points, bool beyondChance) {
    // Zero is written as a bare "0", without going through changeText or using the result of the
    // chance test.
    return QStringLiteral("ant. ") +
           (points == 0 ? QStringLiteral("0") : changeText(points, beyondChance));
}

// A group's cell: its favourable share coloured by its difference from the site's (no colour where
// the site's is not shown), or why it is hidden.
HeatCell heatCell(const Cell& cell, const std::optional<Distribution>& site, const Cell* earlier,
                  const QString& pattern, int minGroup) {
    HeatCell shown;
    if (cell.figures) {
        const Distribution& d = *cell.figures;
        shown.text = percentText(d.favourable(), d.base());
        shown.state = QStringLiteral("shown");
        shown.title = shown.text + QStringLiteral(" favorable");
        // Without a site figure, or with an empty base, the cell keeps its own percentage but has
        // no difference line and no colour.
        if (site && site->base() > 0) {
            // Group first and site second, so the result is positive when the group is more
            // favourable than the site.
            const long long points =
                pointsChange(d.favourable(), d.base(), site->favourable(), site->base());
            // Coloured only where the group differs from the rest beyond chance.
            if (differenceBeyondChance(cell.figures, site)) {
                // The band is chosen by the size and sign of the difference, but only after the
                // chance test has passed. Fill and ink are taken together so that the text suits
                // its background.
                const HotSpotBand& band = hotSpotBand(points);
                shown.fill = band.fill;
                shown.textColour = band.ink;
            }
            // Written even when the cell stays white: the colour depends on the chance test, the
            // number does not.
            shown.difference = QStringLiteral("total ") + pointsText(points);
            shown.title +=
                QStringLiteral(", ") + pointsWords(points) + QStringLiteral(" frente al total");
        }
        // A missing earlier cell is passed on as an absent share. The block dereferences earlier,
        // so it relies on changeOf giving no change when the earlier share is absent.
        if (const std::optional<Change> change =
                changeOf(favourableShare(cell.figures),
                         earlier ? favourableShare(earlier->figures) : std::nullopt)) {
            const bool beyond = changeBeyondChance(cell.figures, earlier->figures);
            shown.change = cellChange(change->points(), beyond);
            shown.title += QStringLiteral(", cambio desde la encuesta anterior: ") +
                           pointsWords(change->points());
        }
    } else if (cell.suppression == Suppression::Small) {
        // The pattern must be the id that heatMap passes to hatchPattern, or the hatching will not
        // be found.
        shown.fill = QStringLiteral("url(#") + pattern + QStringLiteral(")");
        shown.text = fewerThanText(minGroup);
        shown.state = QStringLiteral("small");
    } else if (cell.suppression == Suppression::Complement) {
        // Hatched like a small group but worded differently: this cell is withheld because of what
        // it would reveal about others, not because of its own size.
        shown.fill = QStringLiteral("url(#") + pattern + QStringLiteral(")");
        shown.text = reservedText();
        shown.state = QStringLiteral("complement");
    } else {
        // Neither figures nor one of the two reasons for hiding: a dash on plain white, so that it
        // is not mistaken for a withheld result.
        shown.text = QStringLiteral("—");
        shown.state = QStringLiteral("empty");
    }
    // Cells without figures set no title of their own, so the tooltip repeats the text in the
    // cell.
    if (shown.title.isEmpty())
        shown.title = shown.text;
    return shown;
}

// The site's cell of a topic, the reference of its column: not coloured.
HeatCell siteCell(const TopicFigures& topic, const TopicFigures* earlier, int minGroup) {
    // Fill and difference keep their defaults, since the site is what the groups are compared
    // with.
    HeatCell shown;
    shown.state = QStringLiteral("site");
    // Without figures, a respondent count that is zero or unset gives a dash; a positive one gives
    // the "fewer than" text.
    if (topic.figures)
        shown.text = percentText(topic.figures->favourable(), topic.figures->base());
    else
        shown.text =
            topic.respondents.value_or(0) == 0 ? QStringLiteral("—") : fewerThanText(minGroup);
    shown.title = shown.text + QStringLiteral(" favorable en total");
    if (const std::optional<Change> change =
            changeOf(favourableShare(topic.figures),
                     earlier ? favourableShare(earlier->figures) : std::nullopt)) {
        const bool beyond = changeBeyondChance(topic.figures, earlier->figures);
        shown.change = cellChange(change->points(), beyond);
        shown.title +=
            QStringLiteral(", cambio desde la encuesta anterior: ") + pointsWords(change->points());
    }
    return shown;
}

constexpr int kCellWidth = 66;
// Tall enough for two lines, with baselines at 14 and 28 from the top of the cell.
constexpr int kCellHeight = 34;
constexpr int kChangeHeight = 12; // the third line of every cell, when there is an earlier survey
// Space above the site's row for the slanted topic titles.
constexpr int kHeaderHeight = 150;
constexpr int kSiteGap = 8; // between the site's row and the groups'

// A cell's line in small print under its figure, centred in the cell at `x`: the difference
// from the site, or the change since the earlier survey.
template <std::size_t N>
void smallLine(PageText& page, int x, int y, const char16_t (&kind)[N], const QString& colour,
               const QString& line) {
    page.markup(u"<text x=\"")
        .text(x + kCellWidth / 2)
        .markup(u"\" y=\"")
        .text(y)
        .markup(u"\" text-anchor=\"middle\" class=\"")
        .markup(kind)
        .markup(u"\" fill=\"")
        .text(colour)
        .markup(u"\" font-size=\"10\">")
        .text(line)
        .markup(u"</text>");
}

// Draws one row, for the site or for a group, at the height given by the caller. Column positions
// include labelWidth because the grid's viewBox starts there, not at zero.
void cellRow(PageText& page, int labelWidth, int y, int height, const QString& label,
             const QList<HeatCell>& cells, bool site) {
    for (qsizetype t = 0; t < cells.size(); ++t) {
        const HeatCell& cell = cells[t];
        const int x = labelWidth + kCellWidth * static_cast<int>(t);
        // Percentages are set at 12 and the wording of hidden cells at 10, so that longer phrases
        // fit the column. The site's row uses 12 whatever it holds.
        const bool figure = site || cell.state == QStringLiteral("shown");
        // Rectangle and texts share one group element so that the tooltip, which begins with the
        // row's label, applies to the whole cell. Alone, the main text has its baseline at 34 / 2
        // + 4 = 21; with a difference below it, it moves up to 14.
        page.markup(u"<g class=\"cell\" data-state=\"")
            .text(cell.state)
            .markup(u"\"><title>")
            .text(label + QStringLiteral(": ") + cell.title)
            .markup(u"</title><rect x=\"")
            .text(x)
            .markup(u"\" y=\"")
            .text(y)
            .markup(u"\" width=\"")
            .text(kCellWidth)
            .markup(u"\" height=\"")
            .text(height)
            .markup(u"\" fill=\"")
            .text(cell.fill)
            .markup(u"\" stroke=\"")
            .text(site ? QStringLiteral("#1d1d1f") : QStringLiteral("#ffffff"))
            .markup(u"\"/><text x=\"")
            .text(x + kCellWidth / 2)
            .markup(u"\" y=\"")
            .text(y + (cell.difference.isEmpty() ? kCellHeight / 2 + 4 : 14))
            .markup(u"\" text-anchor=\"middle\" fill=\"")
            .text(cell.textColour)
            .markup(u"\" font-size=\"")
            .text(figure ? 12 : 10)
            .markup(u"\" font-weight=\"")
            .text(site ? QStringLiteral("bold") : QStringLiteral("normal"))
            .markup(u"\">")
            .text(cell.text)
            .markup(u"</text>");
        if (!cell.difference.isEmpty())
            smallLine(page, x, y + 28, u"diff", cell.textColour, cell.difference);
        // The baseline is 34 + 12 - 4 = 42, which lies inside the cell only when the row is 46
        // high. That holds because heatMap adds the extra height whenever there is an earlier
        // survey.
        if (!cell.change.isEmpty())
            smallLine(page, x, y + kCellHeight + kChangeHeight - 4, u"cambio", cell.textColour,
                      cell.change);
        page.markup(u"</g>");
    }
}

} // namespace

// A known count is printed as it is. Otherwise the text gives the reason: "fewer than" the minimum
// for a small group, and the reserved wording for any other case.
QString groupCountText(const Group& group, int minGroup) {
    if (group.respondents)
        return countText(*group.respondents);
    return group.suppression == Suppression::Small ? fewerThanText(minGroup) : reservedText();
}

void heatMap(PageText& page, const Report& report, qsizetype index) {
    const Breakdown& breakdown = report.breakdowns[index];
    const int minGroup = report.rules.minGroup;
    // 34 without an earlier survey and 46 with one. The height is the same for every row, even
    // where a cell has no change to show.
    const int cellHeight = kCellHeight + (report.earlier ? kChangeHeight : 0);
    // Groups nobody belongs to are left out: they have nothing to show or hide.
    QList<qsizetype> rows;
    // Keeps the groups' original indexes, because the breakdown's cells and the earlier survey's
    // are looked up by them. A row's position on the page is its place in this list plus one.
    for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
        if (breakdown.groups[g].anyone())
            rows.append(g);
    }
    // The site's row first, then the groups'. A row with a figure kept as last published while
    // its newcomers are too few to be told apart is marked, and the mark explained below.
    QStringList labels{QStringLiteral("Total (") + countText(report.responses) +
                       QStringLiteral(")")};
    bool anyRetained = false;
    for (qsizetype g : rows) {
        // A row is marked if the group's own count was kept, or if at least one of its topic cells
        // was kept and has figures to show. A kept cell that is hidden does not count, as the
        // reader sees no number there.
        bool retained = breakdown.groups[g].retained;
        for (const QList<Cell>& topicCells : breakdown.cells)
            retained = retained ||
                       (g < topicCells.size() && topicCells[g].figures && topicCells[g].retained);
        anyRetained = anyRetained || retained;
        labels.append(breakdown.groups[g].caption + QStringLiteral(" (") +
                      groupCountText(breakdown.groups[g], minGroup) + QStringLiteral(")") +
                      (retained ? QStringLiteral(" *") : QString()));
    }
    // Top edge of a row. With 34-high cells, row 0 is at 150, row 1 at 150 + 34 + 8 = 192 and row
    // 2 at 226: the gap is added once, below the site's row.
    const auto rowY = [&](qsizetype r) {
        return kHeaderHeight + cellHeight * static_cast<int>(r) + (r > 0 ? kSiteGap : 0);
    };
    // Room for the longest name (up to 8.5 px a character at 12 px, in capitals, and eight for its
    // count) and, on the right, for the last slanted topic title.
    qsizetype longest = labels.front().size();
    for (qsizetype g : rows)
        longest = std::max(longest, breakdown.groups[g].caption.size() + 8);
    // Multiplying by 17 before halving gives 8.5 per character in whole numbers: 20 characters
    // need 170, plus 12 of margin, 182.
    const int labelWidth = static_cast<int>(longest) * 17 / 2 + 12;
    const auto topics = static_cast<int>(report.topics.size());
    const int width = labelWidth + kCellWidth * topics + 130;
    // The index one past the last row gives that row's lower edge. With three groups and no
    // earlier survey this is 150 + 4 * 34 + 8 = 294, plus 4 of margin.
    const int height = rowY(labels.size()) + 4;
    // Two pictures side by side in one coordinate system: the row names, kept in view while the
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
    // Names are anchored at their right end, 8 short of the grid, and centred on the full cell
    // height, so they stay level with the middle of their row when the third line is present.
    for (qsizetype r = 0; r < labels.size(); ++r) {
        page.markup(u"<text x=\"")
            .text(labelWidth - 8)
            .markup(u"\" y=\"")
            .text(rowY(r) + cellHeight / 2 + 4)
            .markup(u"\" text-anchor=\"end\" class=\"group\" font-weight=\"")
            .text(r == 0 ? QStringLiteral("bold") : QStringLiteral("normal"))
            .markup(u"\">")
            .text(labels[r])
            .markup(u"</text>");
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
    // The breakdown's key is part of the id because ids are shared by the whole page, where
    // another breakdown's map may define its own pattern.
    const QString pattern = QStringLiteral("oculto-") + breakdown.key();
    hatchPattern(page, pattern);
    // Each title starts above the middle of its column and rises to the right, so the last one
    // runs past the grid into the 130 reserved in the width.
    for (int t = 0; t < topics; ++t) {
        const int x = labelWidth + kCellWidth * t + kCellWidth / 2;
        page.markup(u"<text transform=\"translate(")
            .text(x)
            .markup(u" ")
            .text(kHeaderHeight - 8)
            .markup(u") rotate(-40)\" class=\"topic\">")
            .text(topicTitle(*report.topics[t].page))
            .markup(u"</text>");
    }
    QList<HeatCell> site;
    // One cell for each topic of the report, in the same order as the titles above.
    for (qsizetype t = 0; t < report.topics.size(); ++t)
        site.append(siteCell(report.topics[t], earlierTopic(report, t), minGroup));
    cellRow(page, labelWidth, rowY(0), cellHeight, labels[0], site, true);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QList<HeatCell> cells;
        // Stops at the shorter of the two lists, so a breakdown with cells for fewer topics gives
        // a shorter row. The current cell, the site's figures and the earlier cell must all be for
        // topic t.
        for (qsizetype t = 0; t < report.topics.size() && t < breakdown.cells.size(); ++t)
            cells.append(heatCell(breakdown.cells[t][rows[r]], report.topics[t].figures,
                                  earlierCell(report, index, t, rows[r]), pattern, minGroup));
        // The shift by one skips the site, which holds position 0 in both the labels and the row
        // heights.
        cellRow(page, labelWidth, rowY(r + 1), cellHeight, labels[r + 1], cells, false);
    }
    page.markup(u"</svg></div>");
    // The note explains the asterisk, so it appears only when at least one row carries it.
    if (anyRetained)
        page.markup(u"<p class=\"note retenidas\">* Cifras del informe anterior: el grupo tiene "
                    u"respuestas nuevas, pero todavía no las suficientes para contarlas sin "
                    u"distinguir a nadie; se cuentan en cuanto lleguen al menos ")
            .text(minGroup)
            .markup(u" entre las personas a las que las cifras cuentan por igual.</p>");
}

} // namespace sondix::results
