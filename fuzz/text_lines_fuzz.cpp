// Any bytes as a text file (concentrador.ini). Property: reading never loses a line. The lines
// counted straight from the bytes (CR LF, LF and CR each end one; text after the last end is one
// more; an empty file is one empty line) are the lines read, none holds a line end, and a file
// of plain ASCII comes back exactly.
#include "fuzz_check.h"

#include "sondix/platform/files.h"

#include <QByteArray>
#include <QList>

using sondix::fuzz::propertyFails;

namespace {

// The lines that a sequence of code units holds, counted as the format says.
qsizetype linesIn(const QList<char16_t>& units) {
    qsizetype lines = 0;
    bool open = false; // text since the last line end
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (units[i] == u'\r' || units[i] == u'\n') {
            ++lines;
            open = false;
            if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n')
                ++i;
        } else {
            open = true;
        }
    }
    return (lines == 0 || open) ? lines + 1 : lines;
}

// The code units of the text as its byte-order mark (or its absence) says; any other unit than
// CR and LF stands as 'x', since only the line ends are counted.
QList<char16_t> unitsOf(const QByteArray& bytes) {
    QList<char16_t> units;
    const auto unit = [](unsigned value) -> char16_t {
        return value == '\r' || value == '\n' ? char16_t(value) : u'x';
    };
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto first = static_cast<unsigned char>(bytes[i]);
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            units.append(unit(little ? first | (second << 8) : (first << 8) | second));
        }
        if (bytes.size() % 2 != 0)
            units.append(u'x'); // a byte left over is no line end, but it is text
        return units;
    }
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (qsizetype i = start; i < bytes.size(); ++i)
        units.append(unit(static_cast<unsigned char>(bytes[i])));
    return units;
}

bool plainAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = sondix::platform::textLines(bytes);
    const qsizetype expected = linesIn(unitsOf(bytes));
    if (lines.size() != expected)
        propertyFails("lines were lost or added",
                      QStringLiteral("%1 read, %2 in the bytes").arg(lines.size()).arg(expected));
    for (const QString& line : lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            propertyFails("a line holds a line end", line);
    }
    if (plainAscii(bytes)) {
        QByteArray text = bytes;
        text.replace("\r\n", "\n").replace('\r', '\n');
        if (text.endsWith('\n'))
            text.chop(1);
        if (lines.join(QLatin1Char('\n')).toLatin1() != text)
            propertyFails("plain ASCII did not come back exactly", lines.join(QLatin1Char('|')));
    }
    return 0;
}
