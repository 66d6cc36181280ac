#pragma once
// sondix.log, beside the station database: why a forwarding failed, or why the kiosk session
// started the station again, for whoever looks after the station. The respondent only ever sees
// the designed message. One line per event: the time, what happened and its cause (for a
// database, the engine's code and message and the file). Never an answer, a comment or the
// password.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>

namespace sondix {

// Above this size the log moves aside to sondix.log.1 (replacing the older one) before the next
// line is written, so a station keeps at most about twice this much.
inline constexpr qint64 kStationLogLimit = qint64{64} * 1024;

// The log file as this system names it.
QString stationLogFile();

// Appends one line to the log, rotating it first when it has grown past the limit. Never
// throws: a log that cannot be written is left out, and the save goes on as designed.
void appendToStationLog(const QString& line, qint64 limit = kStationLogLimit);

// One line of the log: the time with its offset, what happened, then the cause (its message with
// what was done on which file, and the engine's code when it has one). Every text in `secrets`
// (the password, the response's comments) is blanked out of it, and so are line breaks.
QString stationLogLine(const QDateTime& when, const QString& what, const std::exception& cause,
                       const QStringList& secrets);
// One line of the log with its cause as text (line breaks blanked out).
QString stationLogLine(const QDateTime& when, const QString& what, const QString& cause);
// A line without a cause: the time with its offset, then what happened.
QString stationNoteLine(const QDateTime& when, const QString& what);
// The line for a failed forwarding.
QString forwardingFailureLine(const QDateTime& when, const std::exception& cause,
                              const QStringList& secrets);

} // namespace sondix
