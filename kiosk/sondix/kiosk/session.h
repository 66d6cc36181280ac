#pragma once
// sondix-kiosk --session: the kiosk session as its unit starts it. The compositor reads its
// keyboard layout once, from its environment, at its start, so the layout of sondix.ini
// (Teclado=) is set there before cage starts, and cage runs the supervisor as its one program.
#include <QString>

namespace sondix::kiosk {

// Sets XKB_DEFAULT_LAYOUT to the station's Teclado= when it has one (a bad value is named by the
// station in sondix.log and leaves the system's layout) and replaces this process with
// `cage -d -- <supervisor>`. Returns only when cage cannot be started, with the error's text.
QString runSession(const QString& supervisorProgram);

} // namespace sondix::kiosk
