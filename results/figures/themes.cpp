#include "sondix/results/figures/themes.h"

#include "sondix/results/figures/words.h"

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

} // namespace

namespace {

QByteArray builtInJson() {
    QFile file(QStringLiteral(":/results/temas.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("the built-in list of comment themes is missing");
    return file.readAll();
}

} // namespace

const ThemeList& ThemeList::builtIn() {
    static const ThemeList list = fromJson(builtInJson());
    return list;
}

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

QList<ThemeList::Pattern> ThemeList::patternsOf(const QJsonArray& words) {
    QList<Pattern> patterns;
    for (const QJsonValue entry : words) {
        Pattern pattern;
        for (const QString& word : entry.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString plain = plainWords(word);
            if (plain.isEmpty() || plain.contains(QLatin1Char(' ')))
                throw std::invalid_argument("a theme's word holds letters or digits only, and "
                                            "'*' at its end for a stem");
            pattern.words.append(plain);
            pattern.stems.append(word.endsWith(QLatin1Char('*')));
        }
        if (pattern.words.isEmpty())
            throw std::invalid_argument("a theme holds an empty word");
        patterns.append(pattern);
    }
    return patterns;
}

ThemeList ThemeList::fromJson(const QByteArray& json, const QString& question) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonObject root = document.object();
    const QJsonValue own = root.value(QStringLiteral("preguntas")).toObject().value(question);
    const QJsonArray themes =
        (question.isEmpty() || own.isUndefined() ? root.value(QStringLiteral("temas"))
                                                 : own.toObject().value(QStringLiteral("temas")))
            .toArray();
    if (error.error != QJsonParseError::NoError || themes.isEmpty() || themes.size() > kMaxThemes)
        throw std::invalid_argument("a theme list is an object whose \"temas\" lists 1 to 31 "
                                    "themes");
    ThemeList list;
    list.places_ = patternsOf(root.value(QStringLiteral("lugares")).toArray());
    for (const QJsonValue value : themes) {
        const QString name = value.toObject().value(QStringLiteral("tema")).toString().trimmed();
        const QJsonArray words = value.toObject().value(QStringLiteral("palabras")).toArray();
        if (name.isEmpty() || words.isEmpty() || list.names_.contains(name) || name == kOthers)
            throw std::invalid_argument("each theme has a name of its own and its words");
        list.names_.append(name);
        list.patterns_.append(patternsOf(words));
    }
    return list;
}

std::uint32_t ThemeList::match(const QString& text) const {
    const QStringList words = plainWords(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto at = [&](const Pattern& pattern, qsizetype from) {
        if (from + pattern.words.size() > words.size())
            return false;
        for (qsizetype w = 0; w < pattern.words.size(); ++w) {
            const QString& word = words[from + w];
            if (!(pattern.stems[w] ? word.startsWith(pattern.words[w]) : word == pattern.words[w]))
                return false;
        }
        return true;
    };
    // The words that only say where are nobody's theme.
    QList<bool> place(words.size(), false);
    for (const Pattern& pattern : places_) {
        for (qsizetype from = 0; from < words.size(); ++from) {
            if (at(pattern, from))
                std::fill_n(place.begin() + from, pattern.words.size(), true);
        }
    }
    std::uint32_t themes = 0;
    for (qsizetype t = 0; t < patterns_.size(); ++t) {
        for (const Pattern& pattern : patterns_[t]) {
            bool found = false;
            for (qsizetype from = 0; from < words.size() && !found; ++from)
                found =
                    at(pattern, from) &&
                    std::none_of(place.begin() + from, place.begin() + from + pattern.words.size(),
                                 [](bool p) { return p; });
            if (found) {
                themes |= std::uint32_t{1} << t;
                break;
            }
        }
    }
    return themes;
}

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
    // The most commented first; "Otros" stays last.
    const bool others = !themes.isEmpty() && themes.last().name == kOthers;
    std::stable_sort(
        themes.begin(), themes.end() - (others ? 1 : 0),
        [](const CommentTheme& a, const CommentTheme& b) { return a.count > b.count; });
    return themes;
}

} // namespace sondix::results
