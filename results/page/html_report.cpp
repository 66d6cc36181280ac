/*
 * Builds the whole results page as one HTML document with its style sheet inside, for the whole
 * site or for a single area. htmlReport writes the head, chooses which sections the report allows,
 * and passes the same PageText to each section function, which appends to it in reading order. The
 * sections only present figures: whether one is hidden is already settled in the Report, where an
 * empty optional means it may not be shown. Each section opens and closes its own elements, also
 * when it returns early.
 */
#include "sondix/results/page/html_report.h"

#include "sondix/results/figures/captions.h"
#include "sondix/results/figures/change.h"
#include "sondix/results/figures/format.h"
#include "sondix/results/figures/page_text.h"
#include "sondix/results/page/charts.h"
#include "sondix/results/page/hot_spots.h"
#include "sondix/results/page/html_sections.h"
#include "sondix/results/page/summary.h"
#include "sondix/survey/questionnaire.h"

#include <QStringList>
#include <algorithm>

namespace sondix::results {

namespace {

// The print rules work with the markup of the sections: #resumen gets a page of its own, and
// li.repetido is dropped, which the comments section promises in its note. On screen the heat map
// scrolls sideways while its names stay in place; on paper it is fitted to the page through
// --width and --share, which this sheet reads but does not set. The sheet goes out through
// markup(), unescaped.
const char16_t kStyle[] = uR"css(
:root{--unfav:#d95f02;--neutral:#b8b8b8;--fav:#1b9e77;--ink:#1d1d1f;--muted:#5f6368}
*{box-sizing:border-box}
body{font:16px/1.45 "DejaVu Sans",Arial,sans-serif;color:var(--ink);margin:0;background:#fff}
main{max-width:60rem;margin:0 auto;padding:1rem}
h1{font-size:1.6rem;margin:.2rem 0}
h2{font-size:1.3rem;border-bottom:2px solid #ddd;padding-bottom:.2rem;margin-top:2rem}
h3{font-size:1.1rem;margin:1.4rem 0 .4rem}
.sub,.note{color:var(--muted);font-size:.9rem}
table{border-collapse:collapse;margin:.4rem 0 1rem;font-size:.95rem;display:block;max-width:100%;overflow-x:auto}
.tables>*{min-width:0;max-width:100%}
th,td{text-align:left;padding:.25rem .6rem;border-bottom:1px solid #e3e3e3;vertical-align:top}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
.tables{display:flex;flex-wrap:wrap;gap:0 2rem;align-items:flex-start}
.q{margin:.5rem 0 .9rem;break-inside:avoid}
.q p{margin:.1rem 0}
.topic-total{background:#f6f8f8;padding:.5rem .6rem;border-radius:4px}
svg.bar{display:block;width:100%;height:14px;margin:.2rem 0}
.nums{font-size:.9rem;color:var(--muted)}
.hidden{font-style:italic;color:var(--muted)}
.legend span{display:inline-block;margin-right:1rem;font-size:.9rem}
.legend i{display:inline-block;width:.9rem;height:.9rem;margin-right:.3rem;vertical-align:-.1rem}
.legend svg.swatch{margin-right:.3rem;vertical-align:-.15rem}
.legend.hot p{margin:.3rem 0}
.scroll{overflow-x:auto;margin:.3rem 0 1rem}
.heat-map{display:flex;width:max-content}
.heat-map svg{flex:none;display:block}
svg.heat-names{position:sticky;left:0;z-index:1;background:#fff}
svg.heat text.topic{font-size:12px}
ul.comments{padding-left:1.2rem}
ul.comments li{margin:.3rem 0;white-space:pre-line}
li,td,p{overflow-wrap:break-word}
.empty{font-size:1.2rem;padding:2rem 0}
.retenida{font-size:.85rem;color:var(--muted)}
.desactualizada{color:#a33a00;font-weight:bold}
tr.actuar td{background:#fdf0e6}b.actuar{color:#a34502;white-space:nowrap}
h4{font-size:1rem;margin:1rem 0 .2rem}
.cambio{font-weight:bold;white-space:nowrap}.cambio.sube{color:#137a5c}.cambio.baja{color:#b34c00}
.cambio.igual,.antes{color:var(--muted)}
.frente{white-space:normal}.dif.sube{color:#137a5c;font-weight:bold}
.dif.baja{color:#b34c00;font-weight:bold}.incierta{color:var(--muted);font-size:.85rem}.antes{white-space:nowrap}
.columnas{display:grid;grid-template-columns:repeat(auto-fit,minmax(17rem,1fr));gap:0 2rem}
ol.lista{list-style:none;padding-left:0;margin:.2rem 0;font-size:.92rem}ol.lista li{margin:.2rem 0}
.indice .grande{font-size:1.9rem;margin:0}.indice p{margin:.2rem 0}
#resumen h3{margin:.8rem 0 .2rem}
@media (max-width:40rem){body{font-size:15px}main{padding:.6rem}}
@page{size:A4;margin:16mm 14mm;@bottom-right{content:"Página " counter(page) " de " counter(pages);font:8pt "DejaVu Sans",Arial,sans-serif;color:#5f6368}}
@media print{body{font-size:10.5pt}main{max-width:none;padding:0}.scroll{overflow:visible}
.heat-map{width:100%;max-width:var(--width)}.heat-map svg{width:var(--share);height:auto}
#resumen{break-after:page;font-size:9.5pt}#resumen h3{margin:.5rem 0 .1rem}li.repetido{display:none}h2{break-after:avoid}h3{break-after:avoid}
section.topic,section.breakdown{break-inside:auto}}
)css";

// The change since the earlier survey follows the favourable share it is of, never the mean.
void figuresLine(PageText& page, const Distribution& d, bool topic,
                 const std::optional<Distribution>* earlier) {
    // In a topic one person can answer several questions, so people and answers are different
    // numbers and both are written. For a single question the number of answers is enough.
    if (topic)
        page.text(countText(d.respondents, u"persona", u"personas"))
            .markup(u", ")
            .text(countText(d.base(), u"respuesta", u"respuestas"));
    else
        page.markup(u"n = ").text(countText(d.base()));
    page.markup(u" · desfavorable <b>")
        .text(percentText(d.unfavourable(), d.base()))
        .markup(u"</b> · neutral <b>")
        .text(percentText(d.neutral(), d.base()))
        .markup(u"</b> · favorable <b>")
        .text(percentText(d.favourable(), d.base()))
        .markup(u"</b>");
    // There are two levels of absence here. A null pointer means there is nothing earlier to
    // compare with, and no mark is written; an optional that is there but empty is a hidden
    // earlier figure, and is passed on as it is.
    if (earlier)
        changeMark(page, changeOf(favourableShare(d), favourableShare(*earlier)),
                   changeBeyondChance(d, *earlier));
    page.markup(u" · media <b>").text(meanText(d.sum(), d.base())).markup(u"</b>");
}

// Writes a complete paragraph, so it takes the place of a figures paragraph and must not be called
// inside one.
void hiddenLine(PageText& page, int minGroup) {
    page.markup(u"<p class=\"hidden\">")
        .text(reservedText())
        .markup(u": no se muestra para no descubrir a grupos de menos de ")
        .text(minGroup)
        .markup(u" personas.</p>");
}

// A question's or a whole topic's answers as their diverging bar and their numbers, or the line
// that says they are hidden.
// With an earlier survey, its change since then; on an area page, the whole site's share beside.
void distribution(PageText& page, const std::optional<Distribution>& figures, bool wholeTopic,
                  int minGroup, const std::optional<Distribution>* earlier,
                  const std::optional<Distribution>* site) {
    // Returning here also leaves out the change and the site comparison, so a hidden figure gives
    // nothing away through the numbers that would stand beside it. Everything below may
    // dereference figures.
    if (!figures) {
        hiddenLine(page, minGroup);
        return;
    }
    divergingBar(page, *figures);
    page.markup(u"<p class=\"nums\">");
    figuresLine(page, *figures, wholeTopic, earlier);
    // The mark goes by people, not answers: a topic with several questions has more answers than
    // respondents, and counting those would make a small group look larger.
    uncertainMark(page, figures->respondents);
    // A null site means the page is for the whole site, where there is nothing to compare with. On
    // an area page the comparison stays inside the figures paragraph.
    if (site)
        siteComparison(page, favourableSample(figures), favourableSample(*site));
    page.markup(u"</p>");
}

// The mark of a figure kept as last published.
void retainedMark(PageText& page, bool retained) {
    if (retained)
        page.markup(u" <span class=\"retenida\">(cifra del informe anterior)</span>");
}

// A count that is present is written whatever the suppression says. Without one, a small group is
// described by the threshold, and any other reason gets the general reserved wording, so the
// reader is not told that such a group is small.
void hiddenCount(PageText& page, const std::optional<int>& count, Suppression suppression,
                 int minGroup) {
    if (count)
        page.text(countText(*count));
    else if (suppression == Suppression::Small)
        page.text(fewerThanText(minGroup));
    else
        page.text(reservedText());
}

void breakdownParticipation(PageText& page, const Breakdown& breakdown, int minGroup) {
    // A single group with a headcount gives the whole table its two extra columns. From then on
    // each row must fill both, which is why groups without a headcount or a rate get a dash rather
    // than no cell.
    const bool rates = std::any_of(breakdown.groups.begin(), breakdown.groups.end(),
                                   [](const Group& g) { return g.headcount.has_value(); });
    page.markup(u"<table id=\"part-")
        .text(breakdown.key())
        .markup(u"\"><thead><tr><th>")
        .text(breakdownName(breakdown))
        .markup(u"</th><th class=\"n\">Respuestas</th>");
    if (rates)
        page.markup(u"<th class=\"n\">Plantilla</th><th class=\"n\">Tasa de respuesta</th>");
    page.markup(u"</tr></thead><tbody>");
    for (const Group& group : breakdown.groups) {
        // A group is left out only when nobody answered and the staff list has no number for it.
        // One with a headcount keeps its row even with no answers.
        if (!group.anyone() && !group.headcount)
            continue;
        page.markup(u"<tr><td>").text(group.caption).markup(u"</td><td class=\"n\">");
        hiddenCount(page, group.respondents, group.suppression, minGroup);
        retainedMark(page, group.retained);
        page.markup(u"</td>");
        if (rates) {
            if (group.headcount)
                page.markup(u"<td class=\"n\">").text(countText(*group.headcount));
            else
                page.markup(u"<td class=\"n\">—");
            // A rate only beside a count that is shown.
            page.markup(u"</td><td class=\"n\">");
            // Both optionals are dereferenced for the rate, so rateShown() must be true only when
            // the respondents and the headcount are both present.
            if (group.rateShown())
                page.text(percentText(*group.respondents, *group.headcount));
            else
                page.markup(u"—");
            // This does not depend on the rate being shown: the mark can stand beside a dash as
            // well as beside a percentage.
            if (group.beyondHeadcount())
                staleHeadcountMark(page);
            page.markup(u"</td>");
        }
        page.markup(u"</tr>");
    }
    page.markup(u"</tbody></table>");
}

// The groups with more respondents than the staff list counts, named in words under the tables.
void staffListNote(PageText& page, const Report& report) {
    // Captions are gathered over all breakdowns into one list, in the order of the tables above,
    // so the page has a single note however many tables are affected.
    QStringList beyond;
    for (const Breakdown& breakdown : report.breakdowns) {
        for (const Group& group : breakdown.groups) {
            if (group.beyondHeadcount())
                beyond.append(group.caption);
        }
    }
    if (beyond.isEmpty())
        return;
    // The last name is taken out because Spanish joins it with "y": "A", "B" and "C" become "A, B
    // y C". After this an empty list means exactly one group, and both the name and the choice of
    // singular or plural below rely on that.
    const QString last = beyond.takeLast();
    page.markup(u"<p class=\"note desactualizada\" id=\"plantilla-desactualizada\">En ")
        .text(beyond.isEmpty() ? last
                               : beyond.join(QStringLiteral(", ")) + QStringLiteral(" y ") + last)
        .markup(u" hay más respuestas que personas en la plantilla: la lista de plantilla no está "
                u"al día, y ");
    if (beyond.isEmpty())
        page.markup(u"la tasa de respuesta de ese grupo no es fiable.");
    else
        page.markup(u"las tasas de respuesta de esos grupos no son fiables.");
    page.markup(u" Actualícela con el número de personas de cada uno.</p>");
}

void participation(PageText& page, const Report& report) {
    const int minGroup = report.rules.minGroup;
    // An area whose own count may not be published shows the reserved wording in place of its
    // total. The whole site's total is written as a number even when no result is shown.
    page.markup(u"<section id=\"participacion\"><h2>Participación</h2>"
                u"<p>Respuestas en total: <b id=\"total\">")
        .text(report.area && !report.area->counted() ? reservedText() : countText(report.responses))
        .markup(u"</b></p>");
    // Answers still held back are mentioned only when the page shows results. The note gives both
    // how many have arrived and how many more are needed before they count.
    if (report.waiting > 0 && report.anyShown) {
        const bool one = report.waiting == 1;
        page.markup(u"<p class=\"note\" id=\"espera\">Después del informe anterior ");
        if (one)
            page.markup(u"ha llegado 1 respuesta más. No se cuenta todavía: se mostrará");
        else
            page.markup(u"han llegado ")
                .text(countText(report.waiting))
                .markup(u" respuestas más. No se cuentan todavía: se mostrarán");
        page.markup(u" cuando lleguen al menos ")
            .text(countText(report.waitingFor))
            .markup(u" más, para que nadie pueda deducir lo que se respondió comparando los "
                    u"informes. Las cifras marcadas «cifra del informe anterior» son las ya "
                    u"publicadas.</p>");
    }
    if (report.noLedger)
        page.markup(u"<p class=\"note\" id=\"sin-registro\">No había registro de informes "
                    u"anteriores de esta encuesta en este equipo: si se hicieron otros, este "
                    u"informe no los tiene en cuenta. Desde ahora, cada informe se comprueba "
                    u"contra los anteriores.</p>");
    // With nothing to show, the section ends before the tables and the staff list note, so no
    // count by group reaches the page.
    if (!report.anyShown) {
        page.markup(u"<p class=\"note\">Con menos de ")
            .text(minGroup)
            .markup(u" respuestas no se muestra ningún resultado, solo su número.</p></section>");
        return;
    }
    page.markup(u"<div class=\"tables\">");
    // Answers by workstation are given only for the whole site; an area page goes straight to its
    // breakdowns.
    if (!report.area) {
        page.markup(u"<table id=\"part-estacion\"><thead><tr><th>Estación</th><th "
                    u"class=\"n\">Respuestas</th></tr></thead><tbody>");
        for (const Workstation& station : report.workstations) {
            page.markup(u"<tr><td>").text(station.name).markup(u"</td><td class=\"n\">");
            hiddenCount(page, station.respondents, station.suppression, minGroup);
            page.markup(u"</td></tr>");
        }
        page.markup(u"</tbody></table>");
    }
    for (const Breakdown& breakdown : report.breakdowns)
        breakdownParticipation(page, breakdown, minGroup);
    page.markup(u"</div>");
    // Must come after the tables' container is closed, since the note is a paragraph under them
    // and not one more column.
    staffListNote(page, report);
    page.markup(u"</section>");
}

void legend(PageText& page) {
    const survey::Scale& scale =
        survey::Questionnaire::instance().scale(survey::ScaleKind::Agreement);
    // Picks captions by the value of a column, not by its position, and keeps the order of the
    // scale. For example, labels(1, 2) quotes the captions with values 1 and 2 and joins them with
    // a comma; a column with a value outside 1 to 5 appears in none of the three entries.
    auto labels = [&](int from, int to) {
        QStringList parts;
        for (const survey::ScaleColumn& column : scale.columns) {
            if (column.value >= from && column.value <= to)
                parts.append(QStringLiteral("«") + reportCaption(column.label) +
                             QStringLiteral("»"));
        }
        return parts.join(QStringLiteral(", "));
    };
    page.markup(u"<p class=\"legend\"><span><i style=\"background:")
        .text(unfavourableColour())
        .markup(u"\"></i>Desfavorable: ")
        .text(labels(1, 2))
        .markup(u"</span><span><i style=\"background:")
        .text(neutralColour())
        .markup(u"\"></i>Neutral: ")
        .text(labels(3, 3))
        .markup(u"</span><span><i style=\"background:")
        .text(favourableColour())
        .markup(u"\"></i>Favorable: ")
        .text(labels(4, 5))
        .markup(u"</span></p>");
}

// Writes each topic as a block with its overall figures first and then its questions, all through
// distribution(), so hidden figures, changes and site comparisons are treated alike at both
// levels.
void topics(PageText& page, const Report& report) {
    page.markup(u"<section id=\"temas\"><h2>Resultados por tema</h2>");
    legend(page);
    page.markup(u"<p class=\"note\">Cada barra parte del centro: a la izquierda las respuestas "
                u"desfavorables, a la derecha las favorables, y las neutrales repartidas a ambos "
                u"lados. La media va de 1 a 5.</p>");
    if (report.earlier)
        page.markup(u"<p class=\"note\">Junto al porcentaje favorable, su cambio desde la "
                    u"encuesta anterior en puntos (▲ sube, ▼ baja, = dentro de un punto) y, entre "
                    u"paréntesis, el de entonces; solo donde ambas encuestas muestran la "
                    u"cifra.</p>");
    if (report.area)
        page.markup(u"<p class=\"note\">Después de cada cifra, la de todo el sitio y la "
                    u"diferencia en puntos favorables.</p>");
    significanceNote(page, report);
    // The index matters beyond this list: it also finds the topic in the earlier survey and in the
    // whole site's report. An area report must therefore hold the same topics and questions, in
    // the same order, as the site report it points to, or figures would be set beside those of
    // another question.
    for (qsizetype t = 0; t < report.topics.size(); ++t) {
        const TopicFigures& topic = report.topics[t];
        // Null when the earlier survey offers no counterpart; the calls below turn that into a
        // null pointer to its figures.
        const TopicFigures* before = earlierTopic(report, t);
        page.markup(u"<section class=\"topic\" id=\"tema-")
            .text(topic.page->name)
            .markup(u"\"><h3>")
            .text(topicTitle(*topic.page))
            .markup(u"</h3><div class=\"q topic-total\">");
        // The label is left out for a hidden topic, where only the line that says so remains.
        if (topic.figures)
            page.markup(u"<p>Tema en conjunto</p>");
        // These pointers lead into the report and its site and earlier data, not to copies, so
        // they are good only while the report lives. That covers this call, which does not keep
        // them.
        distribution(page, topic.figures, true, report.rules.minGroup,
                     before ? &before->figures : nullptr,
                     report.area ? &report.area->site->topics[t].figures : nullptr);
        retainedMark(page, topic.retained);
        page.markup(u"</div>");
        for (qsizetype q = 0; q < topic.questions.size(); ++q) {
            const QuestionFigures& question = topic.questions[q];
            const QuestionFigures* earlier = earlierQuestion(report, t, q);
            page.markup(u"<div class=\"q\" id=\"q-")
                .text(question.question->key)
                .markup(u"\"><p>")
                .text(question.question->text)
                .markup(u"</p>");
            distribution(page, question.figures, false, report.rules.minGroup,
                         earlier ? &earlier->figures : nullptr,
                         report.area ? &report.area->site->topics[t].questions[q].figures
                                     : nullptr);
            page.markup(u"</div>");
        }
        page.markup(u"</section>");
    }
    page.markup(u"</section>");
}

// Services are rated on a scale of their own, so they get a simple share bar rather than the
// diverging one, and no mean.
void services(PageText& page, const Report& report) {
    const survey::Questionnaire& questionnaire = survey::Questionnaire::instance();
    const survey::Scale& scale = questionnaire.scale(survey::ScaleKind::Service);
    // The two wordings come from the questionnaire, found by value: 1 for adequate, 0 for not
    // applicable. If the scale had no column with one of these values, its wording would stay
    // empty in the note and in each line.
    QString adequate, notApplicable;
    for (const survey::ScaleColumn& column : scale.columns) {
        if (column.value == 1)
            adequate = column.label;
        else if (column.value == 0)
            notApplicable = column.label;
    }
    // The questionnaire's page title of the services is that of the page before them
    // ("Condiciones de trabajo"): the section names what it holds instead.
    page.markup(u"<section id=\"servicios\"><h2>Servicios</h2><p class=\"sub\">Los servicios "
                u"que da la empresa. Porcentaje «")
        .text(adequate)
        .markup(u"» entre quienes los calificaron; «")
        .text(notApplicable)
        .markup(u"» se cuenta aparte.</p>");
    for (qsizetype s = 0; s < report.services.size(); ++s) {
        const ServiceFigures& service = report.services[s];
        const ServiceFigures* before = earlierService(report, s);
        page.markup(u"<div class=\"q\" id=\"s-")
            .text(service.question->key)
            .markup(u"\"><p>")
            .text(service.question->text)
            .markup(u"</p>");
        if (service.figures) {
            const ServiceCounts& counts = *service.figures;
            // The percentage and n share the same base, and the answers of "not applicable" are
            // written after them as a separate count.
            shareBar(page, counts.adequate, counts.base());
            page.markup(u"<p class=\"nums\">")
                .text(adequate)
                .markup(u" <b>")
                .text(percentText(counts.adequate, counts.base()))
                .markup(u"</b> · n = ")
                .text(countText(counts.base()))
                .markup(u" · ")
                .text(notApplicable)
                .markup(u": ")
                .text(countText(counts.notApplicable));
            // As with topics, a missing earlier service gives no mark at all, while a hidden
            // earlier figure is handed on as an empty optional.
            if (before)
                changeMark(page,
                           changeOf(adequateShare(service.figures), adequateShare(before->figures)),
                           changeBeyondChance(service.figures, before->figures));
            // The service is found in the site report by position, so both lists must run in the
            // same order.
            if (report.area)
                siteComparison(page, adequateSample(service.figures),
                               adequateSample(report.area->site->services[s].figures));
            page.markup(u"</p>");
        } else {
            hiddenLine(page, report.rules.minGroup);
        }
        page.markup(u"</div>");
    }
    page.markup(u"</section>");
}

void breakdowns(PageText& page, const Report& report) {
    page.markup(u"<section id=\"grupos\"><h2>Comparación por grupos</h2>");
    // Written once, before the maps, because the same colours and signs hold for all of them.
    hotSpotLegend(page, report.rules.minGroup, report.earlier != nullptr);
    for (qsizetype b = 0; b < report.breakdowns.size(); ++b) {
        const Breakdown& breakdown = report.breakdowns[b];
        page.markup(u"<section class=\"breakdown\" id=\"grupo-")
            .text(breakdown.key())
            .markup(u"\"><h3>")
            .text(breakdownName(breakdown))
            .markup(u"</h3><div class=\"scroll\">");
        // The map gets the report and an index instead of the breakdown alone, which lets it reach
        // the rest of the report for its comparisons.
        heatMap(page, report, b);
        page.markup(u"</div></section>");
    }
    page.markup(u"</section>");
}

void comments(PageText& page, const Report& report) {
    // An area page explains why it has no comments and stops before reading report.comments.
    if (report.area) {
        page.markup(u"<section id=\"comentarios\"><h2>Comentarios</h2><p class=\"note\" "
                    u"id=\"comentarios-area\">Los comentarios se publican solo para todo el sitio, "
                    u"nunca por área: el texto de un comentario, comparado entre las páginas de "
                    u"distintas áreas, diría de qué grupo pequeño viene.</p></section>");
        return;
    }
    page.markup(u"<section id=\"comentarios\"><h2>Comentarios</h2><p class=\"note\">En orden "
                u"alfabético, sin relación con el orden de las respuestas; un comentario repetido "
                u"aparece una vez con su número. No se cuentan los que no dicen nada («sin "
                u"comentarios», «ninguno», «n/a»...). Cada comentario aparece en cada tema del "
                u"que habla; los que no hablan de ninguno, en «Otros». Los temas van del que "
                u"reúne más comentarios al que menos, y decir dónde pasa algo (un turno, una "
                u"planta, un departamento) no es un tema. Impreso, el que habla de varios temas "
                u"aparece solo en el primero.</p>");
    for (const CommentList& list : report.comments) {
        page.markup(u"<section class=\"comments\" id=\"c-")
            .text(list.question->key)
            .markup(u"\"><h3>")
            .text(list.question->text)
            .markup(u"</h3>");
        // There are three levels of disclosure: the comments with their number, the number alone
        // when there are too few to show, and nothing but the hidden line. The first branch
        // dereferences the count without testing it, so a list that holds comments must hold their
        // count too.
        if (list.comments) {
            page.markup(u"<p class=\"sub\">")
                .text(countText(*list.count, u"comentario", u"comentarios"))
                .markup(u"</p>");
            commentsByTheme(page, list);
        } else if (list.count) {
            page.markup(u"<p class=\"hidden\">")
                .text(countText(*list.count, u"comentario", u"comentarios"))
                .markup(u". Los comentarios se muestran solo cuando hay al menos ")
                .text(report.rules.minComments)
                .markup(u".</p>");
        } else {
            hiddenLine(page, report.rules.minGroup);
        }
        page.markup(u"</section>");
    }
    page.markup(u"</section>");
}

// Damaged rows are counted here and named on standard error only: a page names no response.
void damaged(PageText& page, const Report& report) {
    // No section at all when every row was readable. Otherwise the page gives only a number, and
    // the closing sentence is shared by the singular and plural forms.
    if (report.damagedRows == 0)
        return;
    page.markup(u"<section id=\"danados\"><h2>Valores dañados</h2><p>");
    if (report.damagedRows == 1)
        page.markup(u"<b>1</b> respuesta guarda un valor fuera del rango de su pregunta y no se "
                    u"cuenta en ningún resultado. sondix-report la nombra");
    else
        page.markup(u"<b>")
            .text(countText(report.damagedRows))
            .markup(u"</b> respuestas guardan un valor fuera del rango de su pregunta y no se "
                    u"cuentan en ningún resultado. sondix-report las nombra");
    page.markup(u" en su salida de errores, nunca en este informe.</p></section>");
}

// The wording is a promise to the people who answered, and nothing here enforces it: the
// thresholds are read from the report's own rules, but the rest is fixed text. Whoever changes how
// figures are hidden or held back must check each sentence against the new behaviour.
void rules(PageText& page, const Report& report) {
    page.markup(u"<section id=\"anonimato\"><h2>Anonimato</h2><p class=\"note\">Quien conozca "
                u"la planta, el turno, la clasificación y el departamento de cada participante, "
                u"qué páginas respondió y quién usa cada servicio, sepa que toda respuesta va de "
                u"1 a 5 y guarde todos los informes y archivos de cifras de esta encuesta, hechos "
                u"desde cualquier cuenta con el registro que se guarda junto a sus datos, no puede "
                u"deducir ninguna cifra ni ningún comentario de un conjunto de menos de ")
        .text(report.rules.minGroup)
        .markup(u" personas: antes de publicar se comprueba, contando en números enteros, que "
                u"las personas a las que todas las cifras cuentan por igual son siempre al menos ")
        .text(report.rules.minGroup)
        .markup(u"; entre ellas ninguna cifra distingue a nadie, ni siquiera en los extremos de su "
                u"rango, salvo cuando todas respondieron lo mismo. Por eso algunas cifras se "
                u"muestran como «")
        .text(reservedText())
        .markup(u"», y las respuestas llegadas después de un informe esperan hasta ser al "
                u"menos ")
        .text(report.rules.minGroup)
        .markup(u". No protege frente a quien ya sabe cómo respondieron algunos compañeros, ni "
                u"cuando todo un grupo responde lo mismo, ni entre informes hechos con otro "
                u"registro de publicaciones. Los comentarios de una pregunta se muestran solo con "
                u"al menos ")
        .text(report.rules.minComments)
        .markup(u". Este informe no contiene respuestas individuales.</p></section>");
}

} // namespace

// Outside the unnamed namespace so that other page code can use the same mark. It begins with a
// space because it follows a number or a dash directly.
void staleHeadcountMark(PageText& page) {
    page.markup(u" <span class=\"desactualizada\">(plantilla desactualizada)</span>");
}

QByteArray htmlReport(const Report& report, const QDateTime& generated) {
    PageText page;
    // The fallback title fills the heading of an unnamed survey. The line under the heading tests
    // report.title again, so that "Resultados" is not said twice in that case.
    const QString survey =
        report.title.isEmpty() ? QStringLiteral("Resultados de la encuesta") : report.title;
    const QString title = report.area ? survey + QStringLiteral(": ") + report.area->title : survey;
    const QString date = generated.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // The title is written in two kinds of place that need different escaping: text() for the HTML
    // title and heading, cssString() for the page margins, because a browser does not decode HTML
    // entities inside a style element. The extra @page rule adds top margin boxes and leaves the
    // page number of the main sheet in force.
    page.markup(u"<!DOCTYPE html><html lang=\"es\"><head><meta charset=\"utf-8\"><meta "
                u"name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>")
        .text(title)
        .markup(u"</title><style>")
        .markup(kStyle)
        // Every printed page names the survey (and the area) and the day it was made; its
        // number is in the style sheet above.
        .markup(u"@page{@top-left{content:")
        .cssString(title)
        .markup(u";font:8pt \"DejaVu Sans\",Arial,sans-serif;color:#5f6368}@top-right{content:")
        .cssString(date)
        .markup(u";font:8pt \"DejaVu Sans\",Arial,sans-serif;color:#5f6368}}")
        .markup(u"</style></head><body><main><h1>")
        .text(title)
        .markup(u"</h1><p class=\"sub\">");
    if (!report.title.isEmpty())
        page.markup(u"Resultados · ");
    page.markup(u"Generado el ").text(date).markup(u"</p>");
    // The order of the cases matters. An area with nothing to show gets only its explanation and
    // the anonymity rules. The "no answers yet" page needs responses, waiting and damaged rows all
    // at zero; if only damaged rows exist, for example, the full branch runs so that they are
    // still reported.
    if (report.area && !report.anyShown) {
        hiddenArea(page, report);
        rules(page, report);
    } else if (!report.area && report.responses == 0 && report.waiting == 0 &&
               report.damagedRows == 0) {
        page.markup(u"<p class=\"empty\" id=\"vacio\">Todavía no hay respuestas.</p>");
    } else {
        summary(page, report);
        participation(page, report);
        // Every section with results depends on this one flag. The summary and participation
        // before it are written either way and must cope with a report that shows nothing; damaged
        // rows and the rules follow in both cases.
        if (report.anyShown) {
            topics(page, report);
            services(page, report);
            if (!report.breakdowns.isEmpty())
                breakdowns(page, report);
            // The associations are calculated for the whole site only, as their note says, so an
            // area page leaves the section out.
            if (!report.area)
                driversSection(page, report);
            comments(page, report);
            areaLinks(page, report);
        }
        damaged(page, report);
        rules(page, report);
    }
    page.markup(u"</main></body></html>\n");
    // The page is put together in memory and encoded once, in the UTF-8 that its meta tag
    // declares.
    return page.page().toUtf8();
}

} // namespace sondix::results
