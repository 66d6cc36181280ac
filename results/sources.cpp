/*
 * Turns one source into a stream of responses: the path is mapped, resolved to its database files,
 * and each file is read over a connection of its own before the next is opened. The callback may
 * therefore have received the earlier files' responses when a later file throws.
 */
#include "sondix/results/sources.h"

#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace sondix::results {

namespace {

// The database files a source names: the file itself, or every DBEncuesta.mdb in a folder and
// its subfolders, in name order.
QStringList databaseFiles(const QString& mapped) {
    const QFileInfo info(mapped);
    if (!info.exists())
        throw platform::Error(QStringLiteral("no such file or folder"));
    if (!info.isDir())
        return {mapped};
    QStringList files;
    QDirIterator it(mapped, {kDatabaseFileName}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // Directory iteration promises no order; sorting makes repeated reads deliver the files in the
    // same sequence.
    std::sort(files.begin(), files.end());
    if (files.isEmpty())
        throw platform::Error(QStringLiteral("the folder holds no %1").arg(kDatabaseFileName));
    return files;
}

} // namespace

void readSource(const QString& source, int lockWaitSeconds,
                const std::function<void(const survey::Response&)>& each) {
    try {
        for (const QString& file : databaseFiles(platform::mapPath(source))) {
            platform::Connection connection(fileConnectionString(file));
            connection.setCommandTimeout(lockWaitSeconds);
            connection.open();
            survey::readResponses(connection, each);
        }
    } catch (const platform::Error& e) {
        // Only platform::Error gains the source's name, including one from databaseFiles; other
        // exceptions pass through unchanged.
        throw platform::Error(source + QStringLiteral(": ") + e.message());
    }
}

} // namespace sondix::results
