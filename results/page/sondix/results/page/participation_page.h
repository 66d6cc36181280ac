#pragma once
// The participation page (--participacion): how many have answered, and the site's response rate
// beside the staff list, to follow fieldwork as often as wanted. It is not a publication: it
// shows the site's total only, which every report already tells (how many arrived since the
// last), never a group's count, and records nothing in the ledger, so no later report's figure
// is held back for it.
#include <QByteArray>
#include <QDateTime>
#include <optional>

namespace sondix::results {

// `staff`: the site's headcount from the staff list, when one is given.
QByteArray participationPage(int responses, int damaged, const std::optional<int>& staff,
                             int minGroup, const QDateTime& generated);

} // namespace sondix::results
