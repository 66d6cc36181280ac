#include "window_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QString>

namespace sondix::installer {

namespace {

const QString kTahomaFile = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
constexpr int kPixelSize = 11;

// Registered once per process; empty when the file is missing or unreadable.
QString tahomaFamily() {
    static const QString family = [] {
        if (!QFile::exists(kTahomaFile))
            return QString();
        const int id = QFontDatabase::addApplicationFont(kTahomaFile);
        if (id < 0)
            return QString();
        return QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

} // namespace

QFont windowFont() {
    const QString family = tahomaFamily();
    QFont font =
        family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family);
    font.setPixelSize(kPixelSize);
    return font;
}

} // namespace sondix::installer
