#include "sondix/platform/fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <fontconfig/fontconfig.h>

namespace sondix::platform {

namespace {

// The regular face names the family; the bold face joins it for bold text.
const char* const kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                    "/usr/share/wine/fonts/tahomabd.ttf"};

// The family of our regular face when fontconfig already holds it as an application font:
// readFontConfiguration() registered it, and Qt's font database lists it with the others.
QString registeredFamily() {
    FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetApplication);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            qstrcmp(reinterpret_cast<const char*>(file), kTahomaFiles[0]) == 0 &&
            FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            return QString::fromUtf8(reinterpret_cast<const char*>(family));
    }
    return {};
}

QString pickFamily() {
    QString loaded = registeredFamily();
    const bool registered = !loaded.isEmpty();
    for (const char* file : kTahomaFiles) {
        const QString path = QString::fromLatin1(file);
        if (registered || !QFile::exists(path))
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

// FcInit loads the configuration once for the whole process. A failure is not ours to report: Qt
// then loads the configuration again, windowFontFamily() adds the files through Qt, and each
// reports what fails as it does without this.
void readFontConfiguration() {
    if (FcInit() == FcFalse)
        return;
    for (const char* file : kTahomaFiles)
        static_cast<void>(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file)));
}

} // namespace sondix::platform
