/*
 * Turns a finished report into indented JSON: the minimum group size, the number of responses, the
 * groups and what goes along with engagement. The groups run in a fixed order, first everyone,
 * then the workstations, then the groups of each breakdown, and each pairs a filter with a number
 * of people and their figures. A value the report holds back is written as null, while a breakdown
 * topic that nobody in the group answered is left out. Nothing is suppressed here; the code
 * follows what the report has already decided.
 */
#include "sondix/results/figures_file.h"

#include "sondix/results/format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sondix::results {

namespace {

// Null stands for a count held back, so it cannot be taken for a real 0.
QJsonValue number(const std::optional<int>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The shares and the mean as the page shows them, rounded by the page's one rule: whole
// percents, and the mean's hundredths over 100, which JSON writes with its two decimals.
void shown(QJsonObject& figure, const Distribution& d) {
    // With no answers there is nothing to divide by; the counts stay and both derived keys are
    // left out.
    const int base = d.base();
    if (base == 0)
        return;
    // Each share is rounded by itself, so the three need not add up to 100: one answer of each
    // kind gives 33, 33 and 33.
    figure.insert(QStringLiteral("porcentaje"),
                  QJsonObject{{QStringLiteral("desfavorable"), percentOf(d.unfavourable(), base)},
                              {QStringLiteral("neutral"), percentOf(d.neutral(), base)},
                              {QStringLiteral("favorable"), percentOf(d.favourable(), base)}});
    // The cast avoids whole-number division: 347 hundredths become 3.47, not 3.
    figure.insert(QStringLiteral("media"),
                  static_cast<double>(meanHundredths(d.sum(), base)) / 100);
}

// Without figures the five count keys are still written, as null, so a reader always finds them;
// the percentages and the mean are not.
QJsonObject agreement(const std::optional<Distribution>& d, bool retained) {
    QJsonObject figure;
    figure.insert(QStringLiteral("n"), d ? QJsonValue(d->base()) : QJsonValue());
    figure.insert(QStringLiteral("desfavorable"), d ? QJsonValue(d->unfavourable()) : QJsonValue());
    figure.insert(QStringLiteral("neutral"), d ? QJsonValue(d->neutral()) : QJsonValue());
    figure.insert(QStringLiteral("favorable"), d ? QJsonValue(d->favourable()) : QJsonValue());
    figure.insert(QStringLiteral("suma"), d ? QJsonValue(d->sum()) : QJsonValue());
    if (d)
        shown(figure, *d);
    if (retained && d)
        figure.insert(QStringLiteral("retenida"), true);
    return figure;
}

QJsonObject group(const QJsonObject& filter, const QJsonValue& people, const QJsonObject& figures,
                  bool retained) {
    QJsonObject g{{QStringLiteral("filtro"), filter},
                  {QStringLiteral("personas"), people},
                  {QStringLiteral("cifras"), figures}};
    // The mark qualifies a number that is written, so a null count goes without it; agreement()
    // does the same.
    if (retained && !people.isNull())
        g.insert(QStringLiteral("retenida"), true);
    return g;
}

// A group's headcount from the staff list, its response rate as the page shows it (only beside
// a count that is shown), and whether the list is out of date for it.
void staffList(QJsonObject& entry, const Group& g) {
    if (!g.headcount)
        return;
    entry.insert(QStringLiteral("plantilla"), *g.headcount);
    // A rate of 50 beside a headcount of 8 would give away a hidden count of 4. A headcount of 0
    // has no rate either.
    if (g.respondents && *g.headcount > 0)
        entry.insert(QStringLiteral("tasa"), percentOf(*g.respondents, *g.headcount));
    if (g.beyondHeadcount())
        entry.insert(QStringLiteral("plantilla_desactualizada"), true);
}

// What goes along with engagement, as the page shows it; null when it does not.
QJsonValue drivers(const Report& report) {
    if (!report.drivers)
        return QJsonValue::Null;
    QJsonArray strongest;
    // Kept in the report's order. Dividing by 100.0 gives a fraction, so 45 hundredths are written
    // as 0.45.
    for (const Driver& driver : report.drivers->strongest)
        strongest.append(QJsonObject{{QStringLiteral("pregunta"), driver.question->key},
                                     {QStringLiteral("n"), driver.respondents},
                                     {QStringLiteral("rho"), driver.hundredths / 100.0},
                                     {QStringLiteral("actuar"), driver.lowScoring}});
    QJsonObject result{{QStringLiteral("tema"), report.drivers->engagement->name},
                       {QStringLiteral("personas"), report.drivers->respondents},
                       {QStringLiteral("asociaciones"), strongest}};
    if (report.drivers->retained)
        result.insert(QStringLiteral("retenida"), true);
    return result;
}

} // namespace

QByteArray figuresFile(const Report& report) {
    QJsonArray groups;
    // If nothing may be shown the groups stay an empty array, and even the workstations are left
    // out.
    if (report.anyShown) {
        QJsonObject everyone;
        bool retained = false;
        for (const TopicFigures& topic : report.topics) {
            // Topics, questions, services and comment questions share this one object, so their
            // names must all differ: inserting a key again replaces the earlier figure.
            everyone.insert(topic.page->name, agreement(topic.figures, topic.retained));
            for (const QuestionFigures& question : topic.questions)
                everyone.insert(question.question->key,
                                agreement(question.figures, topic.retained));
            retained = retained || topic.retained;
        }
        for (const ServiceFigures& service : report.services) {
            const auto& f = service.figures;
            QJsonObject figure{
                {QStringLiteral("n"), f ? QJsonValue(f->base()) : QJsonValue()},
                {QStringLiteral("adecuado"), f ? QJsonValue(f->adequate) : QJsonValue()},
                {QStringLiteral("no_aplica"), f ? QJsonValue(f->notApplicable) : QJsonValue()}};
            if (f)
                figure.insert(
                    QStringLiteral("porcentaje"),
                    QJsonObject{{QStringLiteral("adecuado"), percentOf(f->adequate, f->base())}});
            if (f && report.waiting > 0)
                figure.insert(QStringLiteral("retenida"), true);
            everyone.insert(service.question->key, figure);
        }
        for (const CommentList& list : report.comments) {
            QJsonObject figure{{QStringLiteral("n"), number(list.count)}};
            // These can add up to more than `n`, as a comment counts under each theme it matches.
            if (list.themes) {
                QJsonObject themes;
                for (const CommentTheme& theme : *list.themes)
                    themes.insert(theme.name, theme.count);
                figure.insert(QStringLiteral("temas"), themes);
            }
            everyone.insert(list.question->key, figure);
        }
        // The empty filter marks the group of everyone.
        groups.append(group({}, report.responses, everyone, report.waiting > 0));

        for (const Workstation& station : report.workstations)
            groups.append(group({{QStringLiteral("Estacion"), station.name}},
                                number(station.respondents), {}, report.waiting > 0));
        for (const Breakdown& breakdown : report.breakdowns) {
            for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
                const Group& shownGroup = breakdown.groups[g];
                if (!shownGroup.anyone())
                    continue;
                QJsonObject figures;
                for (qsizetype t = 0; t < report.topics.size(); ++t) {
                    // Cells are indexed by topic, then by group, in the order of report.topics and
                    // breakdown.groups.
                    const Cell& cell = breakdown.cells[t][g];
                    if (cell.suppression == Suppression::Shown && !cell.figures)
                        continue; // nobody of the group answered the topic
                    figures.insert(report.topics[t].page->name,
                                   agreement(cell.figures, cell.retained));
                }
                QJsonObject filter{{breakdown.dimension->key, shownGroup.value}};
                // A second dimension narrows the filter to the people who match both values.
                if (breakdown.across)
                    filter.insert(breakdown.across->key, shownGroup.acrossValue);
                QJsonObject entry =
                    group(filter, number(shownGroup.respondents), figures, shownGroup.retained);
                // Added before the append, which stores a copy of the entry.
                staffList(entry, shownGroup);
                groups.append(entry);
            }
        }
    }
    // QJsonObject sorts its keys, so the file does not follow the order written here; the groups,
    // an array, keep theirs.
    const QJsonObject root{{QStringLiteral("minimo"), report.rules.minGroup},
                           {QStringLiteral("respuestas"), report.responses},
                           {QStringLiteral("grupos"), groups},
                           {QStringLiteral("compromiso"), drivers(report)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace sondix::results
