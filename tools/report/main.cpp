// sondix-report: the survey's results from one or more databases, as an HTML report people can
// read and as exports for analysts.
#include "sondix/platform/error.h"
#include "sondix/results/publication/producer.h"
#include "sondix/tools/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTextStream>
#include <stdexcept>
#include <unistd.h>

namespace {

const char* const kDescription =
    "Computes the survey's results from one or more sources: a concentrator, station databases, "
    "or folders searched for DBEncuesta.mdb. A response found in several sources counts once. A "
    "source that cannot be read fails the whole command and no output is written.\n\n"
    "The HTML report shows figures only, never rows, and applies the anonymity rules: no figure "
    "of a group of fewer than --min-grupo people, complementary hiding in every breakdown, and "
    "comments only when a question has at least --min-comentarios of them.\n\n"
    "WARNING: the raw exports (--csv, --xlsx) hold every response as stored and are NOT "
    "anonymised. They are for the consultancy's own analysts; share the HTML report instead.";

} // namespace

// Gathers the command line into one Request, checks that its parts fit together, and hands it to
// produce(), which does the work. The exit status is 0 when the results are produced, 1 for a
// platform::Error and 2 for an invalid_argument, whether that comes from the checks here or from
// produce().
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    sondix::tools::CommandLine commandLine(QStringLiteral("sondix-report"),
                                           QString::fromUtf8(kDescription));
    QCommandLineParser& parser = commandLine.parser();
    parser.addPositionalArgument(QStringLiteral("SOURCE"),
                                 QStringLiteral("A database file or a folder holding one."),
                                 QStringLiteral("SOURCE..."));
    // With a value name the option takes an argument, as html takes FILE; without one it is a
    // plain switch, as etiquetas is, to be read with isSet().
    const auto option = [&](const char* name, const char* help, const char* value = nullptr) {
        if (value)
            parser.addOption(
                {QString::fromLatin1(name), QString::fromUtf8(help), QString::fromLatin1(value)});
        else
            parser.addOption({QString::fromLatin1(name), QString::fromUtf8(help)});
    };
    option("html", "Write the report (self-contained HTML) to FILE.", "FILE");
    option(
        "participacion",
        "Write the site's number of responses and, with --plantilla, its response rate to "
        "FILE: to follow fieldwork; recorded nowhere, it holds back no figure of a later report.",
        "FILE");
    option("cifras", "Write every figure the report shows as JSON to FILE (anonymised like it).",
           "FILE");
    option("encuesta",
           "Name of the survey (default \"encuesta\"): its publication ledger, kept with its "
           "data (registro-NAME.json beside the first source; for a server, the survey's row "
           "in its table sondix_registros), holds every earlier report's publication. One kept "
           "under $XDG_DATA_HOME/sondix/registros/, where earlier versions kept every ledger, "
           "is carried over. A new name starts a new survey's ledger.",
           "NAME");
    option("registro", "Keep the publication ledger in FILE instead.", "FILE");
    option("anterior",
           "An earlier survey's data (a source as SOURCE is; repeat for several) to compare "
           "with: each figure shows its change since then. The earlier figures are a new "
           "publication of that survey, audited against its own ledger.",
           "SOURCE");
    option("encuesta-anterior",
           "Name of the earlier survey (default \"encuesta\"), whose ledger --anterior uses.",
           "NAME");
    option("registro-anterior", "The earlier survey's publication ledger is FILE.", "FILE");
    option("titulo",
           "The survey's name and period as the report's pages show them, printed on every page "
           "(\"Encuesta de clima laboral, noviembre de 2026\").",
           "TEXT");
    option("csv", "Write every response as CSV to FILE (not anonymised).", "FILE");
    option("etiquetas", "Write option labels instead of codes in --csv and --xlsx.");
    option("libro", "Write the codebook as CSV to FILE.", "FILE");
    option("xlsx",
           "Write responses and codebook to FILE (not anonymised); with --html or --cifras, also "
           "their per-question summary.",
           "FILE");
    option("plantilla",
           "The staff list, for response rates: a CSV of headcounts, the headcount last. A first "
           "line naming the columns before it (Departamento, Planta, Turno, in any order) gives "
           "plants, shifts and their crews (a plant's or a department's shift) too; two columns "
           "without one give department and headcount.",
           "FILE");
    option("por",
           "Write a page for each group of COLUMN (Departamento, Planta, Turno, Clasificacion) or "
           "of two columns crossed (Planta,Turno or Departamento,Turno) into --carpeta; repeat "
           "for several. Each page is part of the same publication as the report, audited with "
           "it.",
           "COLUMN");
    option("alcance",
           "Write the page of one group, COLUMN=GROUP (Departamento=PRODUCCION, "
           "Planta=LINEA ROBLE,Turno=PRIMERO), into --carpeta; repeat for several.",
           "COLUMN=GROUP");
    option("carpeta", "The folder of the pages of --por and --alcance (made if missing).", "DIR");
    option("min-grupo", "Smallest group whose figures are shown (default 5, at least 3).", "N");
    option("min-comentarios", "Fewest comments for a question's comments to be shown (default 10).",
           "N");
    // Has to be declared before parse(), or --espera would be rejected as unknown and
    // waitSeconds() would have nothing to read.
    commandLine.addWaitOption();
    if (const std::optional<int> done = commandLine.parse())
        return *done;

    // Starts with the defaults of Request. Fields that must keep their default when an option is
    // absent are handled separately below, since value() would replace them with an empty string.
    sondix::results::Request request;
    // The block also covers intValue() and waitSeconds(): UsageError derives from
    // invalid_argument, so their errors and those thrown here end in the same handler.
    try {
        request.sources = parser.positionalArguments();
        // value() gives an empty string for an option that was not given. The checks below rely on
        // this: an empty path means that the output was not asked for.
        request.html = parser.value(QStringLiteral("html"));
        request.figures = parser.value(QStringLiteral("cifras"));
        request.participation = parser.value(QStringLiteral("participacion"));
        request.ledger = parser.value(QStringLiteral("registro"));
        // Assigned only when given, so that the default name survives. An option given with an
        // empty name is still assigned, and then refused by the pattern below.
        if (parser.isSet(QStringLiteral("encuesta")))
            request.survey = parser.value(QStringLiteral("encuesta"));
        // values() returns every occurrence in the order given, which is what lets --anterior be
        // repeated; --por and --alcance are read the same way.
        request.earlier = parser.values(QStringLiteral("anterior"));
        request.earlierLedger = parser.value(QStringLiteral("registro-anterior"));
        if (parser.isSet(QStringLiteral("encuesta-anterior")))
            request.earlierSurvey = parser.value(QStringLiteral("encuesta-anterior"));
        // The name becomes part of a file name, registro-NAME.json, so it may hold no slash or
        // space. "clima-2026" passes, while "clima/2026", an empty name or one of 65 characters
        // does not.
        static const QRegularExpression surveyName(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
        // Both names are checked, given or not, so the defaults in Request have to satisfy the
        // pattern as well. The pattern allows dots anywhere, hence the separate test that refuses
        // a leading one, as in ".clima".
        for (const QString& name : {request.survey, request.earlierSurvey}) {
            if (!surveyName.match(name).hasMatch() || name.startsWith(QLatin1Char('.')))
                throw std::invalid_argument(
                    "--encuesta and --encuesta-anterior take letters, digits, '.', '_' and '-'");
        }
        request.csv = parser.value(QStringLiteral("csv"));
        request.codebook = parser.value(QStringLiteral("libro"));
        request.xlsx = parser.value(QStringLiteral("xlsx"));
        request.staffList = parser.value(QStringLiteral("plantilla"));
        request.title = parser.value(QStringLiteral("titulo")).trimmed();
        request.areasBy = parser.values(QStringLiteral("por"));
        request.areaScopes = parser.values(QStringLiteral("alcance"));
        request.folder = parser.value(QStringLiteral("carpeta"));
        request.labels = parser.isSet(QStringLiteral("etiquetas"));
        // The current value of each rule is passed as its own fallback, so an absent option leaves
        // it unchanged. intValue() checks that the text is a whole number, not its range.
        request.rules.minGroup =
            commandLine.intValue(QStringLiteral("min-grupo"), request.rules.minGroup);
        request.rules.minComments =
            commandLine.intValue(QStringLiteral("min-comentarios"), request.rules.minComments);
        // The default in Request goes through the same check of 1 to 3600 as a value from the
        // command line.
        request.lockWaitSeconds = commandLine.waitSeconds(request.lockWaitSeconds);
        if (request.sources.isEmpty())
            throw std::invalid_argument("name at least one SOURCE");
        // Any one of the seven outputs is enough, --participacion included. An output added to
        // Request later must be added to this condition too, or asking for it alone would be
        // refused.
        if (request.html.isEmpty() && request.figures.isEmpty() && request.csv.isEmpty() &&
            request.codebook.isEmpty() && request.xlsx.isEmpty() && request.folder.isEmpty() &&
            request.participation.isEmpty())
            throw std::invalid_argument("name at least one output: --html, --cifras, --csv, "
                                        "--libro, --xlsx, --carpeta or --participacion");
        // A comparison needs an output that shows figures. With --csv, --libro, --xlsx or
        // --participacion alone, --anterior is therefore a usage error.
        if (!request.earlier.isEmpty() && request.html.isEmpty() && request.figures.isEmpty() &&
            request.folder.isEmpty())
            throw std::invalid_argument(
                "--anterior compares the figures of --html, --cifras or --carpeta");
        // The reverse case: a ledger is named but there is no earlier survey to use it. The survey
        // name is tested with isSet() because its field can hold a default, whereas the ledger's
        // field is empty unless a path was given.
        if (request.earlier.isEmpty() &&
            (parser.isSet(QStringLiteral("encuesta-anterior")) || !request.earlierLedger.isEmpty()))
            throw std::invalid_argument(
                "--encuesta-anterior and --registro-anterior name the ledger of --anterior");
    } catch (const std::invalid_argument& e) {
        // UsageError stores its text as UTF-8, so it is decoded as UTF-8 here to keep accented
        // letters intact.
        return commandLine.usageError(QString::fromUtf8(e.what()));
    }

    // On a terminal, a line that says how far the work is, rewritten in place and cleared at
    // the end; never into a file or a pipe.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    // Standard error is the stream tested, so the progress line still shows when standard output
    // is redirected. Otherwise request.progress is left as Request sets it. The function keeps a
    // reference to err, which outlives the call to produce().
    if (terminal)
        request.progress = [&err](const QString& stage) {
            // The carriage return goes back to the start of the line and the escape sequence
            // erases what is left to the right of the new text, so a short stage leaves no tail of
            // a longer one. Without the flush the text would wait in the stream's buffer.
            err << "\rsondix-report: " << stage << "\x1b[K";
            err.flush();
        };
    // Called on each way out of produce() that is handled below, before anything else is printed,
    // so that messages do not run into the last progress text. Off a terminal it writes nothing.
    const auto clearProgress = [&] {
        if (terminal) {
            err << "\r\x1b[K";
            err.flush();
        }
    };
    try {
        // The time is read once, here, and passed in with the request.
        const sondix::results::Outcome outcome =
            sondix::results::produce(request, QDateTime::currentDateTime());
        clearProgress();
        // Damaged values do not fail the command: each is listed on standard error with its
        // response's id, key and value, their number appears in the summary, and the exit status
        // stays 0.
        for (const sondix::results::Damage& damage : outcome.damaged)
            err << "sondix-report: damaged value, left out: " << damage.id << " " << damage.key
                << " = " << damage.value << "\n";
        out << outcome.responses << " responses (" << outcome.rowsRead << " rows read, "
            << outcome.duplicates << " duplicates merged, " << outcome.damaged.size()
            << " damaged values)\n";
        // The reminder is printed for each raw export that was asked for, so a command with both
        // --csv and --xlsx prints it twice, once with each path.
        for (const QString& raw : {request.csv, request.xlsx}) {
            if (!raw.isEmpty())
                out << QDir::toNativeSeparators(raw)
                    << ": individual answers as stored, NOT anonymised: not to be shared as "
                       "results (share the HTML report)\n";
        }
    } catch (const sondix::platform::Error& e) {
        clearProgress();
        err << "sondix-report: " << e.message() << "\n";
        return 1;
    } catch (const std::invalid_argument& e) {
        // An invalid_argument from produce() also gives status 2, but only its message is printed,
        // without the help that usageError() would add.
        clearProgress();
        err << "sondix-report: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
