/*
 * Keeps a survey's publication ledger as one row of a table on the server. The constructor opens a
 * session and a transaction, makes or finds the row, locks it and reads its document; store()
 * writes the new document and commits through that same transaction. The lock therefore spans the
 * whole time between reading and storing, and two reports of one survey cannot both start from the
 * same document.
 */
#include "sondix/central/server_ledger.h"

#include "sondix/central/server.h"
#include "sondix/central/server_schema.h"

namespace sondix::central {

// Runs inside the transaction of createServerSchema(), once the roles exist, since the REVOKE and
// GRANT below name them. The CHECK refuses a row for a survey with an empty name.
void createLedgerTable(Session& session) {
    const QString table = kLedgerTable;
    session.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (encuesta text CONSTRAINT "
                                   "sondix_registros_encuesta PRIMARY KEY CHECK (encuesta <> ''), "
                                   "documento text, version bigint NOT NULL DEFAULT 0, "
                                   "actualizado timestamp with time zone)")
                        .arg(table),
                    {}, QStringLiteral("creating the ledgers' table"));
    // A table of that name made by someone else must at least have our columns.
    session.execute(
        QStringLiteral("SELECT encuesta, documento, version, actualizado FROM %1 LIMIT 0")
            .arg(table),
        {}, QStringLiteral("checking the ledgers' table"));
    const QString action = QStringLiteral("granting the rights on the ledgers' table");
    session.execute(QStringLiteral("REVOKE ALL ON TABLE %1 FROM PUBLIC, %2, %3")
                        .arg(table, kStationRole, kReaderRole),
                    {}, action);
    // SELECT ... FOR UPDATE needs the UPDATE right as well as SELECT, so a reader needs both to
    // open a ledger, and INSERT to make its row.
    session.execute(
        QStringLiteral("GRANT SELECT, INSERT, UPDATE ON TABLE %1 TO %2").arg(table, kReaderRole),
        {}, action);
}

// On success the transaction stays open and the row locked, until store() commits.
ServerLedger::ServerLedger(const QString& uri, const QString& survey, int timeoutSeconds)
    : survey_(survey) {
    name_ = QStringLiteral("«%1» in %2").arg(survey, kLedgerTable);
    try {
        session_ = std::make_unique<Session>(uri, timeoutSeconds);
        name_ += QStringLiteral(" on ") + session_->server();
        transaction_ = std::make_unique<Transaction>(*session_);
        // Another report's row waits for nobody: a report that is refused can be made again.
        session_->execute(QStringLiteral("SET LOCAL lock_timeout = 1000"), {},
                          QStringLiteral("setting the ledger's lock wait"));
        // The row is made, or found, and locked in this transaction: a first report of the
        // survey that fails leaves no row behind.
        session_->execute(QStringLiteral("INSERT INTO %1 (encuesta) VALUES ($1) ON CONFLICT "
                                         "(encuesta) DO NOTHING")
                              .arg(kLedgerTable),
                          {survey}, QStringLiteral("making the survey's ledger"));
        // The insert above waits up to a second if another transaction has made this row and not
        // committed it yet. A row committed earlier but locked does not hold up that insert, so
        // NOWAIT is what refuses it here.
        const Result row = session_->execute(
            QStringLiteral("SELECT documento FROM %1 WHERE encuesta = $1 FOR UPDATE NOWAIT")
                .arg(kLedgerTable),
            {survey}, QStringLiteral("locking the survey's ledger"));
        if (row.rowCount() != 1)
            throw ServerError(QStringLiteral("the survey's row is missing"),
                              QStringLiteral("XX000"));
        // A row just made has a NULL documento, and document_ then keeps its initial value.
        if (!row.isNull(0, 0))
            document_ = row.text(0, 0).toUtf8();
    } catch (const ServerError& e) {
        const QString place = QStringLiteral("The publication ledger ") + name_;
        if (e.isBusy())
            throw platform::Error(place + QStringLiteral(" is locked by another report being "
                                                         "made; try again when it has finished"));
        // arg() fills only the literal, before place goes in front, so a percent sign in the
        // survey's name is not taken for a placeholder.
        if (e.kind() == platform::DatabaseError::Kind::Denied)
            throw platform::Error(
                place + QStringLiteral(" may not be read or written with this login: report with "
                                       "a facilitator's login (a member of %1), or name a ledger "
                                       "file with --registro FILE (%2)")
                            .arg(kReaderRole, e.message()));
        if (e.isNotOurs())
            throw platform::Error(
                place + QStringLiteral(" cannot be kept: the server lacks our table; run "
                                       "sondix-mkdb --postgres on it, or name a ledger file with "
                                       "--registro FILE (%1)")
                            .arg(e.message()));
        throw platform::Error(place + QStringLiteral(" cannot be read: ") + e.message());
    }
}

ServerLedger::~ServerLedger() = default;

void ServerLedger::store(const QByteArray& document) {
    try {
        // version goes from 0 to 1 at the first store. now() is the start of the transaction, so
        // actualizado tells when the ledger was opened.
        const Result updated = session_->execute(
            QStringLiteral("UPDATE %1 SET documento = $2, version = version + 1, actualizado = "
                           "now() WHERE encuesta = $1")
                .arg(kLedgerTable),
            {survey_, QString::fromUtf8(document)}, QStringLiteral("storing the survey's ledger"));
        if (updated.affectedRows() != 1)
            throw ServerError(QStringLiteral("the survey's row is missing"),
                              QStringLiteral("XX000"));
        // The commit also ends the row lock: from here another report can open this ledger.
        transaction_->commit();
    } catch (const ServerError& e) {
        throw platform::Error(QStringLiteral("The publication ledger %1 cannot be written: %2")
                                  .arg(name_, e.message()));
    }
}

} // namespace sondix::central
