// Any text as a Windows path. Property: a path on a drive ("C:..."), a rooted path ("\...") and a
// share path ("\\server\share\...") map into their drive's or share's folder and never climb out
// of it: no "." or ".." is left below it. A share path that cannot be mapped is one without a
// server and a share name; nothing else is refused.
#include "fuzz_check.h"

#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"

#include <QStringList>
#include <cstdlib>

using sondix::fuzz::propertyFails;
using sondix::platform::driveFolder;
using sondix::platform::driveLetterOf;
using sondix::platform::mapPath;

namespace {

const QString kDataHome = QStringLiteral("/nonexistent/sondix-fuzz");

// The names below root in a mapped path; fails when the path is not below root.
QStringList namesBelow(const QString& root, const QString& mapped, const QString& input) {
    if (mapped != root && !mapped.startsWith(root + QLatin1Char('/')))
        propertyFails("the path left its root", input + QStringLiteral(" -> ") + mapped);
    const QStringList names =
        mapped.sliced(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            propertyFails("a \".\" or \"..\" is left", input + QStringLiteral(" -> ") + mapped);
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("XDG_DATA_HOME", kDataHome.toUtf8().constData(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QString path = sondix::fuzz::textOf(data, size);
    const bool share = path.startsWith(QStringLiteral("\\\\"));
    QString mapped;
    try {
        mapped = mapPath(path);
    } catch (const sondix::platform::Error&) {
        if (!share)
            propertyFails("a path other than a share path was refused", path);
        return 0;
    }
    if (const std::optional<QChar> drive = driveLetterOf(path)) {
        namesBelow(driveFolder(*drive), mapped, path);
    } else if (share) {
        const QStringList names =
            namesBelow(kDataHome + QStringLiteral("/sondix/unc"), mapped, path);
        if (names.size() < 2)
            propertyFails("a share path without its server and share", path);
    } else if (path.startsWith(QLatin1Char('\\'))) {
        namesBelow(driveFolder(QLatin1Char('c')), mapped, path);
    } else if (path.startsWith(QLatin1Char('/')) && mapped != path) {
        propertyFails("a POSIX path changed", path + QStringLiteral(" -> ") + mapped);
    }
    return 0;
}
