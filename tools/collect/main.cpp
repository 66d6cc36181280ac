// sondix-collect: adds to a concentrator every response of the given station databases that it
// does not hold yet, exactly once, one transaction per station database. See README.
#include "sondix/central/concentrator_opener.h"
#include "sondix/central/server.h"
#include "sondix/collect/collection.h"
#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"
#include "sondix/survey/database_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

namespace {

using namespace sondix;

constexpr int kAllCollected = 0;
constexpr int kSomethingSkipped = 1;
constexpr int kUsageError = 2;
constexpr int kDefaultTimeoutSeconds = 30;

const char* const kUsage =
    "usage: sondix-collect [--dry-run] [--timeout SECONDS] CONCENTRATOR SOURCE...\n"
    "  CONCENTRATOR  the folder holding the concentrator's DBEncuesta.mdb, or that file, or a\n"
    "                central server's URI (postgresql://...), as line 1 of concentrador.ini\n"
    "  SOURCE        a station database file, or a folder searched for DBEncuesta.mdb files\n"
    "  Paths may be written in Windows form (C:\\VEXA_Encuesta, \\\\server\\share) or POSIX form.\n"
    "  --dry-run     count what would be added, change nothing\n"
    "  --timeout S   seconds to wait for a locked file before giving up on it (default 30)\n"
    "Exit status: 0 every source collected, 1 something skipped, 2 usage error.\n";

struct Arguments {
    bool dryRun = false;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    QString concentrator;
    QStringList sources;
};

// Fills `arguments`, or returns the usage error's text.
QString parse(const QStringList& args, Arguments& arguments) {
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (optionsEnded || !arg.startsWith(QStringLiteral("--"))) {
            positional.append(arg);
        } else if (arg == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (arg == QStringLiteral("--dry-run")) {
            arguments.dryRun = true;
        } else if (arg == QStringLiteral("--timeout") ||
                   arg.startsWith(QStringLiteral("--timeout="))) {
            QString value;
            if (arg.contains(QLatin1Char('=')))
                value = arg.section(QLatin1Char('='), 1);
            else if (++i < args.size())
                value = args.at(i);
            bool ok = false;
            arguments.timeoutSeconds = value.toInt(&ok);
            if (!ok || arguments.timeoutSeconds < 1 || arguments.timeoutSeconds > 3600)
                return QStringLiteral("--timeout takes a number of seconds from 1 to 3600");
        } else {
            return QStringLiteral("unknown option %1").arg(arg);
        }
    }
    if (positional.size() < 2)
        return QStringLiteral("a concentrator and at least one source are needed");
    arguments.concentrator = positional.takeFirst();
    arguments.sources = positional;
    return QString();
}

int run(const Arguments& arguments, QTextStream& out, QTextStream& err) {
    // A server URI as line 1 of concentrador.ini writes it, or a folder or its DBEncuesta.mdb.
    const std::optional<QString> line = central::isServerUri(arguments.concentrator)
                                            ? std::optional<QString>(arguments.concentrator)
                                            : collect::concentratorFolderOf(arguments.concentrator);
    if (!line) {
        err << "sondix-collect: " << arguments.concentrator
            << " is neither a folder, a DBEncuesta.mdb nor a server URI\n"
            << kUsage;
        return kUsageError;
    }
    std::unique_ptr<survey::Concentrator> concentrator;
    try {
        concentrator = central::openConcentrator(*line, arguments.timeoutSeconds);
    } catch (const platform::Error& e) {
        err << "sondix-collect: the concentrator cannot be opened: " << e.message() << '\n';
        return kSomethingSkipped;
    }

    // Every database file named, each once, in the order given.
    struct Source {
        QString file;
        bool found = true;
    };
    QList<Source> sources;
    QSet<QString> seen;
    for (const QString& argument : arguments.sources) {
        const QStringList files = survey::databaseFilesOf(argument);
        if (files.isEmpty())
            sources.append({platform::mapPath(argument), false});
        for (const QString& file : files) {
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
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << kUsage;
        return kAllCollected;
    }
    Arguments arguments;
    const QString usageError = parse(args, arguments);
    if (!usageError.isEmpty()) {
        err << "sondix-collect: " << usageError << '\n' << kUsage;
        return kUsageError;
    }
    return run(arguments, out, err);
}
