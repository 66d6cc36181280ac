/*
 * Reduces text to case-folded letters and digits without accents, with one space between words, so
 * "¡Árbol,  Uno!" gives "arbol uno".
 */
#include "sondix/results/words.h"

namespace sondix::results {

QString plainWords(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D).toCaseFolded();
    QString words;
    words.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // Skipped before the separator test, or an accent would split its word.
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
