#pragma once
// What the facilitator's commands share on their command line: one parser (Qt's), --help and
// --version on each, one spelling of an option in every command, and usage errors that print
// the reason and the help to standard error and end with exit status 2.
#include <QCommandLineParser>
#include <QString>
#include <optional>
#include <stdexcept>

namespace sondix::tools {

inline constexpr int kUsageError = 2;

// A usage error found after parsing: a value out of range, an argument missing.
class UsageError : public std::invalid_argument {
public:
    explicit UsageError(const QString& reason);
};

class CommandLine {
public:
    // `name` is the command's ("sondix-collect"); `description` heads its help.
    CommandLine(const QString& name, const QString& description);

    QCommandLineParser& parser() { return parser_; }
    const QCommandLineParser& parser() const { return parser_; }

    // The seconds to wait for a locked database before giving up on it: --espera, also spelled
    // --timeout (sondix-collect's first spelling).
    void addWaitOption();
    // Its value, 1 to 3600, or `fallback` when not given. Throws UsageError.
    int waitSeconds(int fallback) const;
    // A whole number given to an option, or `fallback` when not given. Throws UsageError.
    int intValue(const QString& option, int fallback) const;

    // Parses the application's arguments. --help and --version print to standard output and
    // give 0, a usage error gives usageError(); nothing means the command goes on.
    std::optional<int> parse();
    // Prints "<name>: <reason>" and the help to standard error; gives kUsageError.
    int usageError(const QString& reason) const;

private:
    QString name_;
    QCommandLineParser parser_;
};

} // namespace sondix::tools
