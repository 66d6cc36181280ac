/*
 * Turns the area names given on the command line into positions in the report's breakdowns, and
 * names the page file of an area. chooseAreas() resolves column names to questions, finds the
 * breakdown made of exactly those columns and, for a scope, the matching group within it. A name
 * that cannot be resolved throws std::invalid_argument with the names that would do. The choices
 * hold indexes, so they fit only reports whose breakdowns and groups come in the same order as in
 * the shape given.
 */
#include "sondix/results/publication/areas.h"

#include "sondix/results/figures/captions.h"
#include "sondix/results/figures/codes.h"
#include "sondix/results/figures/words.h"

#include <stdexcept>

namespace sondix::results {

namespace {

// Never returning lets the lookups below end on it without a value.
[[noreturn]] void refuse(const QString& message) {
    throw std::invalid_argument(message.toStdString());
}

// The columns of a breakdown, as a set of plain words.
QStringList columnsOf(const Breakdown& breakdown) {
    QStringList columns{breakdown.dimension->key};
    if (breakdown.across)
        columns.append(breakdown.across->key);
    return columns;
}

// Searches the breakdowns of a single column, so a question that appears only in a crossed
// breakdown is not found. Both the key and the displayed name are accepted, compared as
// plainWords() gives them.
const survey::Question* columnNamed(const Report& shape, const QString& name) {
    const QString wanted = plainWords(name);
    for (const Breakdown& breakdown : shape.breakdowns) {
        if (breakdown.across)
            continue;
        if (plainWords(breakdown.dimension->key) == wanted ||
            plainWords(dimensionName(*breakdown.dimension)) == wanted)
            return breakdown.dimension;
    }
    QStringList known;
    for (const Breakdown& breakdown : shape.breakdowns) {
        if (!breakdown.across)
            known.append(breakdown.dimension->key);
    }
    refuse(
        QStringLiteral("no column %1: name one of %2").arg(name, known.join(QStringLiteral(", "))));
}

// The order of the columns does not matter: "a,b" and "b,a" find the same breakdown. Comparing
// sizes first keeps "a" from matching a crossing of a and b. The text in named serves the message
// alone.
qsizetype breakdownOf(const Report& shape, const QList<const survey::Question*>& columns,
                      const QString& named) {
    for (qsizetype b = 0; b < shape.breakdowns.size(); ++b) {
        const Breakdown& breakdown = shape.breakdowns[b];
        const qsizetype size = breakdown.across ? 2 : 1;
        if (size == columns.size() && columns.contains(breakdown.dimension) &&
            (!breakdown.across || columns.contains(breakdown.across)))
            return b;
    }
    QStringList known;
    for (const Breakdown& breakdown : shape.breakdowns)
        known.append(columnsOf(breakdown).join(u','));
    refuse(QStringLiteral("no breakdown by %1: name one of %2")
               .arg(named, known.join(QStringLiteral(", "))));
}

// Accepts a code's label, its report caption or its number, so " 3 " finds the code of value 3.
// The first match in the order of codesOf() wins.
int valueNamed(const survey::Question& question, const QString& name) {
    const QString wanted = plainWords(name);
    QStringList known;
    for (const Code& code : codesOf(question)) {
        if (plainWords(code.label) == wanted || plainWords(reportCaption(code.label)) == wanted ||
            QString::number(code.value) == name.trimmed())
            return code.value;
        known.append(reportCaption(code.label));
    }
    refuse(QStringLiteral("no %1 %2: name one of %3")
               .arg(question.key, name, known.join(QStringLiteral(", "))));
}

} // namespace

std::vector<AreaChoice> chooseAreas(const Report& shape, const QStringList& by,
                                    const QStringList& scopes) {
    std::vector<AreaChoice> chosen;
    for (const QString& named : by) {
        QList<const survey::Question*> columns;
        for (const QString& name : named.split(u','))
            columns.append(columnNamed(shape, name));
        // Only the breakdown is set; produce() takes a negative group to mean all the groups of
        // the breakdown that have anyone in them.
        chosen.push_back({breakdownOf(shape, columns, named)});
    }
    for (const QString& scope : scopes) {
        QList<const survey::Question*> columns;
        QList<int> values;
        for (const QString& part : scope.split(u',')) {
            // The first equals sign splits the part, so a group's name may contain another.
            const qsizetype equals = part.indexOf(u'=');
            if (equals < 0)
                refuse(QStringLiteral("--alcance takes COLUMN=GROUP[,COLUMN=GROUP], not %1")
                           .arg(scope));
            columns.append(columnNamed(shape, part.left(equals)));
            values.append(valueNamed(*columns.last(), part.mid(equals + 1)));
        }
        const qsizetype b = breakdownOf(shape, columns, scope);
        const Breakdown& breakdown = shape.breakdowns[b];
        // Columns and values run in parallel in the order typed. For "b=2,a=1" on a breakdown of a
        // across b, a is at position 1 and b at 0, which gives first 1 and second 2.
        const int first = values[columns.indexOf(breakdown.dimension)];
        const int second = breakdown.across ? values[columns.indexOf(breakdown.across)] : 0;
        for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
            const Group& group = breakdown.groups[g];
            if (group.value == first && (!breakdown.across || group.acrossValue == second))
                chosen.push_back({b, g});
        }
    }
    return chosen;
}

// produce() writes one page per file name, so an area chosen both by its breakdown and by a scope
// gets a single page.
QString areaFileName(const Breakdown& breakdown, const Group& group) {
    QString name = plainWords(columnsOf(breakdown).join(u' ') + u' ' + group.caption);
    name.replace(u' ', u'-');
    return name + QStringLiteral(".html");
}

} // namespace sondix::results
