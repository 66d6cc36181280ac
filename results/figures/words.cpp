#include "sondix/results/figures/words.h"

namespace sondix::results {

namespace {

// The same for a text of ASCII only, where decomposing changes nothing, folding case is making
// lower case and the letters and digits are a-z, A-Z and 0-9: no copy of the text made first.
QString asciiWords(QStringView text) {
    QString words;
    words.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            words += c;
        else if (u >= u'A' && u <= u'Z')
            words += QChar(static_cast<char16_t>(u - u'A' + u'a'));
        else if (!words.isEmpty() && !words.endsWith(QLatin1Char(' ')))
            words += QLatin1Char(' ');
    }
    if (words.endsWith(QLatin1Char(' ')))
        words.chop(1);
    return words;
}

bool isAscii(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString plainWords(const QString& text) {
    if (isAscii(text))
        return asciiWords(text);
    const QString decomposed = text.normalized(QString::NormalizationForm_D).toCaseFolded();
    QString words;
    words.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c.isLetterOrNumber())
            words += c;
        else if (!words.isEmpty() && !words.endsWith(QLatin1Char(' ')))
            words += QLatin1Char(' ');
    }
    if (words.endsWith(QLatin1Char(' ')))
        words.chop(1);
    return words;
}

} // namespace sondix::results
