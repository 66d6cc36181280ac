#include "sondix/platform/paths.h"

#include "sondix/platform/error.h"

#include <QDir>
#include <QStringList>

namespace sondix::platform {

namespace {

QString dataHome() {
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// The names of a path below its root, with "." and empty names dropped and each ".." taking
// away the name before it, never more than the root.
QStringList resolvedNames(QStringView rest) {
    QStringList names;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !isSeparator(rest.at(i)))
            continue;
        const QStringView name = rest.sliced(start, i - start);
        start = i + 1;
        if (name.isEmpty() || name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            if (!names.isEmpty())
                names.removeLast();
            continue;
        }
        names.append(name.toString());
    }
    return names;
}

// "rest" of a drive or UNC path joined under root. A final separator stays.
QString under(const QString& root, QStringView rest) {
    QString result = root;
    for (const QString& name : resolvedNames(rest))
        result += QLatin1Char('/') + name;
    if (!rest.isEmpty() && isSeparator(rest.back()))
        result += QLatin1Char('/');
    return result;
}

// "\\server\share\rest" (the leading "\\" already taken off) under the folder of the share.
QString underShare(const QString& uncPath, QStringView afterPrefix) {
    QStringView names[2];
    qsizetype pos = 0;
    for (QStringView& name : names) {
        qsizetype end = pos;
        while (end < afterPrefix.size() && !isSeparator(afterPrefix.at(end)))
            ++end;
        name = afterPrefix.sliced(pos, end - pos);
        pos = qMin(end + 1, afterPrefix.size());
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            throw Error(
                QStringLiteral("The network path \"%1\" names no server and share.").arg(uncPath));
    }
    const QString share = dataHome() + QStringLiteral("/sondix/unc/") + names[0].toString() +
                          QLatin1Char('/') + names[1].toString();
    // Whatever follows the share, its separator included.
    return under(share, afterPrefix.sliced(names[0].size() + 1 + names[1].size()));
}

} // namespace

std::optional<QChar> driveLetterOf(const QString& windowsPath) {
    if (windowsPath.size() >= 2 && windowsPath.at(1) == QLatin1Char(':') &&
        windowsPath.at(0).unicode() < 128 && windowsPath.at(0).isLetter())
        return windowsPath.at(0);
    return std::nullopt;
}

QString driveFolder(QChar driveLetter) {
    return dataHome() + QStringLiteral("/sondix/drive_") + driveLetter.toLower();
}

QString mapPath(const QString& windowsPath) {
#ifdef Q_OS_WIN
    return windowsPath;
#else
    const QString& p = windowsPath;
    // "C:\dir", "c:dir" and "C:" all live on drive C.
    if (const std::optional<QChar> drive = driveLetterOf(p))
        return under(driveFolder(*drive), QStringView(p).sliced(2));
    // "\\server\share\rest": the share as a folder of the server.
    if (p.startsWith(QStringLiteral("\\\\")))
        return underShare(p, QStringView(p).sliced(2));
    // A POSIX path stands as it is.
    if (p.startsWith(QLatin1Char('/')))
        return p;
    // "\dir" is the root of the current drive, which is always the system drive here.
    if (p.startsWith(QLatin1Char('\\')))
        return under(driveFolder(QLatin1Char('c')), QStringView(p).sliced(1));
    QString relative = p;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return relative;
#endif
}

bool isRelativePath(const QString& windowsPath) {
    const QString& p = windowsPath;
    if (p.startsWith(QLatin1Char('\\')) || p.startsWith(QLatin1Char('/')))
        return false;
    return !(driveLetterOf(p) && p.size() >= 3 && isSeparator(p.at(2)));
}

} // namespace sondix::platform
