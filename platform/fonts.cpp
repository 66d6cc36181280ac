#include "sondix/platform/fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace sondix::platform {

namespace {

// The regular face names the family; the bold face joins it for bold text.
const char* const kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                    "/usr/share/wine/fonts/tahomabd.ttf"};

QString pickFamily() {
    QString loaded;
    for (const char* file : kTahomaFiles) {
        const QString path = QString::fromLatin1(file);
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (loaded.isEmpty() && !families.isEmpty())
            loaded = families.first();
    }
    if (!loaded.isEmpty())
        return loaded;
    const QStringList installed = QFontDatabase::families();
    for (const char* candidate : {"Tahoma", "DejaVu Sans", "Liberation Sans", "Nimbus Sans"}) {
        QString family = QString::fromLatin1(candidate);
        if (installed.contains(family))
            return family;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace

QString windowFontFamily() {
    static const QString family = pickFamily();
    return family;
}

} // namespace sondix::platform
