/*
 * Turns a source argument into a sorted list of database files: a folder is searched with its
 * subfolders, any other path is passed on as it is.
 */
#include "sondix/survey/database_files.h"

#include "sondix/platform/paths.h"
#include "sondix/station.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace sondix::survey {

QStringList databaseFilesOf(const QString& sourceArgument) {
    const QString mapped = platform::mapPath(sourceArgument);
    const QFileInfo info(mapped);
    // A path that does not exist also goes back unchanged.
    if (!info.isDir())
        return {mapped};
    QStringList files;
    QDirIterator it(mapped, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (it.fileName().compare(kDatabaseFileName, Qt::CaseInsensitive) == 0)
            files.append(file);
    }
    // QDirIterator promises no order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace sondix::survey
