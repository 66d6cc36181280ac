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

// Windows-1252: Latin-1 but for 0x80..0x9F. The five bytes it leaves undefined stand for the
// control characters of the same number, as Windows decodes them.
QString fromWindows1252(QByteArrayView bytes) {
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : char16_t{byte});
    }
    return text;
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
    // Without a mark: UTF-8 when the bytes are valid UTF-8, else the 8-bit code page of the
    // Windows systems that write these files.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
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
    try {
        return QFileInfo(mapPath(path)).isFile();
    } catch (const Error&) {
        return false; // a path that names no place holds no file
    }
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
    return textLines(bytes);
}

QStringList textLines(const QByteArray& bytes) {
    return splitLines(decode(bytes));
}

void createFolder(const QString& path) {
    const QString folder = mapPath(path);
#ifndef Q_OS_WIN
    // A drive's root always exists on the system these paths come from. Should it fail to
    // appear here, mkdir below reports why.
    if (const std::optional<QChar> drive = driveLetterOf(path))
        (void)QDir().mkpath(driveFolder(*drive));
#endif
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0)
        throw IOError(windowsErrorFor(errno));
}

void copyFile(const QString& source, const QString& target) {
    const QString from = mapPath(source);
    const QString to = mapPath(target);
    const auto failed = [&](const QString& reason) {
        throw Error(QStringLiteral("Cannot copy file \"%1\" to \"%2\". %3").arg(from, to, reason));
    };
    const QFileInfo info(from);
    if (!info.exists())
        failed(QStringLiteral("The file does not exist."));
    if (!info.isFile())
        failed(QStringLiteral("It is not a file."));
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        failed(in.errorString());
    // The copy is written beside the target and renamed over it, so a failed copy leaves the
    // old target whole.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        failed(out.errorString());
    QByteArray chunk;
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            failed(out.errorString());
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        failed(in.errorString());
    }
    if (!out.commit())
        failed(out.errorString());
    // The program keeps its execute permission, as a copy on the original system would.
    if (!QFile::setPermissions(to, in.permissions()))
        failed(QStringLiteral("Its permissions could not be set."));
}

} // namespace sondix::platform
