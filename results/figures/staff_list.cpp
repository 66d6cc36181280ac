/*
 * Reads the whole staff file into memory, settles which column each cell belongs to, then takes
 * the lines one at a time: split into cells, resolve each cell to a stored code, check the line
 * against those before it, add its headcount to each breakdown it names. Totals of the different
 * ways of counting are compared only after the last line. Any failed check throws, so a caller
 * gets a complete list or none. headcountOf() then looks up single groups in that result.
 */
#include "sondix/results/figures/staff_list.h"

#include "sondix/platform/error.h"
#include "sondix/results/figures/codes.h"
#include "sondix/results/figures/tally.h"
#include "sondix/results/figures/words.h"
#include "sondix/survey/questionnaire.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <climits>

namespace sondix::results {

namespace {

// A column a staff list may name: a classification question, by the report's name for it.
struct Column {
    QString key;   // the question's column, a breakdown's key
    QString noun;  // in messages
    // Compared with plainWords() of a header cell, so it must itself be lower case without
    // accents.
    QString title; // plainWords of its name in a header
    QHash<QString, int> byCaption;
    // Used as a set: only the presence of a code counts, not the bool.
    QHash<int, bool> known;
};

// In the order that makes two of them the crossed breakdowns' keys ("Planta-Turno",
// "Departamento-Turno"). The department is what a file without a header names.
QList<Column> columns() {
    // Positions matter beyond the keys: they are the bit numbers of a form of line (Planta 1,
    // Departamento 2, Turno 4) and the order in which crossedValue() packs two codes. Swapping
    // Planta and Turno would give "Turno-Planta" with the codes reversed.
    const struct {
        const char* key;
        const char* noun;
        const char* title;
    } named[] = {{"Planta", "plant", "planta"},
                 {"Departamento", "department", "departamento"},
                 {"Turno", "shift", "turno"}};
    QList<Column> result;
    for (const auto& n : named) {
        Column column{QString::fromLatin1(n.key),
                      QString::fromLatin1(n.noun),
                      QString::fromLatin1(n.title),
                      {},
                      {}};
        // Each key above must be a question of the questionnaire, as the pointer is dereferenced
        // unchecked.
        const survey::Question* question = survey::Questionnaire::instance().question(column.key);
        for (const Code& code : codesOf(*question)) {
            column.byCaption.insert(plainWords(code.label), code.value);
            column.known.insert(code.value, true);
        }
        result.append(column);
    }
    return result;
}
// Index of Departamento in columns(); it must follow any change of order there.
constexpr qsizetype kDepartment = 1;

// The cells of a line, split at each ',' or ';' outside double quotes, each trimmed; a cell that
// begins with a quote is read up to its closing quote ("" inside is one "). Nothing for a quote
// left open.
std::optional<QStringList> cellsOf(const QString& line) {
    // For example, the line "A, ""B""" ;12 gives the two cells A, "B" and 12: the comma inside the
    // quotes is kept, the doubled quotes become single ones and the space before the semicolon is
    // dropped.
    QStringList cells;
    QString cell;
    bool quoted = false;
    // Stays set from the opening quote to the next separator: the cell then keeps its inner spaces
    // untrimmed, and no second quoted part can open in it.
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c != QLatin1Char('"'))
                cell += c;
            else if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                cell += line[++i];
            else
                quoted = false;
        } else if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            cells.append(wasQuoted ? cell : cell.trimmed());
            cell.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('"') && !wasQuoted && cell.trimmed().isEmpty()) {
            cell.clear();
            quoted = wasQuoted = true;
        } else if (!wasQuoted || !c.isSpace()) {
            cell += c;
        }
    }
    if (quoted)
        return std::nullopt;
    // The last cell has no separator after it. A line ending in a comma therefore yields an empty
    // last cell.
    cells.append(wasQuoted ? cell : cell.trimmed());
    return cells;
}

// "a department, a plant and a shift".
QString listed(const QStringList& words, const QString& conjunction) {
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + u' ' + conjunction + u' ' +
           words.last();
}

} // namespace

StaffList readStaffList(const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    // A byte order mark left in place would belong to the first cell: a quote after it would not
    // open a quoted cell, and a stored number after it would not parse.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const QList<Column> known = columns();
    QList<qsizetype> order{kDepartment}; // the columns of the file before its headcount
    bool header = false;
    // Each form of line (the columns it names, a bit each): its first line and its total.
    QMap<unsigned, std::pair<qsizetype, long long>> forms;
    // Holds one form per column, which is what keeps a person from being added twice to the same
    // group.
    QHash<qsizetype, unsigned> formOf;             // column -> the form of line that names it
    QHash<QList<int>, qsizetype> given;            // the groups a line names -> its line
    QHash<QString, QHash<int, long long>> counted; // as the result, before the checks
    // Reads `order` by reference, so once a header has replaced the default column, messages list
    // the header's columns in the file's own order.
    const auto names = [&](unsigned form, bool withArticle) {
        QStringList words;
        for (const qsizetype c : order) {
            if (form & (1u << c))
                words.append(withArticle ? QStringLiteral("a ") + known[c].noun : known[c].noun);
        }
        return words;
    };
    unsigned all = 0;
    for (const qsizetype c : order)
        all |= 1u << c;

    // "\r\n" is tried first so that it counts as one line end. Empty lines stay in the list, which
    // keeps i + 1 equal to the line number in the file.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        auto fail = [&](const QString& why) {
            return platform::Error(
                QStringLiteral("%1, line %2: %3").arg(name, QString::number(i + 1), why));
        };
        const std::optional<QStringList> cells = cellsOf(line);
        if (!cells)
            throw fail(QStringLiteral("a quote is not closed"));
        bool isNumber = false;
        // A line of a single cell leaves isNumber false and is turned away by the cell count check
        // below, since `order` holds at least one column.
        const int headcount = cells->size() < 2 ? 0 : cells->last().toInt(&isNumber);
        // "Departamento,Turno,Plantilla" gives order {1, 2} and all = 6. The wording of the last
        // cell is not looked at.
        if (i == 0 && cells->size() >= 2 && !isNumber) {
            // The header: it names the columns, or, of two, its first may say anything else
            // for the departments a file of two columns always gave.
            header = true;
            order.clear();
            all = 0;
            for (qsizetype c = 0; c + 1 < cells->size(); ++c) {
                const QString title = plainWords((*cells)[c]);
                qsizetype found = -1;
                for (qsizetype k = 0; k < known.size(); ++k)
                    found = known[k].title == title ? k : found;
                // "Area,Personas" is thus a header for departments, while "Turno,Personas" has
                // already matched shifts.
                if (found < 0 && cells->size() == 2)
                    found = kDepartment;
                if (found < 0)
                    throw fail(QStringLiteral("column \"%1\" is none of Departamento, Planta and "
                                              "Turno")
                                   .arg((*cells)[c]));
                if (all & (1u << found))
                    throw fail(QStringLiteral("column \"%1\" named twice").arg((*cells)[c]));
                order.append(found);
                all |= 1u << found;
            }
            continue;
        }
        if (cells->size() != order.size() + 1) {
            QString expected =
                QStringLiteral("expected ") +
                listed(names(all, true) << QStringLiteral("a headcount"), QStringLiteral("and"));
            if (!header && cells->size() > 2)
                expected += QStringLiteral(": name the columns in a first line, as in "
                                           "Departamento,Planta,Turno,Plantilla");
            throw fail(expected);
        }
        if (!isNumber)
            throw fail(QStringLiteral("the headcount is not a number"));
        if (headcount < 0)
            throw fail(QStringLiteral("a negative headcount"));

        // The groups the line names, column by column.
        QList<int> values(known.size(), -1);
        unsigned form = 0;
        QStringList typed;
        for (qsizetype c = 0; c < order.size(); ++c) {
            const QString cell = (*cells)[c];
            if (cell.isEmpty())
                continue;
            const Column& column = known[order[c]];
            bool isCode = false;
            // A cell that parses as a number is taken as a stored code and its caption is not
            // tried. An unknown caption becomes -1, which the check below rejects together with
            // unknown codes.
            int value = cell.toInt(&isCode);
            if (!isCode)
                value = column.byCaption.value(plainWords(cell), -1);
            if (!column.known.contains(value))
                throw fail(QStringLiteral("no %1 \"%2\"").arg(column.noun, cell));
            values[order[c]] = value;
            form |= 1u << order[c];
            typed.append(QStringLiteral("%1 \"%2\"").arg(column.noun, cell));
        }
        if (form == 0)
            throw fail(QStringLiteral("names no ") +
                       listed(names(all, false), QStringLiteral("or")));
        // With "Departamento,Turno,Plantilla", a line naming only a department has form 2. A later
        // line naming a department and a shift has form 6 and fails here, because department
        // already belongs to form 2.
        for (qsizetype c = 0; c < known.size(); ++c) {
            if (!(form & (1u << c)))
                continue;
            const auto other = formOf.constFind(c);
            if (other != formOf.constEnd() && *other != form)
                throw fail(
                    QStringLiteral("counts each %1 on a line naming %2, but line %3 names %4: "
                                   "their people would be counted twice; give each %1's "
                                   "headcount one way")
                        .arg(known[c].noun, listed(names(form, false), QStringLiteral("and")),
                             QString::number(forms.value(*other).first + 1),
                             listed(names(*other, false), QStringLiteral("and"))));
            formOf.insert(c, form);
        }
        // The key holds resolved codes, so a group given once by caption and once by its number is
        // still found.
        if (const auto twice = given.constFind(values); twice != given.constEnd())
            throw fail(QStringLiteral("%1 given twice (line %2)")
                           .arg(listed(typed, QStringLiteral("and")), QString::number(*twice + 1)));
        given.insert(values, i);
        if (!forms.contains(form))
            forms.insert(form, {i, 0});
        auto& total = forms[form];
        total.second += headcount;
        // Checked after each addition, so the long long cannot overflow. Every group's sum is part
        // of its form's total, which is why the later narrowing to int loses nothing.
        if (total.second > INT_MAX)
            throw fail(QStringLiteral("the headcounts add up to more than %1").arg(INT_MAX));

        // A line with plant 1, department 2, shift 3 and headcount 40 adds 40 to each single
        // column and to three pairs, such as "Planta-Turno" at 103 and "Departamento-Turno" at
        // 203. Lines that share a group add up: this is how department totals come out of a roster
        // by crew.
        for (qsizetype c = 0; c < known.size(); ++c) {
            if (values[c] < 0)
                continue;
            counted[known[c].key][values[c]] += headcount;
            for (qsizetype d = c + 1; d < known.size(); ++d) {
                if (values[d] >= 0)
                    counted[known[c].key + u'-' + known[d].key]
                           [crossedValue(values[c], values[d])] += headcount;
            }
        }
    }

    // Each form of line counts the whole staff.
    for (auto it = forms.constBegin(); it != forms.constEnd(); ++it) {
        // Comparing each form with the first is enough to prove them all equal. A file without
        // headcount lines has no forms and gives an empty list.
        const auto first = forms.constBegin();
        if (it.value().second != first.value().second)
            throw platform::Error(
                QStringLiteral("%1: the lines naming %2 add up to %3 people, those naming %4 to "
                               "%5: each way of counting counts the whole staff")
                    .arg(name, listed(names(first.key(), false), QStringLiteral("and")),
                         QString::number(first.value().second),
                         listed(names(it.key(), false), QStringLiteral("and")),
                         QString::number(it.value().second)));
    }
    StaffList result;
    for (auto it = counted.constBegin(); it != counted.constEnd(); ++it) {
        QHash<int, int>& groups = result[it.key()];
        for (auto group = it.value().constBegin(); group != it.value().constEnd(); ++group)
            groups.insert(group.key(), static_cast<int>(group.value()));
    }
    return result;
}

std::optional<int> headcountOf(const StaffList& list, const QString& breakdownKey, int value) {
    const auto groups = list.constFind(breakdownKey);
    if (groups == list.constEnd())
        return std::nullopt;
    // Looked up with constFind() so that a group listed with 0 people returns 0, distinct from a
    // group the list does not count.
    const auto found = groups->constFind(value);
    return found == groups->constEnd() ? std::nullopt : std::optional<int>(*found);
}

} // namespace sondix::results
