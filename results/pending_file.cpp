/*
 * Writes a target by way of a temporary file beside it: the constructor makes the file, the caller
 * fills it through its path, and commit() renames it over the target. Without a successful commit
 * the destructor deletes it.
 */
#include "sondix/results/pending_file.h"

#include "sondix/platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sondix::results {

PendingFile::PendingFile(const QString& target) : target_(target) {
    const QFileInfo info(target);
    // The same folder keeps both names on one file system, which rename() needs.
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    // Otherwise the file would vanish with this local object when the constructor ends.
    file.setAutoRemove(false);
    if (!file.open())
        throw platform::Error(QStringLiteral("Cannot write %1: %2")
                                  .arg(QDir::toNativeSeparators(target), file.errorString()));
    path_ = file.fileName();
}

PendingFile::~PendingFile() {
    if (!committed_)
        QFile::remove(path_);
}

void PendingFile::commit() {
    // rename() replaces the target atomically; QFile::rename would refuse an existing one.
    if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) !=
        0)
        throw platform::Error(QStringLiteral("Cannot write %1: %2")
                                  .arg(QDir::toNativeSeparators(target_),
                                       QString::fromLocal8Bit(std::strerror(errno))));
    committed_ = true;
}

} // namespace sondix::results
