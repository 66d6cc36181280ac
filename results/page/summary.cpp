#include "sondix/results/page/summary.h"

#include "sondix/results/figures/captions.h"
#include "sondix/results/figures/change.h"
#include "sondix/results/figures/format.h"
#include "sondix/results/page/html_sections.h"

#include <algorithm>
#include <vector>

namespace sondix::results {

namespace {

constexpr int kListed = 5;

QString shareText(const Share& share) {
    return percentText(share.part, share.whole);
}

// A question or a service shown with its share, and its change where both surveys show it.
struct Item {
    const survey::Question* question;
    Share share;
    std::optional<Change> change;
    int order;                 // in the questionnaire, for ties
    bool beyondChance = false; // of the change
};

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

void itemList(PageText& page, const char16_t* id, const std::vector<Item>& items, bool withShare) {
    page.markup(u"<ol class=\"lista\" id=\"");
    page.text(QStringView(id));
    page.markup(u"\">");
    for (const Item& item : items) {
        page.markup(u"<li><span class=\"texto\">").text(item.question->text).markup(u"</span> ");
        if (withShare)
            page.markup(u"<b>").text(shareText(item.share)).markup(u"</b>");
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
            if (!group.anyone() && !group.headcount)
                continue;
            if (!first)
                page.markup(u" · ");
            page.markup(u"<span>").text(group.caption).markup(u" ");
            first = false;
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

} // namespace

qsizetype engagementTopic(const Report& report) {
    for (qsizetype t = 0; t < report.topics.size(); ++t) {
        if (report.topics[t].page->name == QStringView(kEngagementPage))
            return t;
    }
    return -1;
}

void summary(PageText& page, const Report& report) {
    page.markup(u"<section id=\"resumen\"><h2>Resumen</h2><p id=\"resumen-respuestas\">"
                u"Respondieron <b>")
        .text(countText(report.responses))
        .markup(u"</b> ")
        .text(report.responses == 1 ? u"persona" : u"personas");
    if (report.earlier)
        page.markup(u"; en la encuesta anterior, ").text(countText(report.earlier->responses));
    page.markup(u".</p>");
    if (!report.anyShown) {
        page.markup(u"</section>");
        return;
    }
    responseRate(page, report);
    groupRates(page, report);
    engagement(page, report);

    std::vector<Item> questions = shownQuestions(report);
    // The strongest first, then the weakest of the rest, each by favourable share exactly.
    std::stable_sort(questions.begin(), questions.end(),
                     [](const Item& a, const Item& b) { return greater(a.share, b.share); });
    const auto count = static_cast<std::ptrdiff_t>(questions.size());
    const std::ptrdiff_t strong = std::min<std::ptrdiff_t>(kListed, count);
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
        std::erase_if(changed, [](const Item& item) { return !item.change; });
        std::stable_sort(changed.begin(), changed.end(),
                         [](const Item& a, const Item& b) { return b.change->less(*a.change); });
        std::vector<Item> rises, falls;
        for (const Item& item : changed) {
            if (item.change->points() > 1 && rises.size() < kListed)
                rises.push_back(item);
        }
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
