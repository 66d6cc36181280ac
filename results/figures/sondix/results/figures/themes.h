#pragma once
// Comments by theme: the themes and their Spanish words are data (results/figures/temas.json,
// built in as the resource :/results/temas.json), one list for every comment question and lists
// of their own for the questions that have one (what the boss should do is not what the company
// should); a comment falls under every theme one of whose words it holds, with case and accents
// ignored, except words that only say where something happens ("en el segundo turno", a plant
// or department named), which the data's "lugares" list and which count for no theme.
#include <QByteArray>
#include <QHash>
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
    // Bit t set: the text holds a word of theme t outside every place named.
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
        qsizetype theme = -1; // a place's: none
        bool at(const QStringList& text, qsizetype from) const;
    };
    // Entries by their first word, so that a word of a comment is tried against the few
    // entries that can begin there, not against every one.
    class Index {
    public:
        void add(Pattern pattern);
        // Calls `found` with each entry that matches `text` from `from` on.
        template <typename Found>
        void matches(const QStringList& text, qsizetype from, const Found& found) const;

    private:
        QList<Pattern> patterns_;
        QHash<QString, QList<qsizetype>> whole_; // [first word]
        QHash<QString, QList<qsizetype>> stems_; // [first word's stem]
        qsizetype longestStem_ = 0;
    };
    static Pattern pattern(const QString& entry, const QString& placeholder = {},
                           const QString& caption = {});
    static Index places(const QJsonArray& entries);
    QStringList names_;
    Index themes_;
    Index places_; // words that only say where: no theme's
};

} // namespace sondix::results
