/*
 * Picks one font family for the program, builds fonts from it and fits labels to them. Font files
 * on disk come first, then installed families, then the system's general font. The choice is made
 * once and kept, so the first request must come after the QGuiApplication exists.
 */
#include "station_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

namespace sondix::survey {

namespace {

const char* const kFontFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                  "/usr/share/wine/fonts/tahomabd.ttf"};

QString pickFamily() {
    QString loaded;
    for (const char* file : kFontFiles) {
        const QString path = QString::fromLatin1(file);
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // The loop goes on after a family is found so that the second file is registered too; a
        // file that fails to load yields no families.
        if (loaded.isEmpty() && !families.isEmpty())
            loaded = families.first();
    }
    if (!loaded.isEmpty())
        return loaded;
    const QStringList installed = QFontDatabase::families();
    for (const char* candidate : {"Tahoma", "DejaVu Sans", "Liberation Sans", "Nimbus Sans"}) {
        const QString family = QString::fromLatin1(candidate);
        if (installed.contains(family))
            return family;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace

QString stationFontFamily() {
    static const QString family = pickFamily();
    return family;
}

QFont stationFont(int pixelSize, bool bold) {
    QFont font(stationFontFamily());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int pointsToPixels(int points) {
    // Rounds to the nearest pixel at 96 per inch: 8 points give 804 / 72 = 11.
    return (points * 96 + 36) / 72;
}

} // namespace sondix::survey

namespace sondix::survey {

void keepAccentsVisible(QLabel* label) {
    const QFontMetrics metrics(label->font());
    const int rise = -metrics.boundingRect(label->text()).top() - metrics.ascent();
    if (rise <= 0)
        return;
    const QMargins margins = label->contentsMargins();
    // The top margin grows by as much as the box does upwards, so the text keeps its place; a
    // second call would add the rise again.
    label->setContentsMargins(margins.left(), margins.top() + rise, margins.right(),
                              margins.bottom());
    label->setGeometry(label->x(), label->y() - rise, label->width(), label->height() + rise);
}

} // namespace sondix::survey
