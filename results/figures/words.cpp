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

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The run of digits of `text` from `at` on, without its leading zeros; `at` moved past it.
QStringView digitRun(QStringView text, qsizetype& at) {
    while (at < text.size() && text[at] == QLatin1Char('0') && at + 1 < text.size() &&
           isDigit(text[at + 1]))
        ++at;
    const qsizetype start = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return text.sliced(start, at - start);
}

} // namespace

bool numericLess(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const QStringView x = digitRun(a, i);
            const QStringView y = digitRun(b, j);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int order = x.compare(y); order != 0)
                return order < 0;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return j < b.size();
    return a < b; // equal as numbers ("M2-", "M02-"): as text, so that the order is total
}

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
