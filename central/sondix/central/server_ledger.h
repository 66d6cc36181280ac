#pragma once
// The publication ledgers of the surveys whose data a server holds: one row per survey name in
// sondix_registros, beside the responses, so that every facilitator who reports the survey from
// any account or machine extends the same one. Only the reading role (the facilitator's logins)
// may read or write it; a station's login may neither.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace sondix::central {

class Session;
class Transaction;

inline const QString kLedgerTable = QStringLiteral("sondix_registros");

// Creates the ledgers' table when missing and gives the reading role exactly its rights on it.
// Part of createServerSchema's transaction.
void createLedgerTable(Session& session);

// One survey's ledger, held for a report: its row is locked from opening until the new document
// is stored or the object goes, so that two reports of the survey at once cannot lose a
// publication; the second is refused at once, not made to wait.
class ServerLedger {
public:
    // Connects with the URI (a facilitator's), begins a transaction and locks the survey's row.
    // Throws platform::Error with a facilitator's message when the row is locked by another
    // report or the login may not read and write it.
    ServerLedger(const QString& uri, const QString& survey, int timeoutSeconds);
    ~ServerLedger();
    ServerLedger(const ServerLedger&) = delete;
    ServerLedger& operator=(const ServerLedger&) = delete;

    // "registro «NAME» en sondix_registros de user@host:port/database", for messages.
    const QString& name() const { return name_; }
    // The document stored; none before the survey's first publication.
    const std::optional<QByteArray>& document() const { return document_; }
    // Stores the document in place of the old one and commits; the row is free again.
    void store(const QByteArray& document);

private:
    QString survey_;
    QString name_;
    std::optional<QByteArray> document_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<Transaction> transaction_;
};

} // namespace sondix::central
