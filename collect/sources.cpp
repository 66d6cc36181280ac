#include "sondix/collect/collection.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"

#include <QFileInfo>
#include <algorithm>

namespace sondix::collect {

std::optional<QString> concentratorFolderOf(const QString& argument) {
    const QFileInfo info(platform::mapPath(argument));
    const QChar separator =
        argument.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    const qsizetype cut =
        std::max(argument.lastIndexOf(QLatin1Char('\\')), argument.lastIndexOf(QLatin1Char('/')));
    const QString name = argument.mid(cut + 1);
    if (!info.isDir() && name.compare(kDatabaseFileName, Qt::CaseInsensitive) == 0)
        return cut < 0 ? QStringLiteral(".") + separator : argument.left(cut + 1);
    if (info.exists() && !info.isDir())
        return std::nullopt; // a file of another name
    // A folder, or what should be one: opening the file in it reports what is missing.
    return name.isEmpty() ? argument : argument + separator;
}

} // namespace sondix::collect
