/*
 * Builds repeatable survey rows and the fresh database files that hold them, so a test can make a
 * row again from its numbers and compare it with what was stored.
 */
#include "sample.h"

#include "sondix/platform/database.h"
#include "sondix/platform/paths.h"
#include "sondix/schema.h"
#include "sondix/station.h"

#include <QDir>

namespace sondix::test {

survey::Response sampleResponse(int machine, int n, int variant) {
    survey::Response response;
    response.id = QStringLiteral("M%1-%2").arg(machine).arg(n);
    // For n = 5 the answers run 5, 0, 1, 2 and so on, within 0 to 5.
    for (std::size_t i = 0; i < response.answers.size(); ++i)
        response.answers[i] = static_cast<int>((i + static_cast<std::size_t>(n)) % 6);
    response.answers[10] += variant;
    response.comments[0] = n % 3 == 0 ? QStringLiteral("Sin Comentarios")
                                      : QStringLiteral("Comentario número %1").arg(n);
    response.comments[1] = QStringLiteral("Sin Comentarios");
    return response;
}

void makeConcentrator(const QString& shareFolder, bool withIdIndex) {
    QDir().mkpath(platform::mapPath(shareFolder));
    QStringList statements = schema::freshDatabaseStatements();
    // Removes exact matches only, so both sides must use the same statement text.
    if (!withIdIndex)
        statements.removeAll(schema::responsesIdIndexStatement());
    platform::createDatabase(shareFolder + kDatabaseFileName, databasePassword(), statements);
}

} // namespace sondix::test
