#include "sondix/results/publication/pending_file.h"

#include "sondix/platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sondix::results {

namespace {

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& target, const QString& why) {
    throw platform::Error(
        QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(target), why));
}

// A target's earlier file, kept in a private folder beside it until every output is in place.
struct Earlier {
    std::unique_ptr<QTemporaryDir> folder; // none when the target did not exist
    QString path;
};

Earlier keepAside(const QString& target) {
    const QByteArray name = QFile::encodeName(target);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0) {
        if (errno == ENOENT)
            return {};
        fail(target, systemMessage(errno));
    }
    // A folder in the way is left alone: the rename over it fails and changes nothing.
    if (S_ISDIR(status.st_mode))
        return {};
    const QFileInfo info(target);
    Earlier earlier{std::make_unique<QTemporaryDir>(info.absolutePath() + QStringLiteral("/.") +
                                                    info.fileName() + QStringLiteral(".XXXXXX")),
                    {}};
    if (!earlier.folder->isValid())
        fail(target, earlier.folder->errorString());
    earlier.path = earlier.folder->filePath(info.fileName());
    // A second name for the same file; a copy where the file system has no hard links.
    if (::link(name.constData(), QFile::encodeName(earlier.path).constData()) != 0) {
        const int error = errno;
        if (!QFile::copy(target, earlier.path))
            fail(target, systemMessage(error));
    }
    return earlier;
}

bool rename(const QString& from, const QString& to) {
    // rename() replaces the target atomically; QFile::rename would refuse an existing one.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

namespace {

// The process's umask, read once (setting it is the only way to read it) while no other thread
// makes files: the first output is opened before the sources are read.
mode_t processUmask() {
    static const mode_t mask = [] {
        const mode_t current = ::umask(0077);
        ::umask(current);
        return current;
    }();
    return mask;
}

} // namespace

PendingFile::PendingFile(const QString& target, Access access) : target_(target) {
    const QFileInfo info(target);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        fail(target, file.errorString());
    path_ = file.fileName();
    // A temporary file is made for its owner alone; a shared page gets a new file's usual mode.
    if (access == Access::Usual &&
        ::fchmod(file.handle(), static_cast<mode_t>(0666) & ~processUmask()) != 0) {
        const int error = errno;
        QFile::remove(path_);
        fail(target, systemMessage(error));
    }
}

PendingFile::~PendingFile() {
    if (!committed_)
        QFile::remove(path_);
}

void PendingFile::commitAll(std::span<PendingFile* const> files) {
    std::vector<Earlier> earlier;
    earlier.reserve(files.size());
    for (const PendingFile* file : files)
        earlier.push_back(keepAside(file->target_));

    for (std::size_t i = 0; i < files.size(); ++i) {
        if (rename(files[i]->path_, files[i]->target_))
            continue;
        QString why = systemMessage(errno);
        // The targets already replaced get their earlier files back (the folders they were
        // kept in go with `earlier`); a target that did not exist goes again.
        for (std::size_t j = i; j-- > 0;) {
            const QString& target = files[j]->target_;
            Earlier& kept = earlier[j];
            if (kept.folder ? rename(kept.path, target)
                            : ::unlink(QFile::encodeName(target).constData()) == 0)
                continue;
            const int error = errno;
            why += QStringLiteral("; %1 could not be put back (%2)")
                       .arg(QDir::toNativeSeparators(target), systemMessage(error));
            if (kept.folder) {
                kept.folder->setAutoRemove(false);
                why += QStringLiteral(", its earlier file is %1")
                           .arg(QDir::toNativeSeparators(kept.path));
            }
        }
        fail(files[i]->target_, why);
    }
    for (PendingFile* file : files)
        file->committed_ = true;
}

} // namespace sondix::results
