#include "sondix/station/station_fonts.h"

#include "sondix/platform/fonts.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <algorithm>
#include <limits>

namespace sondix::station {

QString stationFontFamily() {
    return platform::windowFontFamily();
}

QFont stationFont(int pixelSize, bool bold) {
    QFont font(stationFontFamily());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int pointsToPixels(int points) {
    return (points * 96 + 36) / 72;
}

} // namespace sondix::station

namespace sondix::station {

namespace {

// The highest point of a text above the baseline, as QFontMetrics::boundingRect(text).top()
// gives it: the lowest glyph top over its characters. Glyph tops do not depend on their
// neighbours, so each character is measured once per font and remembered; a text with
// characters that combine or pair up is measured whole.
int textTop(const QFontMetrics& metrics, const QFont& font, const QString& text) {
    static QHash<QString, QHash<char16_t, int>> topsByFont;
    QHash<char16_t, int>& tops = topsByFont[font.key()];
    int top = std::numeric_limits<int>::max();
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.isSurrogate() || c.isMark() ||
            c.category() == QChar::Other_Format || (c.unicode() >= 0xfb00 && c.unicode() <= 0xfb06))
            return metrics.boundingRect(text).top();
        auto it = tops.constFind(c.unicode());
        if (it == tops.constEnd())
            it = tops.insert(c.unicode(), metrics.boundingRect(c).top());
        top = std::min(top, *it);
    }
    return top;
}

} // namespace

void keepAccentsVisible(QLabel* label) {
    const QString text = label->text();
    if (text.isEmpty())
        return;
    const QFont font = label->font();
    const QFontMetrics metrics(font);
    const int rise = -textTop(metrics, font, text) - metrics.ascent();
    if (rise <= 0)
        return;
    const QMargins margins = label->contentsMargins();
    label->setContentsMargins(margins.left(), margins.top() + rise, margins.right(),
                              margins.bottom());
    label->setGeometry(label->x(), label->y() - rise, label->width(), label->height() + rise);
}

} // namespace sondix::station
