#pragma once
// Comments by theme: the themes and their Spanish words are data (results/figures/temas.json,
// built in as the resource :/results/temas.json), one list for every comment question and lists
// of their own for the questions that have one (what the boss should do is not what the company
// should); a comment falls under every theme one of whose words it holds, with case and accents
// ignored, except words that only say where something happens ("en el segundo turno"), which
// the data's "lugares" list and which count for no theme.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

class QJsonArray;

namespace sondix::results {

// The themes a comment falls under, and the comments of one theme.
struct CommentTheme {
    QString name;           // "Comedor"...; the last, "Otros", holds the comments of no theme
    int count = 0;          // comments, each identical one as many times as it was written
    QList<qsizetype> items; // indexes into the comment list, in its order
};

class ThemeList {
public:
    // The built-in list of every question, and that of one comment question (by its column).
    static const ThemeList& builtIn();
    static const ThemeList& builtIn(const QString& question);
    // A list from the JSON text of temas.json, the general one or that of `question` when the
    // file gives it one; throws std::invalid_argument when it is not one.
    static ThemeList fromJson(const QByteArray& json, const QString& question = {});

    const QStringList& names() const { return names_; }
    // Bit t set: the text holds a word of theme t.
    std::uint32_t match(const QString& text) const;

    // Each theme that some comment falls under, the most commented first (the list's order among
    // equals), then "Otros" when some comment falls under none. `comments` are distinct texts
    // with their number.
    QList<CommentTheme> group(const QList<std::pair<QString, int>>& comments) const;

private:
    // One entry: plain words in a row, each matched whole or, ending in '*', as a stem.
    struct Pattern {
        QStringList words;
        QList<bool> stems;
    };
    static QList<Pattern> patternsOf(const QJsonArray& words);
    QStringList names_;
    QList<QList<Pattern>> patterns_; // [theme]
    QList<Pattern> places_;          // words that only say where: no theme's
};

} // namespace sondix::results
