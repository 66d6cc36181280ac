// sondix-collect: adds to a concentrator every response of the given station databases that it
// does not hold yet, exactly once, one transaction per station database. See README.
#include "sondix/central/concentrator_opener.h"
#include "sondix/central/server.h"
#include "sondix/collect/collection.h"
#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"
#include "sondix/survey/database_files.h"
#include "sondix/tools/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

namespace {

using namespace sondix;

// Turns the command line into Arguments, opens the concentrator, expands the sources into a list
// of database files and passes the found ones to a single Collection in order. main() only parses
// and checks; run() does the work and chooses the exit status. The concentrator is opened before
// any source is looked up, so a bad one ends the run early. A source without a database does not
// stop the others: it becomes a skipped result, and the totals carry it to the exit status.
constexpr int kAllCollected = 0;
// Also returned when the concentrator cannot be opened, in which case no source has been tried.
constexpr int kSomethingSkipped = 1;
constexpr int kDefaultTimeoutSeconds = 30;

const char* const kDescription =
    "Adds to a concentrator every response of the given station databases that it does not hold "
    "yet, exactly once, one transaction per station database. Paths may be written in Windows "
    "form (C:\\VEXA_Encuesta, \\\\server\\share) or POSIX form.\n\n"
    "Exit status: 0 every source collected, 1 something skipped, 2 usage error.";

struct Arguments {
    bool dryRun = false;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    QString concentrator;
    QStringList sources;
};

int run(const tools::CommandLine& commandLine, const Arguments& arguments, QTextStream& out,
        QTextStream& err) {
    // A server URI as line 1 of concentrador.ini writes it, or a folder or its DBEncuesta.mdb.
    const std::optional<QString> line = central::isServerUri(arguments.concentrator)
                                            ? std::optional<QString>(arguments.concentrator)
                                            : collect::concentratorFolderOf(arguments.concentrator);
    if (!line)
        return commandLine.usageError(
            arguments.concentrator +
            QStringLiteral(" is neither a folder, a DBEncuesta.mdb nor a server URI"));
    // Declared outside the try block because the collection below works on this object until run()
    // returns.
    std::unique_ptr<survey::Concentrator> concentrator;
    try {
        concentrator = central::openConcentrator(*line, arguments.timeoutSeconds);
    } catch (const platform::Error& e) {
        err << "sondix-collect: the concentrator cannot be opened: " << e.message() << '\n';
        return kSomethingSkipped;
    }

    // Every database file named, each once, in the order given.
    struct Source {
        // With `found` false this holds the mapped argument itself, kept so that the report can
        // name it.
        QString file;
        bool found = true;
    };
    QList<Source> sources;
    QSet<QString> seen;
    for (const QString& argument : arguments.sources) {
        const QStringList files = survey::databaseFilesOf(argument);
        // An argument that yields no file still gets an entry, so it counts in the progress
        // numbers and ends as a skipped source instead of vanishing.
        if (files.isEmpty())
            sources.append({platform::mapPath(argument), false});
        for (const QString& file : files) {
            // The canonical path resolves links and relative parts, so a folder and the database
            // inside it, both given, lead to one entry. It is empty for a file that does not
            // exist; such files bypass the duplicate test, or the second of them would be dropped
            // as a repeat of the first.
            const QString canonical = QFileInfo(file).canonicalFilePath();
            if (canonical.isEmpty() || !seen.contains(canonical))
                sources.append({file, true});
            seen.insert(canonical);
        }
    }

    collect::Collection collection(*concentrator, arguments.dryRun, arguments.timeoutSeconds);
    collect::Totals totals;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const Source& source = sources.at(i);
        // Progress goes to the error stream and results to standard output, so the results can be
        // redirected alone. The flush shows the line, such as "[2/5] " and the file, before the
        // collecting starts.
        err << '[' << (i + 1) << '/' << sources.size() << "] " << source.file << '\n';
        err.flush();
        collect::SourceResult result;
        if (source.found) {
            result = collection.collect(source.file);
        } else {
            result.file = source.file;
            result.state = collect::SourceResult::State::Skipped;
            result.reason = QStringLiteral("no DBEncuesta.mdb in this folder");
        }
        // Skipped sources must be added too, since the exit status depends on totals.skipped.
        totals.add(result);
        out << collect::describe(result, arguments.dryRun) << '\n';
        out.flush();
    }
    out << collect::describe(totals, arguments.dryRun) << '\n';
    return totals.skipped == 0 ? kAllCollected : kSomethingSkipped;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tools::CommandLine commandLine(QStringLiteral("sondix-collect"),
                                   QString::fromUtf8(kDescription));
    QCommandLineParser& parser = commandLine.parser();
    parser.addOption(
        {QStringLiteral("dry-run"), QStringLiteral("Count what would be added, change nothing.")});
    commandLine.addWaitOption();
    parser.addPositionalArgument(
        QStringLiteral("CONCENTRATOR"),
        QStringLiteral("The folder holding the concentrator's DBEncuesta.mdb, or that file, or a "
                       "central server's URI (postgresql://...), as line 1 of concentrador.ini."));
    parser.addPositionalArgument(
        QStringLiteral("SOURCE"),
        QStringLiteral("A station database file, or a folder searched for DBEncuesta.mdb files."),
        QStringLiteral("SOURCE..."));
    // A value here means the run ends now with that status; without one, parsing goes on to the
    // arguments below.
    if (const std::optional<int> done = commandLine.parse())
        return *done;

    Arguments arguments;
    try {
        arguments.dryRun = parser.isSet(QStringLiteral("dry-run"));
        arguments.timeoutSeconds = commandLine.waitSeconds(kDefaultTimeoutSeconds);
        arguments.sources = parser.positionalArguments();
        // The concentrator is still the first element of this list, so two entries are the least
        // that name a concentrator and one source.
        if (arguments.sources.size() < 2)
            throw tools::UsageError(
                QStringLiteral("a concentrator and at least one source are needed"));
    } catch (const tools::UsageError& e) {
        return commandLine.usageError(QString::fromUtf8(e.what()));
    }
    // Removes the concentrator from the front and leaves the sources alone in the list; the size
    // check above guarantees there is an element to take.
    arguments.concentrator = arguments.sources.takeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return run(commandLine, arguments, out, err);
}
