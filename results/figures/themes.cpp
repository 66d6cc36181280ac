#include "sondix/results/figures/themes.h"

#include "sondix/results/figures/words.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace sondix::results {

namespace {

const QString kOthers = QStringLiteral("Otros");
constexpr qsizetype kMaxThemes = 31; // a bit each, the top one spare

} // namespace

const ThemeList& ThemeList::builtIn() {
    static const ThemeList list = [] {
        QFile file(QStringLiteral(":/results/temas.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::logic_error("the built-in list of comment themes is missing");
        return fromJson(file.readAll());
    }();
    return list;
}

ThemeList ThemeList::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonArray themes = document.object().value(QStringLiteral("temas")).toArray();
    if (error.error != QJsonParseError::NoError || themes.isEmpty() || themes.size() > kMaxThemes)
        throw std::invalid_argument("a theme list is an object whose \"temas\" lists 1 to 31 "
                                    "themes");
    ThemeList list;
    for (const QJsonValue value : themes) {
        const QString name = value.toObject().value(QStringLiteral("tema")).toString().trimmed();
        const QJsonArray words = value.toObject().value(QStringLiteral("palabras")).toArray();
        if (name.isEmpty() || words.isEmpty() || list.names_.contains(name) || name == kOthers)
            throw std::invalid_argument("each theme has a name of its own and its words");
        QList<Pattern> patterns;
        for (const QJsonValue entry : words) {
            Pattern pattern;
            for (const QString& word :
                 entry.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString plain = plainWords(word);
                if (plain.isEmpty() || plain.contains(QLatin1Char(' ')))
                    throw std::invalid_argument("a theme's word holds letters or digits only, "
                                                "and '*' at its end for a stem");
                pattern.words.append(plain);
                pattern.stems.append(word.endsWith(QLatin1Char('*')));
            }
            if (pattern.words.isEmpty())
                throw std::invalid_argument("a theme holds an empty word");
            patterns.append(pattern);
        }
        list.names_.append(name);
        list.patterns_.append(patterns);
    }
    return list;
}

std::uint32_t ThemeList::match(const QString& text) const {
    const QStringList words = plainWords(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::uint32_t themes = 0;
    for (qsizetype t = 0; t < patterns_.size(); ++t) {
        for (const Pattern& pattern : patterns_[t]) {
            for (qsizetype at = 0; at + pattern.words.size() <= words.size(); ++at) {
                bool found = true;
                for (qsizetype w = 0; w < pattern.words.size() && found; ++w) {
                    const QString& word = words[at + w];
                    found = pattern.stems[w] ? word.startsWith(pattern.words[w])
                                             : word == pattern.words[w];
                }
                if (found) {
                    themes |= std::uint32_t{1} << t;
                    break;
                }
            }
            if (themes & (std::uint32_t{1} << t))
                break;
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
    return themes;
}

} // namespace sondix::results
