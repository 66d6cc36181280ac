/*
 * Writes the report's opening section by picking out figures the Report already holds: the number
 * of answers, response rates, the engagement share, the groups furthest from the total, and ranked
 * lists of questions. summary drives it, calling the helpers in page order on one PageText, and
 * stops after the count when nothing may be shown. Helpers that select, such as shownQuestions and
 * hotGroups, return small records which the list writers then print. Some of those records keep
 * pointers into the Report, so it must outlive them. A figure whose share comes back empty is
 * skipped or written as reserved, which keeps it out of the rankings.
 */
#include "sondix/results/page/summary.h"

#include "sondix/results/figures/captions.h"
#include "sondix/results/figures/change.h"
#include "sondix/results/figures/format.h"
#include "sondix/results/figures/significance.h"
#include "sondix/results/page/html_sections.h"

#include <algorithm>
#include <vector>

namespace sondix::results {

namespace {

constexpr int kListed = 5;
// More room is given to groups below the total than above it: up to 3 groups of 3 topics each
// there, against 2 groups of 3.
constexpr std::size_t kHotGroupsBelow = 3;
constexpr std::size_t kHotGroupsAbove = 2;
constexpr std::size_t kHotTopics = 3; // of each group

QString shareText(const Share& share) {
    return percentText(share.part, share.whole);
}

// A question or a service shown with its share, and its change where both surveys show it.
struct Item {
    const survey::Question* question;
    Share share;
    // Empty when there is no earlier question to compare with or changeOf gives nothing. itemList
    // reads it without a check when called without shares.
    std::optional<Change> change;
    int order;                 // in the questionnaire, for ties
    bool beyondChance = false; // of the change
};

// Walks topics and their questions in report order and leaves out those whose favourable share is
// hidden. That order matters afterwards, because the stable sorts in summary leave equal items in
// it.
std::vector<Item> shownQuestions(const Report& report) {
    std::vector<Item> items;
    for (qsizetype t = 0; t < report.topics.size(); ++t) {
        const TopicFigures& topic = report.topics[t];
        for (qsizetype q = 0; q < topic.questions.size(); ++q) {
            const std::optional<Share> share = favourableShare(topic.questions[q].figures);
            if (!share)
                continue;
            const QuestionFigures* before = earlierQuestion(report, t, q);
            items.push_back(
                {topic.questions[q].question, *share,
                 before ? changeOf(share, favourableShare(before->figures)) : std::nullopt,
                 static_cast<int>(items.size()),
                 before && changeBeyondChance(topic.questions[q].figures, before->figures)});
        }
    }
    return items;
}

// Same selection for services, measured by their adequate share rather than a favourable one;
// summary mixes both kinds only in the lists of changes.
std::vector<Item> shownServices(const Report& report, int from) {
    std::vector<Item> items;
    for (qsizetype s = 0; s < report.services.size(); ++s) {
        const std::optional<Share> share = adequateShare(report.services[s].figures);
        if (!share)
            continue;
        const ServiceFigures* before = earlierService(report, s);
        items.push_back(
            {report.services[s].question, *share,
             before ? changeOf(share, adequateShare(before->figures)) : std::nullopt,
             from + static_cast<int>(items.size()),
             before && changeBeyondChance(report.services[s].figures, before->figures)});
    }
    return items;
}

// Writes one ordered list in two forms. With shares, each line has the current share and then the
// change if there is one; without, the change comes first and the shares before and after follow
// in brackets. The second form needs a change in every item, which summary ensures by erasing
// those without one.
void itemList(PageText& page, const char16_t* id, const std::vector<Item>& items, bool withShare) {
    page.markup(u"<ol class=\"lista\" id=\"");
    page.text(QStringView(id));
    page.markup(u"\">");
    for (const Item& item : items) {
        page.markup(u"<li><span class=\"texto\">").text(item.question->text).markup(u"</span> ");
        if (withShare)
            page.markup(u"<b>").text(shareText(item.share)).markup(u"</b>");
        // The class is sube or baja only for a change beyond chance of more than one point. A rise
        // of 3 points gives sube if beyond chance and igual if not; a rise of 1 gives igual either
        // way.
        if (item.change)
            page.markup(u" <span class=\"cambio ")
                .text(!item.beyondChance           ? QStringLiteral("igual")
                      : item.change->points() > 1  ? QStringLiteral("sube")
                      : item.change->points() < -1 ? QStringLiteral("baja")
                                                   : QStringLiteral("igual"))
                .markup(u"\">")
                .text(changeText(item.change->points(), item.beyondChance))
                .markup(u"</span>");
        if (!withShare)
            page.markup(u" <span class=\"antes\">(")
                .text(shareText(item.change->before))
                .markup(u" → ")
                .text(shareText(item.share))
                .markup(u")</span>");
        page.markup(u"</li>");
    }
    page.markup(u"</ol>");
}

// The staff a breakdown's groups add up to, 0 when the list counts none of them; and whether the
// list counts every group that answered.
std::pair<long long, bool> staffOf(const Breakdown& breakdown) {
    // Headcounts of 50 and 30 plus a group without one give 80. That last group leaves the result
    // complete if nobody answered from it; if someone did, the 80 falls short of the people the
    // responses came from and must not serve as the divisor.
    long long staff = 0;
    bool complete = true;
    for (const Group& group : breakdown.groups) {
        if (group.headcount)
            staff += *group.headcount;
        else
            complete = complete && !group.anyone();
    }
    return {staff, complete};
}

// "todos los departamentos": every group of a breakdown, in words.
QString everyGroup(const Breakdown& breakdown) {
    const QString& key = breakdown.dimension->key;
    if (key == u"Planta")
        return QStringLiteral("todas las plantas");
    if (key == u"Turno")
        return QStringLiteral("todos los turnos");
    if (key == u"Departamento")
        return QStringLiteral("todos los departamentos");
    return QStringLiteral("todos los grupos");
}

void responseRate(PageText& page, const Report& report) {
    // An area's rate: its own group's, as the site's participation gives it.
    if (report.area) {
        // An area page ends inside this branch with or without a rate, so the site's staff total
        // is never put beside an area's responses. rateShown has to be checked before the two
        // optionals are dereferenced.
        const Group& group = report.area->of;
        if (!group.rateShown())
            return;
        page.markup(u"<p id=\"resumen-tasa\">Tasa de respuesta: <b>")
            .text(percentText(*group.respondents, *group.headcount))
            .markup(u"</b> de ")
            .text(countText(*group.headcount))
            .markup(u" personas en la plantilla");
        if (group.beyondHeadcount())
            staleHeadcountMark(page);
        page.markup(u".</p>");
        return;
    }
    // The whole site's rate: the total is shown and the headcounts are nobody's answers. From a
    // breakdown whose every group that answered the list counts (every way the list counts adds
    // up to the same staff); else said to be unknown, with the first breakdown the list counts.
    const Breakdown* chosen = nullptr;
    // A first breakdown counting 80 people but missing a group that answered is taken
    // provisionally; a later one counting 120 completely replaces it, and from then on the rest
    // are skipped. If none is complete, the first with any staff stays. Crossed breakdowns are
    // never candidates.
    std::pair<long long, bool> staff{0, false};
    for (const Breakdown& breakdown : report.breakdowns) {
        const std::pair<long long, bool> counted = staffOf(breakdown);
        if (breakdown.across || counted.first == 0 || (chosen && staff.second))
            continue;
        if (!chosen || counted.second) {
            chosen = &breakdown;
            staff = counted;
        }
    }
    if (!chosen)
        return;
    const auto [people, complete] = staff;
    page.markup(u"<p id=\"resumen-tasa\">Tasa de respuesta: <b>");
    if (complete)
        page.text(shareText(Share{report.responses, people}));
    else
        page.markup(u"—");
    page.markup(u"</b> de ").text(countText(people)).markup(u" personas en la plantilla");
    // A stale list is marked only in the complete case, since otherwise no rate has been printed
    // that could pass 100 %.
    if (!complete)
        page.markup(u" (la plantilla no incluye ")
            .text(everyGroup(*chosen))
            .markup(u" que respondieron)");
    else if (report.responses > people)
        staleHeadcountMark(page);
    page.markup(u".</p>");
}

// Each plant's and each shift's rate, as their participation tables give it: only beside a
// count that is shown, else what the count reads.
void groupRates(PageText& page, const Report& report) {
    for (const Breakdown& breakdown : report.breakdowns) {
        const QString& key = breakdown.dimension->key;
        // A breakdown for which the staff list adds up to nobody gets no paragraph, rather than
        // one without a single rate.
        if (breakdown.across || (key != u"Planta" && key != u"Turno") ||
            staffOf(breakdown).first == 0)
            continue;
        page.markup(u"<p class=\"tasas\" id=\"resumen-tasa-")
            .text(key)
            .markup(u"\">Por ")
            .text(dimensionName(*breakdown.dimension).toLower())
            .markup(u": ");
        bool first = true;
        for (const Group& group : breakdown.groups) {
            // Neither answers nor staff: nothing to tell. The separator depends on first, which is
            // cleared only by a group that gets written, so skipped ones leave no stray dot.
            if (!group.anyone() && !group.headcount)
                continue;
            if (!first)
                page.markup(u" · ");
            page.markup(u"<span>").text(group.caption).markup(u" ");
            first = false;
            // Three outcomes: a rate when it may be shown; the reason when the count itself is
            // withheld, either below the group minimum or reserved; a dash when the count is shown
            // but the rate is not. Printing a rate beside a withheld count would let a reader
            // multiply it by the headcount: 25 % of 12 gives 3.
            if (group.rateShown())
                page.markup(u"<b>")
                    .text(percentText(*group.respondents, *group.headcount))
                    .markup(u"</b>");
            else if (!group.respondents)
                page.text(group.suppression == Suppression::Small
                              ? fewerThanText(report.rules.minGroup)
                              : reservedText());
            else
                page.markup(u"—");
            if (group.beyondHeadcount())
                staleHeadcountMark(page);
            page.markup(u"</span>");
        }
        page.markup(u".</p>");
    }
}

void engagement(PageText& page, const Report& report) {
    const qsizetype t = engagementTopic(report);
    if (t < 0)
        return;
    const TopicFigures& topic = report.topics[t];
    page.markup(u"<div class=\"indice\" id=\"resumen-compromiso\"><p>Índice de compromiso "
                u"<span class=\"sub\">(favorable en el tema ")
        .text(topicTitle(*topic.page))
        .markup(u", sus ")
        .text(static_cast<long long>(topic.questions.size()))
        .markup(u" preguntas)</span></p>");
    const std::optional<Share> share = favourableShare(topic.figures);
    if (!share) {
        page.markup(u"<p class=\"hidden\">").text(reservedText()).markup(u"</p></div>");
        return;
    }
    page.markup(u"<p class=\"grande\"><b>").text(shareText(*share)).markup(u"</b>");
    if (const TopicFigures* before = earlierTopic(report, t))
        changeMark(page, changeOf(share, favourableShare(before->figures)),
                   changeBeyondChance(topic.figures, before->figures));
    page.markup(u"</p></div>");
}

// A group's topic that stands out from the total beyond chance.
struct HotSpot {
    const TopicFigures* topic;
    Share share;
    // Signed, negative below the total. hotGroups puts only one sign in a list, so absolute values
    // can be compared there, and the words for the direction are chosen from the sign when
    // printed.
    long long points; // from the total
    std::optional<Change> change;
    bool changeBeyondChance = false;
};

// A group and its topics that stand out, the furthest from the total first.
struct HotGroup {
    const Breakdown* breakdown;
    const Group* group;
    std::vector<HotSpot> spots;
    // Needs at least one spot, already sorted by distance; hotGroups drops groups without spots
    // and sorts the rest before this is called.
    long long furthest() const { return std::llabs(spots.front().points); }
};

// The groups whose topics stand out below (or above) the total beyond chance, furthest first. A
// crew whose plant is listed is left out: the plant's page shows its crews.
std::vector<HotGroup> hotGroups(const Report& report, bool below) {
    std::vector<HotGroup> groups;
    for (qsizetype b = 0; b < report.breakdowns.size(); ++b) {
        const Breakdown& breakdown = report.breakdowns[b];
        for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
            HotGroup hot{&breakdown, &breakdown.groups[g], {}};
            // cells is indexed by topic and then by group; the second bound stops the loop if it
            // holds fewer topics than the report.
            for (qsizetype t = 0; t < report.topics.size() && t < breakdown.cells.size(); ++t) {
                const TopicFigures& topic = report.topics[t];
                const Cell& cell = breakdown.cells[t][g];
                const std::optional<Share> site = favourableShare(topic.figures);
                const std::optional<Share> share = favourableShare(cell.figures);
                if (!site || !share || !differenceBeyondChance(cell.figures, topic.figures))
                    continue;
                HotSpot spot{&topic, *share,
                             pointsChange(share->part, share->whole, site->part, site->whole),
                             std::nullopt};
                // Keeps one side per call. With below true, -8 passes and 5 is dropped; with below
                // false, the reverse. A difference of 0 whole points belongs to neither list, even
                // if it passed the test of chance, since it would read as no distance at all.
                if ((spot.points < 0) != below || spot.points == 0)
                    continue;
                if (const Cell* before = earlierCell(report, b, t, g)) {
                    spot.change = changeOf(share, favourableShare(before->figures));
                    spot.changeBeyondChance = changeBeyondChance(cell.figures, before->figures);
                }
                hot.spots.push_back(spot);
            }
            if (hot.spots.empty())
                continue;
            std::stable_sort(hot.spots.begin(), hot.spots.end(), [](const auto& a, const auto& c) {
                return std::llabs(a.points) > std::llabs(c.points);
            });
            // A crew's plant (or a crossed group's first group) listed already says where.
            const bool again =
                breakdown.across &&
                std::any_of(groups.begin(), groups.end(), [&](const HotGroup& other) {
                    // Compares by dimension and value among the groups collected so far, which are
                    // those of this direction from breakdowns already visited. The uncrossed
                    // breakdown must therefore precede the crossed one in the report for its crews
                    // to be left out.
                    return !other.breakdown->across &&
                           other.breakdown->dimension == breakdown.dimension &&
                           other.group->value == hot.group->value;
                });
            if (!again)
                groups.push_back(std::move(hot));
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const HotGroup& a, const HotGroup& b) {
        return a.furthest() > b.furthest();
    });
    return groups;
}

void hotGroupList(PageText& page, const char16_t* id, const std::vector<HotGroup>& groups,
                  std::size_t most) {
    page.markup(u"<ol class=\"lista\" id=\"");
    page.text(QStringView(id));
    page.markup(u"\">");
    // Both caps cut sorted lists, so what is left out is no further from the total than what is
    // printed.
    for (std::size_t i = 0; i < groups.size() && i < most; ++i) {
        const HotGroup& hot = groups[i];
        page.markup(u"<li><b>")
            .text(hot.group->caption)
            .markup(u"</b> <span class=\"sub\">(")
            .text(breakdownName(*hot.breakdown))
            .markup(u")</span>: ");
        for (std::size_t s = 0; s < hot.spots.size() && s < kHotTopics; ++s) {
            const HotSpot& spot = hot.spots[s];
            if (s > 0)
                page.markup(u"; ");
            page.text(topicTitle(*spot.topic->page))
                .markup(u" <b>")
                .text(shareText(spot.share))
                .markup(u"</b> <span class=\"dif\">(")
                .text(countText(std::llabs(spot.points), u"punto", u"puntos"))
                .text(spot.points < 0 ? u" por debajo del total" : u" por encima del total")
                .markup(u")</span>");
            if (spot.change)
                changeMark(page, spot.change, spot.changeBeyondChance);
        }
        page.markup(u"</li>");
    }
    page.markup(u"</ol>");
}

// Where to act: the groups furthest below the total in a topic, among the topics that differ
// from the rest beyond chance, each with its change since the earlier survey; then the few
// furthest above it, where something works.
void whereToAct(PageText& page, const Report& report) {
    if (report.breakdowns.isEmpty())
        return; // an area page without groups of its own
    const std::vector<HotGroup> below = hotGroups(report, true);
    const std::vector<HotGroup> above = hotGroups(report, false);
    page.markup(u"<div id=\"donde-actuar\"><h3>Dónde actuar</h3>");
    if (below.empty())
        page.markup(u"<p class=\"sub\">Ningún grupo queda por debajo del total en un tema más "
                    u"de lo que daría el azar.</p>");
    else
        hotGroupList(page, u"actuar-grupos", below, kHotGroupsBelow);
    if (!above.empty()) {
        page.markup(u"<h4>Dónde destaca</h4>");
        hotGroupList(page, u"destaca-grupos", above, kHotGroupsAbove);
    }
    page.markup(u"<p class=\"note\">Los temas de cada grupo que se alejan del resto más de lo que "
                u"daría el azar, los más alejados primero.</p></div>");
}

} // namespace

qsizetype engagementTopic(const Report& report) {
    for (qsizetype t = 0; t < report.topics.size(); ++t) {
        if (report.topics[t].page->name == QStringView(kEngagementPage))
            return t;
    }
    return -1;
}

void summary(PageText& page, const Report& report) {
    page.markup(u"<section id=\"resumen\"><h2>Resumen</h2><p id=\"resumen-respuestas\">");
    // An area whose own count is withheld gets the reserved text in place of the number; printing
    // responses on that path would give the count away.
    if (report.area && !report.area->counted())
        page.markup(u"Respondieron <b>")
            .text(reservedText())
            .markup(
                u"</b>: el número de este grupo no se publica; sí los temas que pueden publicarse");
    else
        page.markup(u"Respondieron <b>")
            .text(countText(report.responses))
            .markup(u"</b> ")
            .text(report.responses == 1 ? u"persona" : u"personas");
    if (report.earlier)
        page.markup(u"; en la encuesta anterior, ").text(countText(report.earlier->responses));
    page.markup(u".</p>");
    // Nothing may be shown, so the section is closed here and neither rates nor rankings are
    // written. Any other early return added to this function has to close it as well.
    if (!report.anyShown) {
        page.markup(u"</section>");
        return;
    }
    responseRate(page, report);
    groupRates(page, report);
    engagement(page, report);
    whereToAct(page, report);

    std::vector<Item> questions = shownQuestions(report);
    // The strongest first, then the weakest of the rest, each by favourable share exactly.
    std::stable_sort(questions.begin(), questions.end(),
                     [](const Item& a, const Item& b) { return greater(a.share, b.share); });
    const auto count = static_cast<std::ptrdiff_t>(questions.size());
    const std::ptrdiff_t strong = std::min<std::ptrdiff_t>(kListed, count);
    // The weakest come from what the strongest left, so no question is in both. With 7 shown, 5
    // are strongest and 2 weakest; with 4, all are strongest and the second list is empty.
    const std::ptrdiff_t weak = std::min<std::ptrdiff_t>(kListed, count - strong);
    std::vector<Item> strongest(questions.begin(), questions.begin() + strong);
    std::vector<Item> weakest(questions.end() - weak, questions.end());
    std::reverse(weakest.begin(), weakest.end());
    page.markup(u"<div class=\"columnas\"><div><h3>Lo más valorado</h3>");
    itemList(page, u"resumen-fuertes", strongest, true);
    page.markup(u"</div><div><h3>Lo menos valorado</h3>");
    itemList(page, u"resumen-debiles", weakest, true);
    page.markup(u"</div></div>");

    if (report.earlier) {
        std::vector<Item> changed = shownQuestions(report);
        const std::vector<Item> services = shownServices(report, static_cast<int>(changed.size()));
        changed.insert(changed.end(), services.begin(), services.end());
        // Must come before the sort and the lists below, which dereference change without
        // checking.
        std::erase_if(changed, [](const Item& item) { return !item.change; });
        std::stable_sort(changed.begin(), changed.end(),
                         [](const Item& a, const Item& b) { return b.change->less(*a.change); });
        std::vector<Item> rises, falls;
        for (const Item& item : changed) {
            // Size alone decides here; whether the change is beyond chance shows in the mark
            // itemList puts on it. A change of exactly one point enters neither list, in line with
            // the sentences written when a list is empty.
            if (item.change->points() > 1 && rises.size() < kListed)
                rises.push_back(item);
        }
        // Falls are read from the other end, so the largest drop comes first: changes of 6, 2, -3
        // and -9 give rises 6, 2 and falls -9, -3.
        const std::vector<Item> ascending(changed.rbegin(), changed.rend());
        for (const Item& item : ascending) {
            if (item.change->points() < -1 && falls.size() < kListed)
                falls.push_back(item);
        }
        page.markup(u"<div class=\"columnas\"><div><h3>Lo que más subió</h3>");
        if (rises.empty())
            page.markup(u"<p class=\"sub\">Nada subió más de un punto.</p>");
        else
            itemList(page, u"resumen-suben", rises, false);
        page.markup(u"</div><div><h3>Lo que más bajó</h3>");
        if (falls.empty())
            page.markup(u"<p class=\"sub\">Nada bajó más de un punto.</p>");
        else
            itemList(page, u"resumen-bajan", falls, false);
        page.markup(u"</div></div>");
        // This note and the next both qualify the earlier figures used above and are independent
        // of each other, so a report can carry one, both or neither.
        if (report.earlier->noLedger)
            page.markup(u"<p class=\"note\">No había registro de informes anteriores de la "
                        u"encuesta anterior en este equipo: sus cifras se comprueban desde "
                        u"ahora contra las que se publiquen de ella.</p>");
        if (report.earlier->waiting > 0)
            page.markup(u"<p class=\"note\">De la encuesta anterior se muestran las cifras ya "
                        u"publicadas: ")
                .text(countText(report.earlier->waiting, u"respuesta llegada",
                                u"respuestas llegadas"))
                .markup(u" después no se cuentan.</p>");
    }
    page.markup(u"</section>");
}

} // namespace sondix::results
