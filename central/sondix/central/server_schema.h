#pragma once
// What a central server holds: tbl_app_datos with the station's 116 columns in their order,
// then the row's digest under a unique constraint (what makes every response arrive once) and
// its arrival order; and the two group roles a site makes its logins members of.
#include <QString>
#include <QStringList>

namespace sondix::central {

class Session;

// May only insert rows: a station can read nobody's answers, not even the digests.
inline const QString kStationRole = QStringLiteral("sondix_estacion");
// May only read (the facilitator's tools).
inline const QString kReaderRole = QStringLiteral("sondix_lector");

inline const QString kDigestColumn = QStringLiteral("Huella");
inline const QString kArrivalColumn = QStringLiteral("Llegada");
inline constexpr int kDigestBytes = 32;
// sondix_huella_presente(bytea) -> boolean: whether the table holds a row with this digest. The
// one thing a station may ask about what the table holds (its catch-up confirms its note with
// it); it runs with its owner's rights.
inline const QString kDigestHeldFunction = QStringLiteral("sondix_huella_presente");

// The 116 response columns, quoted, comma-separated, in their order.
QString responseColumnList();

// Creates the table and both roles when missing and sets the roles' rights on the table to
// exactly ours, in one transaction; running it again changes nothing. An existing table with
// other columns is refused, not altered. Needs the rights to create tables and roles.
void createServerSchema(Session& session);

} // namespace sondix::central
