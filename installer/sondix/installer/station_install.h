#pragma once
// Installing a station from a kit: what the installer window does on "Instalar", and what
// sondix-puesto does for a kiosk workstation. No widgets.
#include <sondix/platform/database.h>

#include <QString>
#include <QStringList>

namespace sondix::installer {

// Why a machine number cannot be installed, for the operator (Spanish); empty when it can. A
// number whose identity cannot carry every counter within the 255 characters of Id, or one
// holding a control character, would make every later save fail.
QString machineNumberRefusal(const QString& machineNumber);

// The station identity of a machine number: "M", the number as typed, "-".
QString stationIdentity(const QString& machineNumber);

// Installs from the kit in the working folder: creates the station folder (IOError 183 when it
// exists), copies the kit's files (a copy that fails throws, naming the file; only the optional
// concentrador.ini may be absent) and writes the station identity into the copied database
// through `cnn`. Throws at the first failure and leaves what was done.
void installStation(const QString& machineNumber, platform::Connection& cnn);

// A kiosk workstation's station: the install above, then `concentratorLine` as line 1 of the
// station's concentrador.ini and a sondix.ini for a kiosk with the session's keyboard layout (one
// of kKeyboardLayouts), for touch screens when `touch`. Throws at the first failure, after
// removing the station folder it created, so nothing is left half-made.
void installKioskStation(const QString& machineNumber, const QString& concentratorLine,
                         const QString& keyboardLayout = QStringLiteral("latam"),
                         bool touch = false);

// Line 1 of concentrador.ini for a concentrator as an operator gives it: a folder gets the
// separator the station expects at its end (the station appends the file name), "/" for a POSIX
// path and "\" for a Windows one; a server URI stays as it is.
QString concentratorIniLine(const QString& concentrator);

// Why a line 1 of concentrador.ini cannot be written for a kiosk (English); empty when it can:
// empty, a line break, a relative folder, or a server URI that is malformed or holds a password.
QString concentratorRefusal(const QString& concentratorLine);

// Why a concentrator cannot be this user's own station, as the user's paths map it (English);
// empty when it can: the station folder, or a folder inside it, however it is written (a Windows
// path, the mapped folder, a way through a symbolic link). The station would forward each
// response into its own database, or into a folder that goes when the station is removed.
QString stationFolderRefusal(const QString& concentratorLine);

// What may keep the station from forwarding, not a refusal, since a share may be mounted later:
// a concentrator folder that does not exist, that the current user cannot write, or that holds
// no database yet (English).
QStringList concentratorWarnings(const QString& concentratorLine);

// The settings the kiosk station gets (the contents of its sondix.ini).
QString kioskSettings(const QString& keyboardLayout = QStringLiteral("latam"), bool touch = false);

} // namespace sondix::installer
