/*
 * Turns a finished Report into one indented JSON document, taking its counts and flags as they
 * stand and deriving just percents, means and comparisons. The entry point first gathers the whole
 * survey's topics, questions, services and comments into one object, then appends the workstations
 * and the breakdown groups, and last wraps the array with the rules, the drivers and the test's
 * method. Small helpers each build or extend one JSON object, which is complete before it goes
 * into its parent. A hidden count stays as a null key, while derived values and flags are left out
 * when they do not apply.
 */
#include "sondix/results/exports/figures_file.h"

#include "sondix/results/figures/change.h"
#include "sondix/results/figures/format.h"
#include "sondix/results/figures/significance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sondix::results {

namespace {

// An empty optional becomes an explicit null, so a hidden count keeps its key and cannot be
// mistaken for a real 0.
QJsonValue number(const std::optional<int>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The shares and the mean as the page shows them, rounded by the page's one rule: whole
// percents, and the mean's hundredths over 100, which JSON writes with its two decimals.
void shown(QJsonObject& figure, const Distribution& d) {
    const int base = d.base();
    // With a base of 0 there is nothing to take a share of, so both keys are left out and the
    // counts stand alone.
    if (base == 0)
        return;
    // The three percents are rounded separately and need not add up to 100: one answer of each
    // kind out of 3 gives 33, 33 and 33.
    figure.insert(QStringLiteral("porcentaje"),
                  QJsonObject{{QStringLiteral("desfavorable"), percentOf(d.unfavourable(), base)},
                              {QStringLiteral("neutral"), percentOf(d.neutral(), base)},
                              {QStringLiteral("favorable"), percentOf(d.favourable(), base)}});
    // The rounding happens in the integer hundredths; the division merely places the decimal
    // point, so 347 becomes 3.47.
    figure.insert(QStringLiteral("media"),
                  static_cast<double>(meanHundredths(d.sum(), base)) / 100);
}

// A figure, and the earlier survey's beside it where given (`earlierRetained`: that one kept as
// last published).
QJsonObject agreement(const std::optional<Distribution>& d, bool retained,
                      const std::optional<Distribution>* earlier = nullptr,
                      bool earlierRetained = false);

// The earlier survey's figure, where it shows one, and the change where both do, with whether
// it is beyond chance.
void addEarlier(QJsonObject& figure, const std::optional<Share>& now,
                const std::optional<Share>& before, const QJsonObject& earlierFigure,
                bool beyondChance) {
    // Without an earlier share the key is omitted altogether, unlike the current survey's hidden
    // counts, which are written as null.
    if (!before)
        return;
    figure.insert(QStringLiteral("anterior"), earlierFigure);
    // The earlier figure is already in place here, so it is still written when the current one is
    // hidden; just the two change keys then stay out.
    if (const std::optional<Change> change = changeOf(now, before)) {
        figure.insert(QStringLiteral("cambio"), change->points());
        figure.insert(QStringLiteral("cambio_significativo"), beyondChance);
    }
}

// A group's figure beside the site's: the difference in points and whether it is beyond chance.
void addDifference(QJsonObject& figure, const std::optional<Distribution>& group,
                   const std::optional<Distribution>& site) {
    const std::optional<Share> own = favourableShare(group);
    const std::optional<Share> whole = favourableShare(site);
    // One hidden side is enough to drop both keys, since a difference beside a single shown share
    // would give the hidden one away.
    if (!own || !whole)
        return;
    // The parts and wholes are passed rather than two rounded percents, the group's first and the
    // site's second.
    figure.insert(QStringLiteral("diferencia"),
                  pointsChange(own->part, own->whole, whole->part, whole->whole));
    figure.insert(QStringLiteral("diferencia_significativa"), differenceBeyondChance(group, site));
}

QJsonObject agreement(const std::optional<Distribution>& d, bool retained,
                      const std::optional<Distribution>* earlier, bool earlierRetained) {
    QJsonObject figure;
    // A default QJsonValue is null, so these five keys are present in hidden figures too and a
    // reader can rely on finding them.
    figure.insert(QStringLiteral("n"), d ? QJsonValue(d->base()) : QJsonValue());
    figure.insert(QStringLiteral("desfavorable"), d ? QJsonValue(d->unfavourable()) : QJsonValue());
    figure.insert(QStringLiteral("neutral"), d ? QJsonValue(d->neutral()) : QJsonValue());
    figure.insert(QStringLiteral("favorable"), d ? QJsonValue(d->favourable()) : QJsonValue());
    figure.insert(QStringLiteral("suma"), d ? QJsonValue(d->sum()) : QJsonValue());
    if (d)
        shown(figure, *d);
    // The mark belongs to a published number, so a hidden figure does not carry it even when its
    // topic is retained.
    if (retained && d)
        figure.insert(QStringLiteral("retenida"), true);
    // This counts respondents, not the base of answers. Zero respondents are not marked, nor is a
    // figure with exactly kUncertainBase of them.
    if (d && d->respondents > 0 && d->respondents < kUncertainBase)
        figure.insert(QStringLiteral("incierta"), true);
    // A null pointer means there is no earlier figure to compare; a pointer to an empty optional
    // means there is one but it is hidden. Both end without "anterior". The arguments are worked
    // out before addEarlier makes its test, so the functions called here must accept empty
    // figures. The nested call passes no earlier figure of its own, which ends the recursion after
    // one level.
    if (earlier)
        addEarlier(figure, favourableShare(d), favourableShare(*earlier),
                   agreement(*earlier, earlierRetained), changeBeyondChance(d, *earlier));
    return figure;
}

QJsonObject service(const std::optional<ServiceCounts>& f) {
    QJsonObject figure{
        {QStringLiteral("n"), f ? QJsonValue(f->base()) : QJsonValue()},
        {QStringLiteral("adecuado"), f ? QJsonValue(f->adequate) : QJsonValue()},
        {QStringLiteral("no_aplica"), f ? QJsonValue(f->notApplicable) : QJsonValue()}};
    // The percent needs a base above 0; a shown service with a base of 0 keeps its counts and has
    // no "porcentaje".
    if (f && f->base() > 0)
        figure.insert(QStringLiteral("porcentaje"),
                      QJsonObject{{QStringLiteral("adecuado"), percentOf(f->adequate, f->base())}});
    return figure;
}

QJsonObject group(const QJsonObject& filter, const QJsonValue& people, const QJsonObject& figures,
                  bool retained) {
    QJsonObject g{{QStringLiteral("filtro"), filter},
                  {QStringLiteral("personas"), people},
                  {QStringLiteral("cifras"), figures}};
    // `people` may arrive as null for a hidden headcount, and then there is no published number to
    // mark as retained.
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
    // respondents is dereferenced without a test of its own, so this relies on rateShown() being
    // true just when a count is present. For example, 45 respondents of 60 give 75.
    if (g.rateShown())
        entry.insert(QStringLiteral("tasa"), percentOf(*g.respondents, *g.headcount));
    if (g.beyondHeadcount())
        entry.insert(QStringLiteral("plantilla_desactualizada"), true);
}

// What goes along with engagement, as the page shows it; null when it does not.
QJsonValue drivers(const Report& report) {
    if (!report.drivers)
        return QJsonValue::Null;
    QJsonArray strongest;
    // The order of report.drivers->strongest is kept. The divisor is a double on purpose of
    // precision: 42 hundredths give 0.42, where an integer division would give 0.
    for (const Driver& driver : report.drivers->strongest)
        strongest.append(QJsonObject{{QStringLiteral("pregunta"), driver.question->key},
                                     {QStringLiteral("n"), driver.respondents},
                                     {QStringLiteral("rho"), driver.hundredths / 100.0}});
    QJsonArray topics;
    // A topic is represented by its strongest question: "rho" and "pregunta" come from that
    // question, while "favorable" is the share of the topic as a whole.
    for (const TopicDriver& topic : report.drivers->topics)
        topics.append(
            QJsonObject{{QStringLiteral("tema"), topic.page->name},
                        {QStringLiteral("pregunta"), topic.strongest.question->key},
                        {QStringLiteral("rho"), topic.strongest.hundredths / 100.0},
                        {QStringLiteral("favorable"), percentOf(topic.favourable, topic.base)},
                        {QStringLiteral("actuar"), topic.actFirst}});
    QJsonObject result{{QStringLiteral("tema"), report.drivers->engagement->name},
                       {QStringLiteral("personas"), report.drivers->respondents},
                       {QStringLiteral("asociaciones"), strongest},
                       {QStringLiteral("temas"), topics}};
    if (report.drivers->retained)
        result.insert(QStringLiteral("retenida"), true);
    return result;
}

} // namespace

QByteArray figuresFile(const Report& report) {
    QJsonArray groups;
    // When nothing may be shown, "grupos" stays an empty array, but the keys of the root object
    // are still written.
    if (report.anyShown) {
        QJsonObject everyone;
        bool retained = false;
        for (qsizetype t = 0; t < report.topics.size(); ++t) {
            const TopicFigures& topic = report.topics[t];
            // Null when there is no earlier counterpart. The pointer is used again for the
            // questions below, whose retained mark comes from their topic in both surveys.
            const TopicFigures* before = earlierTopic(report, t);
            everyone.insert(topic.page->name, agreement(topic.figures, topic.retained,
                                                        before ? &before->figures : nullptr,
                                                        before && before->retained));
            for (qsizetype q = 0; q < topic.questions.size(); ++q) {
                const QuestionFigures* earlier = earlierQuestion(report, t, q);
                everyone.insert(topic.questions[q].question->key,
                                agreement(topic.questions[q].figures, topic.retained,
                                          earlier ? &earlier->figures : nullptr,
                                          before != nullptr && before->retained));
            }
            retained = retained || topic.retained;
        }
        for (qsizetype s = 0; s < report.services.size(); ++s) {
            const ServiceFigures& rated = report.services[s];
            QJsonObject figure = service(rated.figures);
            // A service is marked for its own retained flag or because the report has responses
            // waiting; either is enough, provided the figure is shown.
            if (rated.figures && (report.waiting > 0 || rated.retained))
                figure.insert(QStringLiteral("retenida"), true);
            if (const ServiceFigures* before = earlierService(report, s)) {
                QJsonObject earlierFigure = service(before->figures);
                // The earlier figure is judged by the earlier survey's own waiting count.
                // report.earlier is dereferenced on the strength of earlierService having returned
                // a figure.
                if (before->figures && (report.earlier->waiting > 0 || before->retained))
                    earlierFigure.insert(QStringLiteral("retenida"), true);
                addEarlier(figure, adequateShare(rated.figures), adequateShare(before->figures),
                           earlierFigure, changeBeyondChance(rated.figures, before->figures));
            }
            // Inserting stores a copy, so the flags and the comparison have to be added to the
            // figure before this point.
            everyone.insert(rated.question->key, figure);
        }
        for (const CommentList& list : report.comments) {
            QJsonObject figure{{QStringLiteral("n"), number(list.count)}};
            // Themes are optional on their own: without them the comment column carries just its
            // count, which may be null.
            if (list.themes) {
                QJsonObject themes;
                for (const CommentTheme& theme : *list.themes)
                    themes.insert(theme.name, theme.count);
                figure.insert(QStringLiteral("temas"), themes);
            }
            everyone.insert(list.question->key, figure);
        }
        // The empty filter stands for everyone, and this entry comes first in the array.
        groups.append(group({}, report.responses, everyone, report.waiting > 0));

        // Workstations get a count of people and an empty "cifras" object, so no answers are
        // broken down by station.
        for (const Workstation& station : report.workstations)
            groups.append(group({{QStringLiteral("Estacion"), station.name}},
                                number(station.respondents), {}, report.waiting > 0));
        for (qsizetype b = 0; b < report.breakdowns.size(); ++b) {
            const Breakdown& breakdown = report.breakdowns[b];
            for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
                const Group& shownGroup = breakdown.groups[g];
                // A group without anyone gets no entry at all, rather than one full of zeros or
                // nulls.
                if (!shownGroup.anyone())
                    continue;
                QJsonObject figures;
                for (qsizetype t = 0; t < report.topics.size(); ++t) {
                    // Cells are indexed by topic and then by group, in the same order as
                    // report.topics and breakdown.groups; reordering one without the other would
                    // put figures under the wrong name.
                    const Cell& cell = breakdown.cells[t][g];
                    // Three cases are kept apart: a suppressed cell is written with nulls, a cell
                    // open to show but without figures leaves its topic out, and a cell with
                    // figures is written in full.
                    if (cell.suppression == Suppression::Shown && !cell.figures)
                        continue; // nobody of the group answered the topic
                    const Cell* before = earlierCell(report, b, t, g);
                    QJsonObject figure =
                        agreement(cell.figures, cell.retained, before ? &before->figures : nullptr,
                                  before != nullptr && before->retained);
                    // The comparison is with the whole site's figure for the same topic, not with
                    // the other groups of the breakdown.
                    addDifference(figure, cell.figures, report.topics[t].figures);
                    figures.insert(report.topics[t].page->name, figure);
                }
                QJsonObject filter{{breakdown.dimension->key, shownGroup.value}};
                // A crossed breakdown adds a second key, and the group is then the people who
                // match both codes.
                if (breakdown.across)
                    filter.insert(breakdown.across->key, shownGroup.acrossValue);
                QJsonObject entry =
                    group(filter, number(shownGroup.respondents), figures, shownGroup.retained);
                // This extends the entry in place, so it must run before the append, which stores
                // a copy.
                staffList(entry, shownGroup);
                groups.append(entry);
            }
        }
    }
    // QJsonObject keeps its keys sorted, so the order written here is not the order in the output,
    // and readers should look values up by key.
    QJsonObject root{{QStringLiteral("minimo"), report.rules.minGroup},
                     {QStringLiteral("respuestas"), report.responses},
                     {QStringLiteral("grupos"), groups},
                     {QStringLiteral("compromiso"), drivers(report)},
                     {QStringLiteral("metodo"),
                      QJsonObject{{QStringLiteral("prueba"),
                                   QStringLiteral("dos proporciones, agrupadas, al 95 %")},
                                  {QStringLiteral("z_critico"), kCriticalZ},
                                  {QStringLiteral("base_incierta"), kUncertainBase}}}};
    // The earlier survey's total is given whenever there is one, even if none of its figures could
    // be set beside the current ones.
    if (report.earlier)
        root.insert(QStringLiteral("anterior"),
                    QJsonObject{{QStringLiteral("respuestas"), report.earlier->responses}});
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace sondix::results
