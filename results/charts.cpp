#include "sondix/results/charts.h"

#include "sondix/results/format.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace sondix::results {

namespace {

// Coordinates with at most two decimals and a dot, as SVG wants them.
QString num(double value) {
    return QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
}

QString rect(double x, double y, double w, double h, const QString& fill, const QString& band,
             const QString& title) {
    return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" "
                          "data-band=\"%6\"><title>%7</title></rect>")
        .arg(num(x), num(y), num(w), num(h), fill, band, title.toHtmlEscaped());
}

// The heat map's shade of a favourable share: from a pale to a deep blue-green.
QString shade(double share) {
    const double t = std::clamp(share, 0.0, 1.0);
    auto channel = [t](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * t));
    };
    return QStringLiteral("#%1%2%3")
        .arg(channel(0xf1, 0x0b), 2, 16, QLatin1Char('0'))
        .arg(channel(0xf7, 0x5d), 2, 16, QLatin1Char('0'))
        .arg(channel(0xf4, 0x5e), 2, 16, QLatin1Char('0'));
}

} // namespace

QString unfavourableColour() {
    return QStringLiteral("#d95f02");
}
QString neutralColour() {
    return QStringLiteral("#b8b8b8");
}
QString favourableColour() {
    return QStringLiteral("#1b9e77");
}

QString divergingBar(const Distribution& d) {
    // 200 units wide, the axis at 100: each side holds up to 100 %.
    const double unfavourable = d.share(d.unfavourable()) * 100.0;
    const double neutral = d.share(d.neutral()) * 100.0;
    const double favourable = d.share(d.favourable()) * 100.0;
    const double neutralLeft = 100.0 - neutral / 2.0;
    QString svg =
        QStringLiteral("<svg class=\"bar\" viewBox=\"0 0 200 12\" "
                       "preserveAspectRatio=\"none\" role=\"img\" "
                       "aria-label=\"%1\">")
            .arg(QStringLiteral("desfavorable %1, neutral %2, favorable %3")
                     .arg(percentText(d.share(d.unfavourable())), percentText(d.share(d.neutral())),
                          percentText(d.share(d.favourable()))));
    svg += rect(neutralLeft - unfavourable, 0, unfavourable, 12, unfavourableColour(),
                QStringLiteral("desfavorable"),
                QStringLiteral("Desfavorable ") + percentText(d.share(d.unfavourable())));
    svg += rect(neutralLeft, 0, neutral, 12, neutralColour(), QStringLiteral("neutral"),
                QStringLiteral("Neutral ") + percentText(d.share(d.neutral())));
    svg += rect(100.0 + neutral / 2.0, 0, favourable, 12, favourableColour(),
                QStringLiteral("favorable"),
                QStringLiteral("Favorable ") + percentText(d.share(d.favourable())));
    svg += QStringLiteral("<line x1=\"100\" y1=\"0\" x2=\"100\" y2=\"12\" stroke=\"#222\" "
                          "stroke-width=\"0.6\" vector-effect=\"non-scaling-stroke\"/></svg>");
    return svg;
}

QString shareBar(double share) {
    const double width = std::clamp(share, 0.0, 1.0) * 100.0;
    return QStringLiteral("<svg class=\"bar\" viewBox=\"0 0 100 12\" preserveAspectRatio=\"none\" "
                          "role=\"img\" aria-label=\"%1\">")
               .arg(percentText(share)) +
           rect(0, 0, width, 12, favourableColour(), QStringLiteral("adecuado"),
                percentText(share)) +
           rect(width, 0, 100.0 - width, 12, QStringLiteral("#e6e6e6"), QStringLiteral("resto"),
                {}) +
           QStringLiteral("</svg>");
}

QString heatMap(const Breakdown& breakdown, const QStringList& topics, int minGroup) {
    constexpr int cellWidth = 66;
    constexpr int cellHeight = 28;
    constexpr int headerHeight = 150;
    // Groups nobody belongs to are left out: they have nothing to show or hide.
    QList<qsizetype> rows;
    for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
        if (breakdown.groups[g].respondents > 0)
            rows.append(g);
    }
    // Room for the longest group label (about 7.5 px a character at 12 px) and, on the right,
    // for the last slanted topic title.
    qsizetype longest = 0;
    for (qsizetype g : rows)
        longest = std::max(longest, breakdown.groups[g].caption.size() + 8);
    const int labelWidth = static_cast<int>(longest) * 15 / 2 + 12;
    const int width = labelWidth + cellWidth * static_cast<int>(topics.size()) + 130;
    const int height = headerHeight + cellHeight * static_cast<int>(rows.size()) + 4;
    QString svg = QStringLiteral("<svg class=\"heat\" width=\"%1\" height=\"%2\" viewBox=\"0 0 "
                                 "%1 %2\" role=\"img\" font-size=\"12\">")
                      .arg(width)
                      .arg(height);
    // Hidden cells are hatched grey, so that they never read as a low share.
    const QString pattern = QStringLiteral("oculto-") + breakdown.dimension->key;
    svg += QStringLiteral("<defs><pattern id=\"%1\" width=\"6\" height=\"6\" "
                          "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\">"
                          "<rect width=\"6\" height=\"6\" fill=\"#e4e4e4\"/>"
                          "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#cfcfcf\" "
                          "stroke-width=\"3\"/></pattern></defs>")
               .arg(pattern);
    for (qsizetype t = 0; t < topics.size(); ++t) {
        const int x = labelWidth + cellWidth * static_cast<int>(t) + cellWidth / 2;
        svg += QStringLiteral("<text transform=\"translate(%1 %2) rotate(-40)\" "
                              "class=\"topic\">%3</text>")
                   .arg(x)
                   .arg(headerHeight - 8)
                   .arg(topics[t].toHtmlEscaped());
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Group& group = breakdown.groups[rows[r]];
        const int y = headerHeight + cellHeight * static_cast<int>(r);
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\" class=\"group\">%3 "
                              "(%4)</text>")
                   .arg(labelWidth - 8)
                   .arg(y + cellHeight / 2 + 4)
                   .arg(group.caption.toHtmlEscaped(), countText(group.respondents));
        for (qsizetype t = 0; t < topics.size() && t < breakdown.cells.size(); ++t) {
            const Cell& cell = breakdown.cells[t][rows[r]];
            const int x = labelWidth + cellWidth * static_cast<int>(t);
            QString fill = QStringLiteral("#ffffff");
            QString text;
            QString textColour = QStringLiteral("#222222");
            QString state;
            if (cell.figures) {
                const double share = cell.figures->share(cell.figures->favourable());
                fill = shade(share);
                text = percentText(share);
                state = QStringLiteral("shown");
                if (share > 0.55)
                    textColour = QStringLiteral("#ffffff");
            } else if (cell.suppression == Suppression::Small) {
                fill = QStringLiteral("url(#%1)").arg(pattern);
                text = fewerThanText(minGroup);
                state = QStringLiteral("small");
            } else if (cell.suppression == Suppression::Complement) {
                fill = QStringLiteral("url(#%1)").arg(pattern);
                text = reservedText();
                state = QStringLiteral("complement");
            } else {
                text = QStringLiteral("—");
                state = QStringLiteral("empty");
            }
            svg += QStringLiteral("<g class=\"cell\" data-state=\"%1\"><rect x=\"%2\" y=\"%3\" "
                                  "width=\"%4\" height=\"%5\" fill=\"%6\" stroke=\"#ffffff\"/>"
                                  "<text x=\"%7\" y=\"%8\" text-anchor=\"middle\" fill=\"%9\" "
                                  "font-size=\"%10\">%11</text></g>")
                       .arg(state)
                       .arg(x)
                       .arg(y)
                       .arg(cellWidth)
                       .arg(cellHeight)
                       .arg(fill)
                       .arg(x + cellWidth / 2)
                       .arg(y + cellHeight / 2 + 4)
                       .arg(textColour)
                       .arg(cell.figures ? 12 : 10)
                       .arg(text.toHtmlEscaped());
        }
    }
    svg += QStringLiteral("</svg>");
    return svg;
}

} // namespace sondix::results
