#include "sondix/platform/files.h"

#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

namespace sondix::platform {

namespace {

[[noreturn]] void cannotOpen(const QString& file, const QString& reason) {
    throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(file, reason));
}

QString decode(const QByteArray& bytes) {
    struct Mark {
        QByteArrayView bytes;
        QStringDecoder::Encoding encoding;
    };
    static const Mark marks[] = {
        {QByteArrayView("\xEF\xBB\xBF", 3), QStringDecoder::Utf8},
        {QByteArrayView("\xFF\xFE", 2), QStringDecoder::Utf16LE},
        {QByteArrayView("\xFE\xFF", 2), QStringDecoder::Utf16BE},
    };
    for (const Mark& mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            QStringDecoder decoder(mark.encoding, QStringDecoder::Flag::Stateless);
            return decoder(QByteArrayView(bytes).sliced(mark.bytes.size()));
        }
    }
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

// Splits the way a string list loads text: every CR LF, LF or CR ends a line, and a final line
// end does not start another line. Empty text is still one (empty) line, the first line.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        lines.append(text.mid(pos, end - pos));
        pos = end;
        if (pos < n && text.at(pos) == QLatin1Char('\r'))
            ++pos;
        if (pos < n && text.at(pos) == QLatin1Char('\n'))
            ++pos;
    }
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// The Windows error number that stands for an errno of a folder operation.
int windowsErrorFor(int error) {
    switch (error) {
    case EEXIST:
        return 183; // ERROR_ALREADY_EXISTS
    case ENOENT:
    case ENOTDIR:
        return 3; // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
        return 5; // ERROR_ACCESS_DENIED
    case EROFS:
        return 19; // ERROR_WRITE_PROTECT
    case ENOSPC:
    case EDQUOT:
        return 112; // ERROR_DISK_FULL
    case ENAMETOOLONG:
        return 206; // ERROR_FILENAME_EXCED_RANGE
    case EINVAL:
        return 123; // ERROR_INVALID_NAME
    case ELOOP:
        return 1921; // ERROR_CANT_RESOLVE_FILENAME
    case EIO:
        return 1117; // ERROR_IO_DEVICE
    default:
        return 31; // ERROR_GEN_FAILURE
    }
}

} // namespace

bool fileExists(const QString& path) {
    return QFileInfo(mapPath(path)).isFile();
}

QStringList readTextLines(const QString& path) {
    const QString file = mapPath(path);
    const QFileInfo info(file);
    if (info.isDir())
        cannotOpen(file, QStringLiteral("It is a folder."));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        cannotOpen(file, f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(file, f.errorString()));
    return splitLines(decode(bytes));
}

void createFolder(const QString& path) {
    const QString folder = mapPath(path);
#ifndef Q_OS_WIN
    // A drive's root always exists on the system these paths come from. Should it fail to
    // appear here, mkdir below reports why.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        (void)QDir().mkpath(driveFolder(path.at(0)));
#endif
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0)
        throw IOError(windowsErrorFor(errno));
}

bool copyFile(const QString& source, const QString& target) {
    const QString from = mapPath(source);
    const QString to = mapPath(target);
    if (!QFileInfo(from).isFile())
        return false;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The copy is written beside the target and renamed over it, so a failed copy leaves the
    // old target whole.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return false;
    // The program keeps its execute permission, as a copy on the original system would.
    return QFile::setPermissions(to, in.permissions());
}

} // namespace sondix::platform
