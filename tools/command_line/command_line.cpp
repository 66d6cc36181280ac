/*
 * Wraps Qt's parser so that commands treat their arguments alike. A command declares its options,
 * calls parse() and returns at once if that gives an exit status. waitSeconds() and intValue()
 * read the parsed values, so they come after parse(). A bad value throws UsageError, whose text
 * the caller can pass to usageError() for exit status 2.
 */
#include "sondix/tools/command_line.h"

#include <QCoreApplication>
#include <QTextStream>

namespace sondix::tools {

namespace {

const QString kWait = QStringLiteral("espera");
constexpr int kLongestWaitSeconds = 3600;

} // namespace

UsageError::UsageError(const QString& reason) : std::invalid_argument(reason.toStdString()) {}

CommandLine::CommandLine(const QString& name, const QString& description) : name_(name) {
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(SONDIX_VERSION));
    parser_.setApplicationDescription(description);
    parser_.addHelpOption();
    parser_.addVersionOption();
}

void CommandLine::addWaitOption() {
    // Both names belong to one option, so isSet() and value() asked for kWait also find a value
    // given as --timeout.
    parser_.addOption({{kWait, QStringLiteral("timeout")},
                       QStringLiteral("Seconds to wait for a locked database before giving up "
                                      "on it (1 to %1, default 30).")
                           .arg(kLongestWaitSeconds),
                       QStringLiteral("SECONDS")});
}

int CommandLine::waitSeconds(int fallback) const {
    const int seconds = intValue(kWait, fallback);
    // The check covers the fallback too: 1 and 3600 pass, 0 and 3601 throw.
    if (seconds < 1 || seconds > kLongestWaitSeconds)
        throw UsageError(QStringLiteral("--%1 takes a number of seconds from 1 to %2")
                             .arg(kWait)
                             .arg(kLongestWaitSeconds));
    return seconds;
}

int CommandLine::intValue(const QString& option, int fallback) const {
    if (!parser_.isSet(option))
        return fallback;
    bool ok = false;
    // toInt() also clears ok for an empty, fractional or overflowing value, so "30s" is refused
    // instead of being read as 30.
    const int value = parser_.value(option).toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("--%1 takes a whole number").arg(option));
    return value;
}

std::optional<int> CommandLine::parse() {
    // Unlike process(), Qt's parse() does not end the program, which leaves errors, help and
    // version to this method.
    if (!parser_.parse(QCoreApplication::arguments()))
        return usageError(parser_.errorText());
    QTextStream out(stdout);
    if (parser_.isSet(QStringLiteral("help")) || parser_.isSet(QStringLiteral("help-all"))) {
        out << parser_.helpText();
        return 0;
    }
    if (parser_.isSet(QStringLiteral("version"))) {
        out << name_ << ' ' << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    return std::nullopt;
}

int CommandLine::usageError(const QString& reason) const {
    QTextStream(stderr) << name_ << ": " << reason << '\n' << parser_.helpText();
    return kUsageError;
}

} // namespace sondix::tools
