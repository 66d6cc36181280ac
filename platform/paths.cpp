#include "sondix/platform/paths.h"

#include <QDir>

namespace sondix::platform {

namespace {

QString dataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// "rest" of a drive or UNC path, backslashes turned into slashes, joined under root.
QString under(const QString& root, QStringView rest) {
    QString tail = rest.toString();
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (tail.isEmpty())
        return root;
    if (!tail.startsWith(QLatin1Char('/')))
        tail.prepend(QLatin1Char('/'));
    return root + tail;
}

} // namespace

QString driveFolder(QChar driveLetter) {
    return dataHome() + QStringLiteral("/sondix/drive_") + driveLetter.toLower();
}

QString mapPath(const QString& windowsPath) {
#ifdef Q_OS_WIN
    return windowsPath;
#else
    const QString& p = windowsPath;
    // "C:\dir", "c:dir" and "C:" all live on drive C.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter() &&
        p.at(0).unicode() < 128)
        return under(driveFolder(p.at(0)), QStringView(p).mid(2));
    // "\\server\share\rest": the share as a folder of the server.
    if (p.startsWith(QStringLiteral("\\\\")))
        return under(dataHome() + QStringLiteral("/sondix/unc"), QStringView(p).mid(2));
    // A POSIX path stands as it is.
    if (p.startsWith(QLatin1Char('/')))
        return p;
    // "\dir" is the root of the current drive, which is always the system drive here.
    if (p.startsWith(QLatin1Char('\\')))
        return under(driveFolder(QLatin1Char('c')), QStringView(p).mid(1));
    QString relative = p;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return relative;
#endif
}

bool isRelativePath(const QString& windowsPath) {
    const QString& p = windowsPath;
    if (p.startsWith(QLatin1Char('\\')) || p.startsWith(QLatin1Char('/')))
        return false;
    const bool drive = p.size() >= 3 && p.at(0).isLetter() && p.at(0).unicode() < 128 &&
                       p.at(1) == QLatin1Char(':');
    return !(drive && (p.at(2) == QLatin1Char('\\') || p.at(2) == QLatin1Char('/')));
}

} // namespace sondix::platform
