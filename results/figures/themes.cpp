/*
 * Sorts free-text comments into named themes by finding listed words and stems in their plain
 * form. A JSON list becomes two indexes of patterns, one for themes and one for place names. For
 * each comment the place words are blanked first, then the rest is looked up and every theme found
 * sets its bit; grouping reads those bits to add up counts. The built-in lists are parsed once, on
 * first use, and check their keys against the questionnaire singleton, so that has to be ready by
 * then. A malformed list throws instead of loading in part.
 */
#include "sondix/results/figures/themes.h"

#include "sondix/results/figures/words.h"
#include "sondix/survey/questionnaire.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <stdexcept>

namespace sondix::results {

namespace {

const QString kOthers = QStringLiteral("Otros");
constexpr qsizetype kMaxThemes = 31; // a bit each, the top one spare

QByteArray builtInJson() {
    QFile file(QStringLiteral(":/results/temas.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("the built-in list of comment themes is missing");
    return file.readAll();
}

// The captions of a classification question's options, for a place written "{Planta}".
QStringList captionsOf(const QString& placeholder) {
    const QString key = placeholder.mid(1, placeholder.size() - 2);
    const survey::Question* question = survey::Questionnaire::instance().question(key);
    if (question == nullptr || question->kind != survey::QuestionKind::Choice)
        throw std::invalid_argument("a place names a classification question in braces, as "
                                    "{Planta}");
    QStringList captions;
    for (const survey::Option& option : question->options)
        captions.append(option.caption);
    return captions;
}

bool isPlaceholder(const QString& word) {
    return word.size() > 2 && word.startsWith(QLatin1Char('{')) && word.endsWith(QLatin1Char('}'));
}

} // namespace

bool ThemeList::Pattern::at(const QStringList& text, qsizetype from) const {
    // Keeps text[from + w] in range: three words tried at index 4 of a six-word text would need 7,
    // so there is no match.
    if (from + words.size() > text.size())
        return false;
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QString& word = text[from + w];
        if (stems[w] ? !word.startsWith(words[w]) : word != words[w])
            return false;
    }
    return true;
}

// Files the pattern under its first word, which therefore has to exist; pattern() throws rather
// than return one without words.
void ThemeList::Index::add(Pattern pattern) {
    const QString& first = pattern.words.first();
    (pattern.stems.first() ? stems_ : whole_)[first].append(patterns_.size());
    if (pattern.stems.first())
        longestStem_ = std::max(longestStem_, first.size());
    // Comes last: the index stored above is the size before this append, and the move empties the
    // pattern.
    patterns_.append(std::move(pattern));
}

// Calls `found` for each pattern that starts at `from`. The same theme can be reported more than
// once, so callers must bear repeats.
template <typename Found>
void ThemeList::Index::matches(const QStringList& text, qsizetype from, const Found& found) const {
    const QString& word = text[from];
    const auto tryEach = [&](const QList<qsizetype>& entries) {
        for (const qsizetype entry : entries) {
            if (patterns_[entry].at(text, from))
                found(patterns_[entry]);
        }
    };
    if (const auto entries = whole_.constFind(word); entries != whole_.constEnd())
        tryEach(*entries);
    // Stems are found by looking up the word's own prefixes: with a longest stem of 5, "comedor"
    // tries "c", "co", "com", "come" and "comed".
    for (qsizetype length = 1; length <= std::min(word.size(), longestStem_); ++length) {
        if (const auto entries = stems_.constFind(word.left(length)); entries != stems_.constEnd())
            tryEach(*entries);
    }
}

// An entry's words; `placeholder` in it stands for `caption`'s words, each whole.
ThemeList::Pattern ThemeList::pattern(const QString& entry, const QString& placeholder,
                                      const QString& caption) {
    Pattern pattern;
    for (const QString& word : entry.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!placeholder.isEmpty() && word == placeholder) {
            for (const QString& plain : plainWords(caption).split(QLatin1Char(' '))) {
                pattern.words.append(plain);
                pattern.stems.append(false);
            }
            continue;
        }
        const QString plain = plainWords(word);
        // "aire-frio" turns into "aire frio", two words, and is refused, as a pattern word is
        // compared with a single word of the text.
        if (plain.isEmpty() || plain.contains(QLatin1Char(' ')))
            throw std::invalid_argument("a theme's word holds letters or digits only, and '*' at "
                                        "its end for a stem");
        pattern.words.append(plain);
        // Read from the raw word, since plainWords() has already dropped the star: "limpi*" is
        // kept as "limpi" and marked a stem.
        pattern.stems.append(word.endsWith(QLatin1Char('*')));
    }
    if (pattern.words.isEmpty())
        throw std::invalid_argument("a theme holds an empty word");
    return pattern;
}

ThemeList::Index ThemeList::places(const QJsonArray& entries) {
    Index patterns;
    for (const QJsonValue value : entries) {
        const QString entry = value.toString();
        QStringList placeholders;
        for (const QString& word : entry.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (isPlaceholder(word))
                placeholders.append(word);
        }
        if (placeholders.size() > 1)
            throw std::invalid_argument("a place names at most one question in braces");
        if (placeholders.isEmpty()) {
            patterns.add(pattern(entry));
            continue;
        }
        // One pattern per option: "planta {Planta}" with three usable captions adds three.
        // Captions without a letter or digit are passed over, as splitting their empty plain form
        // would give an empty pattern word.
        for (const QString& caption : captionsOf(placeholders.first())) {
            if (!plainWords(caption).isEmpty())
                patterns.add(pattern(entry, placeholders.first(), caption));
        }
    }
    return patterns;
}

const ThemeList& ThemeList::builtIn() {
    static const ThemeList list = fromJson(builtInJson());
    return list;
}

// A question without a list of its own gets the general one. The lists are static, so the returned
// reference stays valid until the program ends.
const ThemeList& ThemeList::builtIn(const QString& question) {
    static const QHash<QString, ThemeList> lists = [] {
        const QByteArray json = builtInJson();
        QHash<QString, ThemeList> byQuestion;
        const QJsonObject own =
            QJsonDocument::fromJson(json).object().value(QStringLiteral("preguntas")).toObject();
        for (auto it = own.begin(); it != own.end(); ++it)
            byQuestion.insert(it.key(), fromJson(json, it.key()));
        return byQuestion;
    }();
    const auto found = lists.constFind(question);
    return found != lists.constEnd() ? *found : builtIn();
}

ThemeList ThemeList::fromJson(const QByteArray& json, const QString& question) {
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
    const QJsonValue questions = root.value(QStringLiteral("preguntas"));
    const QJsonValue places = root.value(QStringLiteral("lugares"));
    if (error.error != QJsonParseError::NoError ||
        !(questions.isUndefined() || questions.isObject()) ||
        !(places.isUndefined() || places.isArray()))
        throw std::invalid_argument("a theme list is an object of \"temas\", \"preguntas\" by "
                                    "comment question and \"lugares\"");
    // Checks each key, not just the one asked for, so a wrong column name fails whichever list is
    // loaded.
    for (const QString& key : questions.toObject().keys()) {
        const survey::Question* named = survey::Questionnaire::instance().question(key);
        if (named == nullptr || named->kind != survey::QuestionKind::Comment)
            throw std::invalid_argument("\"preguntas\" names comment questions by their column");
    }
    const QJsonValue own = questions.toObject().value(question);
    // A question listed under "preguntas" but without "temas" gets an empty array and is refused
    // below; it does not fall back to the general themes.
    const QJsonArray themes =
        (question.isEmpty() || own.isUndefined() ? root.value(QStringLiteral("temas"))
                                                 : own.toObject().value(QStringLiteral("temas")))
            .toArray();
    if (themes.isEmpty() || themes.size() > kMaxThemes)
        throw std::invalid_argument("a theme list is an object whose \"temas\" lists 1 to 31 "
                                    "themes");
    ThemeList list;
    list.places_ = ThemeList::places(places.toArray());
    for (const QJsonValue value : themes) {
        const QString name = value.toObject().value(QStringLiteral("tema")).toString().trimmed();
        const QJsonArray words = value.toObject().value(QStringLiteral("palabras")).toArray();
        // "Otros" is refused because group() tells its leftover bucket by that name.
        if (name.isEmpty() || words.isEmpty() || list.names_.contains(name) || name == kOthers)
            throw std::invalid_argument("each theme has a name of its own and its words");
        for (const QJsonValue entry : words) {
            Pattern word = pattern(entry.toString());
            // The name is appended after this loop, so all entries of a theme get the same number,
            // which is also its bit in match() and its place in names_.
            word.theme = list.names_.size();
            list.themes_.add(std::move(word));
        }
        list.names_.append(name);
    }
    return list;
}

std::uint32_t ThemeList::match(const QString& text) const {
    QStringList words = plainWords(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A place's words go, each leaving a gap that no theme's words match across.
    QList<bool> place(words.size(), false);
    for (qsizetype at = 0; at < words.size(); ++at) {
        // Places are marked here and blanked later, so overlapping ones are both found: "planta
        // norte" and "norte uno" in "planta norte uno" mark all three words.
        places_.matches(words, at, [&](const Pattern& pattern) {
            std::fill_n(place.begin() + at, pattern.words.size(), true);
        });
    }
    for (qsizetype w = 0; w < words.size(); ++w) {
        if (place[w])
            words[w].clear();
    }
    std::uint32_t themes = 0;
    for (qsizetype at = 0; at < words.size(); ++at) {
        if (!words[at].isEmpty())
            themes_.matches(words, at, [&](const Pattern& pattern) {
                themes |= std::uint32_t{1} << pattern.theme;
            });
    }
    return themes;
}

// Each comment comes with the number to add for it. One that matches two themes counts in both, so
// the totals can exceed the number of comments; `items` holds indexes into `comments`.
QList<CommentTheme> ThemeList::group(const QList<std::pair<QString, int>>& comments) const {
    QList<CommentTheme> themes(names_.size() + 1);
    for (qsizetype t = 0; t < names_.size(); ++t)
        themes[t].name = names_[t];
    themes.last().name = kOthers;
    for (qsizetype c = 0; c < comments.size(); ++c) {
        const std::uint32_t bits = match(comments[c].first);
        for (qsizetype t = 0; t < names_.size(); ++t) {
            if (bits & (std::uint32_t{1} << t)) {
                themes[t].count += comments[c].second;
                themes[t].items.append(c);
            }
        }
        if (bits == 0) {
            themes.last().count += comments[c].second;
            themes.last().items.append(c);
        }
    }
    themes.removeIf([](const CommentTheme& theme) { return theme.items.isEmpty(); });
    // "Otros" is last if it survived the removal, and is left out of the sort so that it stays
    // there whatever its count. Equal counts keep the list's order.
    const auto others = themes.end() - (themes.isEmpty() || themes.last().name != kOthers ? 0 : 1);
    std::stable_sort(themes.begin(), others, [](const CommentTheme& a, const CommentTheme& b) {
        return a.count > b.count;
    });
    return themes;
}

} // namespace sondix::results
