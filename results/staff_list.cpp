/*
 * Parses the file into a map in one pass: the department captions and values are loaded first,
 * then each line is split, its headcount read and its department resolved to a value. Blank lines
 * are skipped, and the first bad line ends the reading with an error, so no partial list is
 * returned.
 */
#include "sondix/results/staff_list.h"

#include "sondix/platform/error.h"
#include "sondix/results/codes.h"
#include "sondix/results/words.h"
#include "sondix/survey/questionnaire.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace sondix::results {

QHash<int, int> readStaffList(const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    // trimmed() does not remove a byte order mark, which would stay attached to the first
    // department's name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const survey::Question* departments =
        survey::Questionnaire::instance().question(QStringLiteral("Departamento"));
    QHash<QString, int> byCaption;
    QHash<int, bool> known;
    for (const Code& code : codesOf(*departments)) {
        byCaption.insert(plainWords(code.label), code.value);
        known.insert(code.value, true);
    }

    QHash<int, int> headcounts;
    // The two-character ending comes first in the pattern so that it counts as one break, keeping
    // i + 1 equal to the line number in the file.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        // The last separator is used, so a caption may hold commas: "A, B,120" gives "A, B" and
        // 120.
        const qsizetype split = line.lastIndexOf(QRegularExpression(QStringLiteral("[,;]")));
        auto fail = [&](const QString& why) {
            return platform::Error(
                QStringLiteral("%1, line %2: %3").arg(name, QString::number(i + 1), why));
        };
        if (split < 0)
            throw fail(QStringLiteral("expected a department and a headcount"));
        QString department = line.left(split).trimmed();
        if (department.size() >= 2 && department.startsWith(QLatin1Char('"')) &&
            department.endsWith(QLatin1Char('"')))
            department = department.mid(1, department.size() - 2)
                             .replace(QStringLiteral("\"\""), QStringLiteral("\""));
        bool isNumber = false;
        const int headcount = line.mid(split + 1).trimmed().toInt(&isNumber);
        if (!isNumber) {
            if (headcounts.isEmpty() && i == 0)
                continue; // the header
            throw fail(QStringLiteral("the headcount is not a number"));
        }
        if (headcount < 0)
            throw fail(QStringLiteral("a negative headcount"));
        bool isCode = false;
        int value = department.toInt(&isCode);
        // An unmatched caption becomes -1, so that it fails the check below as an unknown number
        // does.
        if (!isCode)
            value = byCaption.value(plainWords(department), -1);
        if (!known.contains(value))
            throw fail(QStringLiteral("no department \"%1\"").arg(department));
        // Compared by value, so a caption and a number for the same department also clash.
        if (headcounts.contains(value))
            throw fail(QStringLiteral("department \"%1\" given twice").arg(department));
        headcounts.insert(value, headcount);
    }
    return headcounts;
}

} // namespace sondix::results
