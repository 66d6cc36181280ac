// What an area page shows beyond the site's: its group beside the whole site, and why a hidden
// group has no figures; and on the site's page, the links to the area pages.
#include "sondix/results/figures/captions.h"
#include "sondix/results/figures/format.h"
#include "sondix/results/page/html_sections.h"

#include <cstdlib>

namespace sondix::results {

// The absolute value picks the noun, so 1 and -1 both take "punto" while 4 and -4 take "puntos".
// The non-breaking space keeps the number and its unit on one line.
QString pointsWords(long long points) {
    if (points == 0)
        return QStringLiteral("sin diferencia");
    return pointsText(points) + (std::llabs(points) == 1 ? QStringLiteral("\u00a0punto")
                                                         : QStringLiteral("\u00a0puntos"));
}

void areaLinks(PageText& page, const Report& report) {
    // A report without area links gets no section at all, rather than a heading over an empty
    // list.
    if (report.areaLinks.isEmpty())
        return;
    page.markup(u"<section id=\"areas\"><h2>Informes por área</h2><p class=\"note\">Cada área "
                u"tiene su propia página con sus temas, sus preguntas y sus grupos, frente a todo "
                u"el sitio; sus cifras son las de este informe.</p><ul class=\"areas\">");
    for (const AreaLink& link : report.areaLinks)
        page.markup(u"<li><a href=\"")
            .text(link.href)
            .markup(u"\">")
            .text(link.title)
            .markup(u"</a></li>");
    page.markup(u"</ul></section>");
}

// Needs report.area to be set, since it is dereferenced at once.
void hiddenArea(PageText& page, const Report& report) {
    const Area& area = *report.area;
    page.markup(u"<section id=\"area-reservada\"><h2>Sin resultados propios</h2><p>");
    // Zero respondents is tested before the suppression, so an empty group is told that nobody has
    // answered instead of being given a privacy reason. An unset count skips this branch and the
    // suppression decides.
    if (area.of.respondents && *area.of.respondents == 0)
        page.markup(u"Nadie de este grupo ha respondido todavía.");
    else if (area.of.suppression == Suppression::Small)
        page.markup(u"Este grupo tiene ")
            .text(fewerThanText(report.rules.minGroup))
            .markup(u" respuestas: sus resultados no se muestran para que nadie pueda saber qué "
                    u"respondió cada persona. Sus respuestas sí cuentan en los resultados de todo "
                    u"el sitio.");
    else
        page.markup(u"Los resultados de este grupo se reservan: junto con los de otros grupos "
                    u"publicados, permitirían calcular los de un grupo de menos de ")
            .text(report.rules.minGroup)
            .markup(u" personas. Sus respuestas sí cuentan en los resultados de todo el sitio.");
    page.markup(u"</p></section>");
}

// Needs both samples: if either is absent nothing is written, not even the site's percentage.
void siteComparison(PageText& page, const std::optional<Sample>& area,
                    const std::optional<Sample>& site) {
    if (!area || !site)
        return;
    const long long points =
        pointsChange(area->share.part, area->share.whole, site->share.part, site->share.whole);
    // The area's answers are part of the site's, so the test sets the area against everyone else:
    // with 30 of 40 in the area and 100 of 200 in the site, the rest is 70 of 160. Without a rest
    // there is no mark. The points printed still compare with the whole site.
    const std::optional<Sample> rest = restOf(*site, *area);
    const bool beyond = rest && beyondChance(zScore(*area, *rest));
    page.markup(u"<span class=\"frente\"> · todo el sitio ")
        .text(percentText(site->share.part, site->share.whole))
        .markup(u", <span class=\"dif");
    // The leading space makes this a second class after "dif". The points are printed whether or
    // not the test passes; the direction class is not.
    if (beyond)
        page.markup(u" ").text(points > 0 ? u"sube" : u"baja");
    page.markup(u"\">").text(pointsWords(points)).markup(u"</span>");
    if (beyond)
        page.markup(u" <b class=\"sig\">(significativa)</b>");
    page.markup(u"</span>");
}

// Zero people gets no mark, and a base of exactly kUncertainBase no longer counts as small.
void uncertainMark(PageText& page, long long people) {
    if (people > 0 && people < kUncertainBase)
        page.markup(u" <span class=\"incierta\">(base pequeña: poco precisa)</span>");
}

void significanceNote(PageText& page, const Report& report) {
    page.markup(u"<p class=\"note\" id=\"nota-azar\">Una diferencia se marca «significativa» "
                u"cuando es poco probable que se deba al azar: prueba de dos proporciones al "
                u"95 %");
    if (report.area)
        page.markup(u", este grupo frente al resto del sitio");
    if (report.earlier)
        page.markup(u", y esta encuesta frente a la anterior");
    // For example, 62.4 % against 57.6 % differs by 4.8, printed as 5 points, though the rounded
    // percentages 62 and 58 are 4 apart.
    page.markup(u"; con menos de ")
        .text(kUncertainBase)
        .markup(u" personas una cifra es poco precisa. Una diferencia o un cambio se redondean "
                u"sobre las cifras exactas, por lo que pueden diferir en un punto de la resta de "
                u"los porcentajes redondeados.</p>");
}

} // namespace sondix::results
