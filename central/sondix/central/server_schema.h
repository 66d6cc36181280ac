#pragma once
// What a central server holds: tbl_app_datos with the station's response columns in their order,
// then the row's digest under a unique constraint (what makes every response arrive once) and
// its arrival order; the surveys' publication ledgers (server_ledger.h); and the two group roles
// a site makes its logins members of.
#include <QString>
#include <QStringList>

namespace sondix::central {

class Session;

// May only hand responses to the receiving function: a station can read nobody's answers, not
// even the digests, and cannot write the table itself.
inline const QString kStationRole = QStringLiteral("sondix_estacion");
// May only read the responses (the facilitator's tools), and read and write the ledgers.
inline const QString kReaderRole = QStringLiteral("sondix_lector");

inline const QString kDigestColumn = QStringLiteral("Huella");
inline const QString kArrivalColumn = QStringLiteral("Llegada");
inline constexpr int kDigestBytes = 32;
// sondix_huella_presente(bytea) -> boolean: whether the table holds a row with this digest
// (asked by stations of earlier versions to confirm their note).
inline const QString kDigestHeldFunction = QStringLiteral("sondix_huella_presente");
// sondix_huellas_presentes(bytea[]) -> bigint: how many of these digests (each counted once)
// the table holds. What a station asks before it trusts its note of how far its rows arrived:
// the digests of every row of its own up to the noted one. It answers only about digests the
// caller brings, that is about rows the caller holds whole itself, never what they contain,
// nor anything of other stations' rows; it runs with its owner's rights.
inline const QString kDigestsHeldFunction = QStringLiteral("sondix_huellas_presentes");
// sondix_recibir_respuestas(texts text[][], integers integer[][], digests bytea[]) -> setof bytea:
// inserts the responses whose digests the table lacks and returns the digests it inserted. Row i
// is texts[i] (the text columns in their order), integers[i] (the integer columns in their
// order) and digests[i]; the arrival order is always the server's. Only a clash on the digest
// is "already there": any other refusal (another unique key, a check, an arrival number taken)
// fails the statement. The one way a station writes the table; it runs with its owner's rights.
inline const QString kReceiveFunction = QStringLiteral("sondix_recibir_respuestas");
inline const QString kReceiveArguments = QStringLiteral("text[], integer[], bytea[]");

// The response columns, quoted, comma-separated, in their order.
QString responseColumnList();

// Creates the tables and both roles when missing and sets the roles' rights on the table to
// exactly ours, in one transaction; running it again changes nothing. An existing table with
// other columns is refused, not altered. Needs the rights to create tables and roles.
void createServerSchema(Session& session);

} // namespace sondix::central
