#include "sondix/platform/transaction.h"

#include "detail/sqlite_support.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"

namespace sondix::platform {

namespace {

QString beginCommand(Transaction::Kind kind) {
    switch (kind) {
    case Transaction::Kind::Immediate:
        return QStringLiteral("BEGIN IMMEDIATE");
    case Transaction::Kind::Exclusive:
        return QStringLiteral("BEGIN EXCLUSIVE");
    case Transaction::Kind::Deferred:
        break;
    }
    return QStringLiteral("BEGIN DEFERRED");
}

} // namespace

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
    connection_.execute(beginCommand(kind));
    active_ = true;
}

Transaction::~Transaction() {
    if (!active_ || !connection_.isOpen())
        return;
    // After some failures (a full disk, an I/O error) the engine has already rolled back.
    if (sqlite3_get_autocommit(connection_.handle()))
        return;
    // A failed rollback leaves the journal behind, and the engine rolls it back on the next
    // open of the file: the changes are never kept either way.
    (void)sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    if (!active_)
        throw DatabaseError(QStringLiteral("the transaction has already ended (committing on %1)")
                                .arg(connection_.fileName()),
                            DatabaseError::Kind::Other, -1, connection_.fileName());
    connection_.execute(QStringLiteral("COMMIT"));
    active_ = false;
}

} // namespace sondix::platform
