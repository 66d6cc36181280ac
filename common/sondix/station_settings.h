#pragma once
// sondix.ini, the station's own settings, beside its database. It is optional: without it, or
// without one of its keys, the station behaves as it always has. It is read once, at start, as
// concentrador.ini is read (byte-order mark, else UTF-8, else Windows-1252), in INI form:
//
//   [Estacion]
//   Inactividad=120   ; seconds without input on a questionnaire page before the notice; 0 off
//   Aviso=30          ; seconds the notice counts down before the station starts afresh
//   Escala=pantalla   ; 1: the 800 x 600 window as designed; pantalla: scaled to the screen
//   Teclado=latam     ; the kiosk session's keyboard layout (XKB): latam or es; unset, cage's own
//   Tactil=si         ; si: options answered by a tap anywhere in their cell, an on-screen keyboard
//   Voz=si            ; si: each question read aloud on request (its button, or F1 on it)
//
// Section and key names ignore case, as Windows reads them; ";" and "#" start a comment line.
// A value that cannot be used leaves its key at the default, and the reader says so; a bad file
// never stops the station.
#include <QString>
#include <QStringList>

namespace sondix {

struct StationSettings {
    int idleSeconds = 0;        // Inactividad: 0 is off
    int noticeSeconds = 30;     // Aviso
    bool scaleToScreen = false; // Escala=pantalla
    QString keyboardLayout;     // Teclado: an XKB layout of kKeyboardLayouts; empty is unset
    bool touch = false;         // Tactil=si
    bool voice = false;         // Voz=si

    static constexpr int kMaxIdleSeconds = 24 * 60 * 60;
    static constexpr int kMaxNoticeSeconds = 60 * 60;
};

// The keyboard layouts a station may be set to: Latin American and Spanish.
inline const QStringList kKeyboardLayouts = {QStringLiteral("latam"), QStringLiteral("es")};

struct StationSettingsRead {
    StationSettings settings;
    // One Spanish sentence per thing the reader ignored, for sondix.log.
    QStringList ignored;
};

// The settings in the lines of a sondix.ini.
StationSettingsRead parseStationSettings(const QStringList& lines);

// The station's sondix.ini (C:\VEXA_Encuesta\sondix.ini). A missing file gives the defaults
// and says nothing; a file that cannot be read, or that is not text, gives the defaults and
// says why.
StationSettingsRead readStationSettings();

} // namespace sondix
