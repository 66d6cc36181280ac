/*
 * Reads the station's optional settings file into a structure of defaults, collecting a Spanish
 * note for what it ignores. The file's lines are fetched and checked for NUL characters first;
 * then a one-use reader takes them in order, tracking the current section and the keys already
 * seen. A value replaces its default only after it has passed its check, so a bad line costs no
 * more than its own key. Failures end up as notes in the result, next to settings that can still
 * be used.
 */
#include "sondix/station_settings.h"

#include "sondix/platform/error.h"
#include "sondix/platform/files.h"
#include "sondix/platform/paths.h"
#include "sondix/station.h"

#include <QFileInfo>
#include <optional>

namespace sondix {

namespace {

const QString kSection = QStringLiteral("Estacion");
const QString kIdle = QStringLiteral("Inactividad");
const QString kNotice = QStringLiteral("Aviso");
const QString kScale = QStringLiteral("Escala");
const QString kKeyboard = QStringLiteral("Teclado");
const QString kTouch = QStringLiteral("Tactil");
const QString kVoice = QStringLiteral("Voz");

// At most this many of a file's lines are named; a file of garbage is not copied into the log.
constexpr int kMaxNotes = 10;
constexpr qsizetype kMaxQuoted = 40;

// A piece of the file as the log may show it: one line, printable, short.
QString quoted(const QString& text) {
    QString shown;
    for (const QChar c : text.left(kMaxQuoted))
        shown += c.isPrint() ? c : QChar(u'?');
    if (text.size() > kMaxQuoted)
        shown += QStringLiteral("…");
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// A whole number of seconds from 0 up to a limit: decimal digits only, no sign.
std::optional<int> seconds(const QString& value, int minimum, int maximum) {
    // Nine digits reach 999999999 at most, which fits an int, so toInt() below cannot overflow.
    // Leading zeros count towards the nine.
    if (value.isEmpty() || value.size() > 9)
        return std::nullopt;
    for (const QChar c : value) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int n = value.toInt();
    // The minimum separates the two keys: 0 is valid for Inactividad but refused for Aviso, which
    // starts at 1.
    if (n < minimum || n > maximum)
        return std::nullopt;
    return n;
}

// Parses one file per instance: seen keys, counters and result build up and are not reset.
class Reader {
public:
    StationSettingsRead read(const QStringList& lines) {
        // Blank and comment lines are counted as well, so the numbers in the notes match those of
        // a text editor.
        for (int i = 0; i < lines.size(); ++i)
            line(i + 1, lines[i].trimmed());
        // With 25 faulty lines, ten are named and this closing note reports the other 15. It is
        // forced past the cap, which is already reached by then.
        if (skipped_ > 0)
            note(QStringLiteral("sondix.ini: %1 líneas más ignoradas").arg(skipped_), true);
        return result_;
    }

private:
    void note(const QString& text, bool always = false) {
        if (always || notes_ < kMaxNotes) {
            result_.ignored.append(text);
            ++notes_;
        } else {
            ++skipped_;
        }
    }

    void line(int number, const QString& text) {
        if (text.isEmpty() || text.startsWith(QLatin1Char(';')) ||
            text.startsWith(QLatin1Char('#')))
            return;
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
            const QString name = text.mid(1, text.size() - 2).trimmed();
            // Each header switches this anew, so [Estacion] may appear again further down; keys
            // seen in its first part still count as repeated.
            inSection_ = name.compare(kSection, Qt::CaseInsensitive) == 0;
            if (!inSection_)
                note(QStringLiteral("sondix.ini, línea %1: sección desconocida %2, se ignora")
                         .arg(number)
                         .arg(quoted(name)));
            return;
        }
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Catches both a line without "=" (-1) and one without a key before it (0). It runs before
        // the section check, so such lines are named in unknown sections too.
        if (equals <= 0) {
            note(QStringLiteral("sondix.ini, línea %1: no es una línea clave=valor, se ignora: %2")
                     .arg(number)
                     .arg(quoted(text)));
            return;
        }
        if (!inSection_)
            return; // keys of another section were named with it
        const QString key = text.left(equals).trimmed();
        // Only the first "=" splits the line; everything after it is the value. "Inactividad=120 ;
        // nota" therefore yields "120 ; nota", which is refused as a number.
        const QString value = text.mid(equals + 1).trimmed();
        if (key.compare(kIdle, Qt::CaseInsensitive) == 0) {
            setSeconds(number, kIdle, value, 0, StationSettings::kMaxIdleSeconds,
                       result_.settings.idleSeconds);
        } else if (key.compare(kNotice, Qt::CaseInsensitive) == 0) {
            setSeconds(number, kNotice, value, 1, StationSettings::kMaxNoticeSeconds,
                       result_.settings.noticeSeconds);
        } else if (key.compare(kScale, Qt::CaseInsensitive) == 0) {
            // The key is claimed before its value is checked. After "Escala=2", a later
            // "Escala=pantalla" is reported as repeated and the scale stays at its default.
            if (!first(number, kScale))
                return;
            if (value.compare(QStringLiteral("pantalla"), Qt::CaseInsensitive) == 0)
                result_.settings.scaleToScreen = true;
            else if (value != QLatin1String("1"))
                bad(number, kScale, value, QStringLiteral("1 o pantalla"), QStringLiteral("1"));
        } else if (key.compare(kKeyboard, Qt::CaseInsensitive) == 0) {
            if (!first(number, kKeyboard))
                return;
            // Compared and stored in lower case, so "LATAM" is kept as "latam", the spelling in
            // the list.
            if (kKeyboardLayouts.contains(value.toLower()))
                result_.settings.keyboardLayout = value.toLower();
            else
                bad(number, kKeyboard, value, kKeyboardLayouts.join(QStringLiteral(" o ")),
                    QStringLiteral("la distribución del sistema"));
        } else if (key.compare(kTouch, Qt::CaseInsensitive) == 0) {
            setYesNo(number, kTouch, value, result_.settings.touch);
        } else if (key.compare(kVoice, Qt::CaseInsensitive) == 0) {
            setYesNo(number, kVoice, value, result_.settings.voice);
        } else {
            note(QStringLiteral("sondix.ini, línea %1: clave desconocida %2, se ignora")
                     .arg(number)
                     .arg(quoted(key)));
        }
    }

    // As Windows reads an INI file, the first of two equal keys holds.
    bool first(int number, const QString& key) {
        // Callers pass the key constant, not the text as typed, so "aviso" and "AVISO" count as
        // the same key although this comparison is case-sensitive.
        if (seen_.contains(key)) {
            note(QStringLiteral("sondix.ini, línea %1: %2 repetida, vale la primera")
                     .arg(number)
                     .arg(key));
            return false;
        }
        seen_.append(key);
        return true;
    }

    void setSeconds(int number, const QString& key, const QString& value, int minimum, int maximum,
                    int& target) {
        if (!first(number, key))
            return;
        // On refusal the target still holds its default, since only the first occurrence gets
        // here: "Aviso=0" leaves 30, and the note says 30 applies.
        if (const std::optional<int> n = seconds(value, minimum, maximum))
            target = *n;
        else
            bad(number, key, value, QStringLiteral("segundos de %1 a %2").arg(minimum).arg(maximum),
                QString::number(target));
    }

    // si (or sí) and no, in any case.
    void setYesNo(int number, const QString& key, const QString& value, bool& target) {
        if (!first(number, key))
            return;
        const QString v = value.toLower();
        if (v == QLatin1String("si") || v == QStringLiteral("sí"))
            target = true;
        else if (v == QLatin1String("no"))
            target = false;
        else
            bad(number, key, value, QStringLiteral("si o no"), QStringLiteral("no"));
    }

    // Only writes the note; the setting stays untouched. The fallback is plain text, so a changed
    // default in StationSettings needs its literal at the call changed too.
    void bad(int number, const QString& key, const QString& value, const QString& expected,
             const QString& fallback) {
        // The last four texts go in with a single arg() call, so a "%4" inside the quoted value is
        // not taken for a placeholder.
        note(QStringLiteral("sondix.ini, línea %1: %2=%3 no sirve (se esperan %4); vale %5")
                 .arg(number)
                 .arg(key, quoted(value), expected, fallback));
    }

    StationSettingsRead result_;
    QStringList seen_;
    bool inSection_ = false;
    int notes_ = 0;
    int skipped_ = 0;
};

} // namespace

StationSettingsRead parseStationSettings(const QStringList& lines) {
    return Reader().read(lines);
}

StationSettingsRead readStationSettings() {
    const QString path = kStationFolder + QLatin1Char('\\') + kStationSettingsName;
    // Returned by every early exit below: unchanged for a missing file, with one note for an
    // unreadable or non-text one.
    StationSettingsRead defaults;
    QStringList lines;
    try {
        // A folder of that name is no settings file either; fileExists() says false for it.
        if (!platform::fileExists(path) && !QFileInfo::exists(platform::mapPath(path)))
            return defaults;
        lines = platform::readTextLines(path);
    } catch (const std::exception& e) {
        defaults.ignored.append(QStringLiteral("sondix.ini no se pudo leer, se ignora: ") +
                                QString::fromUtf8(e.what()));
        return defaults;
    }
    // Checks the whole file before any line is parsed, so a NUL near the end also keeps the
    // settings above it from applying.
    for (const QString& line : lines) {
        if (line.contains(QChar(u'\0'))) {
            defaults.ignored.append(
                QStringLiteral("sondix.ini no es un archivo de texto, se ignora entero"));
            return defaults;
        }
    }
    return parseStationSettings(lines);
}

} // namespace sondix
