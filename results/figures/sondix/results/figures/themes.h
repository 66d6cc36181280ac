#pragma once
// Comments by theme: the themes and their Spanish words are data (results/temas.json, built in
// as the resource :/results/temas.json); a comment falls under every theme one of whose words it
// holds, with case and accents ignored.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

namespace sondix::results {

// The themes a comment falls under, and the comments of one theme.
struct CommentTheme {
    QString name;           // "Comedor"...; the last, "Otros", holds the comments of no theme
    int count = 0;          // comments, each identical one as many times as it was written
    QList<qsizetype> items; // indexes into the comment list, in its order
};

class ThemeList {
public:
    // The built-in list.
    static const ThemeList& builtIn();
    // A list from the JSON text of temas.json; throws std::invalid_argument when it is not one.
    static ThemeList fromJson(const QByteArray& json);

    const QStringList& names() const { return names_; }
    // Bit t set: the text holds a word of theme t.
    std::uint32_t match(const QString& text) const;

    // Each theme that some comment falls under, in the list's order, then "Otros" when some
    // comment falls under none. `comments` are distinct texts with their number.
    QList<CommentTheme> group(const QList<std::pair<QString, int>>& comments) const;

private:
    // One entry: plain words in a row, each matched whole or, ending in '*', as a stem.
    struct Pattern {
        QStringList words;
        QList<bool> stems;
    };
    QStringList names_;
    QList<QList<Pattern>> patterns_; // [theme]
};

} // namespace sondix::results
