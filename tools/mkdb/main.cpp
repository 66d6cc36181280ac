// Creates a fresh station database: both tables, one counter row, the database password's hash.
// It never overwrites a file. With --postgres it prepares a central server instead: the tables
// and the two group roles, created when missing; running it again changes nothing.
#include "sondix/central/server.h"
#include "sondix/central/server_schema.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/tools/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sondix::tools::CommandLine commandLine(
        QStringLiteral("sondix-mkdb"),
        QStringLiteral("Creates a fresh DBEncuesta.mdb (it never overwrites a file), or with "
                       "--postgres prepares a central server: the table of responses, the surveys' "
                       "publication ledgers and the two group roles, "
                       "created when missing."));
    // A reference to the parser inside commandLine, not a copy: what is added through it is what
    // commandLine.parse() sees. All options must be added before that call.
    QCommandLineParser& parser = commandLine.parser();
    parser.addOption({QStringLiteral("postgres"),
                      QStringLiteral("Prepare the central server at URI "
                                     "(postgresql://USER@HOST[:PORT]/DATABASE) instead of a "
                                     "file."),
                      QStringLiteral("URI")});
    // The brackets in [FILE] only shape the help text. The parser does not enforce how many files
    // are given, hence the count further down.
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The path of the new DBEncuesta.mdb."),
                                 QStringLiteral("[FILE]"));
    if (const std::optional<int> done = commandLine.parse())
        return *done;
    const bool server = parser.isSet(QStringLiteral("postgres"));
    const QStringList files = parser.positionalArguments();
    // The option decides how many files are right: none with --postgres, exactly one without it.
    // So --postgres URI with a FILE (1 against 0) and a bare command (0 against 1) both end as
    // usage errors, before anything is opened or created.
    if (files.size() != (server ? 0 : 1))
        return commandLine.usageError(server ? QStringLiteral("--postgres takes no FILE")
                                             : QStringLiteral("name one FILE, or --postgres URI"));
    try {
        if (server) {
            // The session lasts until the end of this block, so it is open for the whole of
            // createServerSchema(). A platform::Error from either call reaches the handler below.
            sondix::central::Session session(parser.value(QStringLiteral("postgres")),
                                             sondix::kConcentratorCommandTimeout);
            sondix::central::createServerSchema(session);
        } else {
            sondix::platform::createDatabase(files.first(), sondix::databasePassword(),
                                             sondix::schema::freshDatabaseStatements());
        }
    } catch (const sondix::platform::Error& e) {
        // A failure of the work itself gives 1 and its message alone; the help is printed only for
        // usage errors, which give 2.
        QTextStream(stderr) << "sondix-mkdb: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
