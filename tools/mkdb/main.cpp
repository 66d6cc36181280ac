// Creates a fresh station database: both tables, one counter row, the database password's hash.
// It never overwrites a file. With --postgres it prepares a central server instead: the table
// and the two group roles, created when missing; running it again changes nothing.
#include "sondix/central/server.h"
#include "sondix/central/server_schema.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    const bool server = args.size() == 3 && args.at(1) == QStringLiteral("--postgres");
    if (args.size() != 2 && !server) {
        err << "usage: sondix-mkdb <path of the new DBEncuesta.mdb>\n"
               "       sondix-mkdb --postgres postgresql://USER@HOST[:PORT]/DATABASE[?...]\n";
        return 2;
    }
    try {
        if (server) {
            sondix::central::Session session(args.at(2), sondix::kConcentratorCommandTimeout);
            sondix::central::createServerSchema(session);
        } else {
            sondix::platform::createDatabase(args.at(1), sondix::databasePassword(),
                                             sondix::schema::freshDatabaseStatements());
        }
    } catch (const sondix::platform::Error& e) {
        err << "sondix-mkdb: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
