/*
 * Builds one-line log entries and appends them to a file of limited size. An exception first gets
 * its engine code added and the secrets blanked, then goes through the text overload, which
 * flattens control characters and puts the time in front. The append step writes a line as it
 * receives it, so both must be done before.
 */
#include "sondix/station_log.h"

#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

namespace sondix {

namespace {

const QString kHidden = QStringLiteral("***");

} // namespace

QString stationLogFile() {
    return platform::mapPath(kStationFolder + QLatin1Char('\\') + kStationLogName);
}

void appendToStationLog(const QString& line, qint64 limit) {
    const QString file = stationLogFile();
    const QByteArray bytes = line.toUtf8() + '\n';
    const QFileInfo info(file);
    // The new line counts too: with a limit of 65536, a file of 65500 bytes and a line of 100
    // rotates first.
    if (info.exists() && info.size() + bytes.size() > limit) {
        // QFile::rename does not overwrite, so the older log has to go first. If the rename fails,
        // the line still goes to the current file.
        const QString older = file + QStringLiteral(".1");
        (void)QFile::remove(older);
        (void)QFile::rename(file, older);
    }
    QFile log(file);
    // Append mode: two station processes overlapping at the relaunch each add whole lines.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    (void)log.write(bytes);
}

QString stationLogLine(const QDateTime& when, const QString& what, const std::exception& cause,
                       const QStringList& secrets) {
    QString text = QString::fromUtf8(cause.what());
    if (const auto* database = dynamic_cast<const platform::DatabaseError*>(&cause);
        database && database->code() >= 0)
        text += QStringLiteral(" [código %1]").arg(database->code());
    // Blanked before line breaks become spaces; afterwards a comment of several lines would no
    // longer match. An empty secret is skipped because replacing an empty string would insert the
    // mask between all characters.
    for (const QString& secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, kHidden);
    }
    return stationLogLine(when, what, text);
}

QString stationLogLine(const QDateTime& when, const QString& what, const QString& cause) {
    // Line breaks become spaces; any other control character (a garbage concentrador.ini line
    // carries them into the cause) is written as \xNN, so a line is text a terminal shows as is.
    QString text;
    text.reserve(cause.size());
    for (const QChar c : cause) {
        // A tab (9) comes out as \x09, padded to two digits; a CR LF pair gives two spaces.
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n')
            text += QLatin1Char(' ');
        else if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            text += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    // Fixing the offset makes the ISO text carry it, which a plain local time would leave out.
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate) + QLatin1Char(' ') +
           what + QStringLiteral(": ") + text;
}

QString stationNoteLine(const QDateTime& when, const QString& what) {
    QString text = what;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate) + QLatin1Char(' ') +
           text;
}

QString forwardingFailureLine(const QDateTime& when, const std::exception& cause,
                              const QStringList& secrets) {
    return stationLogLine(when, QStringLiteral("No se pudo enviar al concentrador"), cause,
                          secrets);
}

} // namespace sondix
