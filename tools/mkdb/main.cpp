// Creates a fresh station database: both tables, one counter row, the database password's hash.
// It never overwrites a file.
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
    if (args.size() != 2) {
        err << "usage: sondix-mkdb <path of the new DBEncuesta.mdb>\n";
        return 2;
    }
    try {
        sondix::platform::createDatabase(args.at(1), sondix::databasePassword(),
                                         sondix::schema::freshDatabaseStatements());
    } catch (const sondix::platform::Error& e) {
        err << "sondix-mkdb: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
