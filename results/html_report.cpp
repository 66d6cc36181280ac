/*
 * Builds the survey results as one Spanish HTML page with its style sheet embedded. Each section
 * is made by a function that reads the report and returns markup, and the entry point joins them
 * in page order. Which figures may be shown was settled in the report: the functions here test
 * whether a figure is present or marked as shown, and otherwise write a line in its place. Labels
 * and scale values come from the questionnaire singleton, which has to be ready first. Markup
 * returned by the helpers is joined as it is and must not be escaped again.
 */
#include "sondix/results/html_report.h"

#include "sondix/results/charts.h"
#include "sondix/results/format.h"
#include "sondix/survey/questionnaire.h"

#include <QStringList>
#include <algorithm>

namespace sondix::results {

namespace {

// Replaces angle brackets, ampersands and double quotes, so the result fits element text and
// double-quoted attributes. Use it once per text: a second pass would turn the ampersands of the
// first into visible entities.
QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// The pre-line rule keeps the line breaks people typed in their comments, which HTML would
// otherwise fold into spaces. The scroll box lets a wide heat map move sideways on screen; the
// print rules undo that and shrink the map to the page, since paper cannot scroll.
const char* const kStyle = R"css(
:root{--unfav:#d95f02;--neutral:#b8b8b8;--fav:#1b9e77;--ink:#1d1d1f;--muted:#5f6368}
*{box-sizing:border-box}
body{font:16px/1.45 "DejaVu Sans",Arial,sans-serif;color:var(--ink);margin:0;background:#fff}
main{max-width:60rem;margin:0 auto;padding:1rem}
h1{font-size:1.6rem;margin:.2rem 0}
h2{font-size:1.3rem;border-bottom:2px solid #ddd;padding-bottom:.2rem;margin-top:2rem}
h3{font-size:1.1rem;margin:1.4rem 0 .4rem}
.sub,.note{color:var(--muted);font-size:.9rem}
table{border-collapse:collapse;margin:.4rem 0 1rem;font-size:.95rem}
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
.scroll{overflow-x:auto;margin:.3rem 0 1rem}
svg.heat text.topic{font-size:12px}
ul.comments{padding-left:1.2rem}
ul.comments li{margin:.3rem 0;white-space:pre-line}
.empty{font-size:1.2rem;padding:2rem 0}
@media (max-width:40rem){body{font-size:15px}main{padding:.6rem}}
@page{size:A4;margin:14mm}
@media print{body{font-size:10.5pt}main{max-width:none;padding:0}.scroll{overflow:visible}
svg.heat{max-width:100%;height:auto}h2{break-after:avoid}h3{break-after:avoid}
section.topic,section.breakdown{break-inside:auto}}
)css";

// Returns markup. A topic names people and answers apart, because one person answers several
// questions: 10 people on 4 questions can give 40 answers. A single question needs just `n`.
QString figuresLine(const Distribution& d, bool topic) {
    QString line = (topic ? QStringLiteral("%1 personas, %2 respuestas")
                                .arg(countText(d.respondents), countText(d.base()))
                          : QStringLiteral("n = %1").arg(countText(d.base())));
    line += QStringLiteral(" · desfavorable <b>%1</b> · neutral <b>%2</b> · favorable <b>%3</b> · "
                           "media <b>%4</b>")
                .arg(percentText(d.share(d.unfavourable())), percentText(d.share(d.neutral())),
                     percentText(d.share(d.favourable())), meanText(d.mean()));
    return line;
}

// Stands where a bar and its numbers would be: with a minimum of 5 and 3 respondents it reads
// "menos de 5: 3 personas respondieron".
QString hiddenLine(int respondents, int minGroup) {
    return QStringLiteral("<p class=\"hidden\">%1: %2 personas respondieron</p>")
        .arg(esc(fewerThanText(minGroup)), countText(respondents));
}

// Escapes the heading and the names itself, so callers pass plain text. The `id` goes in as given
// and has to be a valid attribute value.
QString countTable(const QString& heading, const QList<std::pair<QString, int>>& rows,
                   const QString& id) {
    QString html = QStringLiteral("<table id=\"%1\"><thead><tr><th>%2</th><th class=\"n\">"
                                  "Respuestas</th></tr></thead><tbody>")
                       .arg(id, esc(heading));
    // Both values go in with one arg() call, so a "%2" inside a name stays text; chained calls
    // would fill it with the count.
    for (const auto& [name, count] : rows)
        html += QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td></tr>")
                    .arg(esc(name), countText(count));
    return html + QStringLiteral("</tbody></table>");
}

QString participation(const Report& report) {
    QString html = QStringLiteral("<section id=\"participacion\"><h2>Participación</h2>");
    html += QStringLiteral("<p>Respuestas en total: <b id=\"total\">%1</b></p>")
                .arg(countText(report.responses));
    if (report.responses < report.rules.minGroup)
        html += QStringLiteral("<p class=\"note\">Con menos de %1 respuestas no se muestra ningún "
                               "resultado, solo la participación.</p>")
                    .arg(report.rules.minGroup);
    html += QStringLiteral("<div class=\"tables\">");
    html += countTable(QStringLiteral("Estación"), report.workstations,
                       QStringLiteral("part-estacion"));
    for (const Breakdown& breakdown : report.breakdowns) {
        const QString name = dimensionName(*breakdown.dimension);
        // One known headcount is enough to give the table its two extra columns. From then on each
        // row must write both cells, with dashes where the headcount is missing or 0, or the
        // columns would no longer line up.
        const bool rates = std::any_of(breakdown.groups.begin(), breakdown.groups.end(),
                                       [](const Group& g) { return g.headcount.has_value(); });
        html += QStringLiteral("<table id=\"part-%1\"><thead><tr><th>%2</th><th class=\"n\">"
                               "Respuestas</th>%3</tr></thead><tbody>")
                    .arg(breakdown.dimension->key, esc(name),
                         rates ? QStringLiteral("<th class=\"n\">Plantilla</th><th class=\"n\">"
                                                "Tasa de respuesta</th>")
                               : QString());
        for (const Group& group : breakdown.groups) {
            // A group nobody answered from is kept when its headcount is known, since a response
            // rate of 0 is news in itself. Without a headcount the row would hold nothing but a
            // zero.
            if (group.respondents == 0 && !group.headcount)
                continue;
            html += QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td>")
                        .arg(esc(group.caption), countText(group.respondents));
            if (rates) {
                // The test for more than 0 guards the division, and the cast keeps the fraction: 6
                // responses of 8 give 0.75 and so 75 percent, where whole-number division would
                // give 0.
                if (group.headcount && *group.headcount > 0)
                    html += QStringLiteral("<td class=\"n\">%1</td><td class=\"n\">%2</td>")
                                .arg(countText(*group.headcount),
                                     percentText(static_cast<double>(group.respondents) /
                                                 *group.headcount));
                else
                    html += QStringLiteral("<td class=\"n\">—</td><td class=\"n\">—</td>");
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</tbody></table>");
    }
    return html + QStringLiteral("</div></section>");
}

// The wording comes from the agreement scale, so the legend follows the questionnaire. The split
// into 1 to 2, 3, and 4 to 5 is fixed here and has to agree with how Distribution counts
// unfavourable, neutral and favourable answers.
QString legend() {
    const survey::Scale& scale =
        survey::Questionnaire::instance().scale(survey::ScaleKind::Agreement);
    // Joins the labels of the columns whose value lies from `from` to `to`, both included, in the
    // scale's order. A column outside 1 to 5 ends up in no part of the legend.
    auto labels = [&](int from, int to) {
        QStringList parts;
        for (const survey::ScaleColumn& column : scale.columns) {
            if (column.value >= from && column.value <= to)
                parts.append(QStringLiteral("«") + column.label + QStringLiteral("»"));
        }
        return esc(parts.join(QStringLiteral(", ")));
    };
    return QStringLiteral("<p class=\"legend\"><span><i style=\"background:%1\"></i>Desfavorable: "
                          "%2</span><span><i style=\"background:%3\"></i>Neutral: %4</span>"
                          "<span><i style=\"background:%5\"></i>Favorable: %6</span></p>")
        .arg(unfavourableColour(), labels(1, 2), neutralColour(), labels(3, 3), favourableColour(),
             labels(4, 5));
}

QString topics(const Report& report) {
    QString html = QStringLiteral("<section id=\"temas\"><h2>Resultados por tema</h2>");
    html += legend();
    html += QStringLiteral("<p class=\"note\">Cada barra parte del centro: a la izquierda las "
                           "respuestas desfavorables, a la derecha las favorables, y las neutrales "
                           "repartidas a ambos lados. La media va de 1 a 5.</p>");
    for (const TopicFigures& topic : report.topics) {
        html += QStringLiteral("<section class=\"topic\" id=\"tema-%1\"><h3>%2</h3>")
                    .arg(topic.page->name, esc(topic.page->title));
        html += QStringLiteral("<div class=\"q topic-total\">");
        // A topic and its questions are judged apart, so a topic can have its bar while one of its
        // questions shows the line for too few people, and a hidden topic still lists its
        // questions.
        if (topic.figures)
            html +=
                QStringLiteral("<p>Tema en conjunto</p>") + divergingBar(*topic.figures) +
                QStringLiteral("<p class=\"nums\">%1</p>").arg(figuresLine(*topic.figures, true));
        else
            html += hiddenLine(topic.respondents, report.rules.minGroup);
        html += QStringLiteral("</div>");
        for (const QuestionFigures& question : topic.questions) {
            html += QStringLiteral("<div class=\"q\" id=\"q-%1\"><p>%2</p>")
                        .arg(question.question->key, esc(question.question->text));
            if (question.figures)
                html += divergingBar(*question.figures) +
                        QStringLiteral("<p class=\"nums\">%1</p>")
                            .arg(figuresLine(*question.figures, false));
            else
                html += hiddenLine(question.respondents, report.rules.minGroup);
            html += QStringLiteral("</div>");
        }
        html += QStringLiteral("</section>");
    }
    return html + QStringLiteral("</section>");
}

QString services(const Report& report) {
    const survey::Questionnaire& questionnaire = survey::Questionnaire::instance();
    const survey::Scale& scale = questionnaire.scale(survey::ScaleKind::Service);
    QString adequate, notApplicable;
    // Picks the labels by value, 1 for adequate and 0 for not applicable. Other values are passed
    // over, and a value the scale lacks leaves its label empty.
    for (const survey::ScaleColumn& column : scale.columns) {
        if (column.value == 1)
            adequate = column.label;
        else if (column.value == 0)
            notApplicable = column.label;
    }
    QString title;
    // The loop runs on after a hit, so with several service pages the last one's title is used.
    for (const survey::Page& page : questionnaire.pages()) {
        if (page.kind == survey::PageKind::Service)
            title = page.title;
    }
    QString html = QStringLiteral("<section id=\"servicios\"><h2>Servicios</h2><p class=\"sub\">"
                                  "%1. Porcentaje «%2» entre quienes los calificaron; «%3» se "
                                  "cuenta aparte.</p>")
                       .arg(esc(title), esc(adequate), esc(notApplicable));
    for (const ServiceFigures& service : report.services) {
        html += QStringLiteral("<div class=\"q\" id=\"s-%1\"><p>%2</p>")
                    .arg(service.question->key, esc(service.question->text));
        // The division needs a base above 0 whenever `shown` is set. For 9 adequate of a base of
        // 12 the share is 0.75; the cast keeps it from becoming 0. The not-applicable count is
        // written in both branches.
        if (service.shown) {
            const double share = static_cast<double>(service.adequate) / service.base();
            html += shareBar(share) +
                    QStringLiteral("<p class=\"nums\">%1 <b>%2</b> · n = %3 · %4: %5</p>")
                        .arg(esc(adequate), percentText(share), countText(service.base()),
                             esc(notApplicable), countText(service.notApplicable));
        } else {
            html += QStringLiteral("<p class=\"hidden\">%1 · %2: %3</p>")
                        .arg(esc(fewerThanText(report.rules.minGroup)), esc(notApplicable),
                             countText(service.notApplicable));
        }
        html += QStringLiteral("</div>");
    }
    return html + QStringLiteral("</section>");
}

QString breakdowns(const Report& report) {
    QStringList topicTitles;
    // Titles are collected in the order of report.topics, the order that a breakdown's cells are
    // indexed by, so each title meets its own figures.
    for (const TopicFigures& topic : report.topics)
        topicTitles.append(topic.page->title);
    // Each arg() fills the lowest marker still open, so the chained calls have to follow the order
    // of the markers. That works because the inserted texts hold no markers of their own.
    QString html = QStringLiteral("<section id=\"grupos\"><h2>Comparación por grupos</h2>"
                                  "<p class=\"note\">Porcentaje favorable de cada tema por grupo "
                                  "(entre paréntesis, las respuestas del grupo). «%1»: el grupo "
                                  "tiene menos de %2 personas. «%3»: se oculta para que ningún "
                                  "grupo pequeño pueda deducirse restando de los totales.</p>")
                       .arg(esc(fewerThanText(report.rules.minGroup)))
                       .arg(report.rules.minGroup)
                       .arg(esc(reservedText()));
    // The drawn map goes in by the same arg() call as the rest, so percent signs inside it are not
    // taken for markers.
    for (const Breakdown& breakdown : report.breakdowns) {
        html += QStringLiteral("<section class=\"breakdown\" id=\"grupo-%1\"><h3>%2</h3>"
                               "<div class=\"scroll\">%3</div></section>")
                    .arg(breakdown.dimension->key, esc(dimensionName(*breakdown.dimension)),
                         heatMap(breakdown, topicTitles, report.rules.minGroup));
    }
    return html + QStringLiteral("</section>");
}

// Prints the comments in the order they arrive. The alphabetical order that the note speaks of has
// to be in place before, because nothing here sorts.
QString comments(const Report& report) {
    QString html = QStringLiteral("<section id=\"comentarios\"><h2>Comentarios</h2>"
                                  "<p class=\"note\">En orden alfabético, sin relación con el "
                                  "orden de las respuestas.</p>");
    for (const CommentList& list : report.comments) {
        html += QStringLiteral("<section class=\"comments\" id=\"c-%1\"><h3>%2</h3>")
                    .arg(list.question->key, esc(list.question->text));
        // A list held back still tells how many comments there are, together with the two minimums
        // it is measured against.
        if (list.comments) {
            html += QStringLiteral("<p class=\"sub\">%1 comentarios</p><ul class=\"comments\">")
                        .arg(countText(list.count));
            for (const QString& comment : *list.comments)
                html += QStringLiteral("<li>%1</li>").arg(esc(comment.trimmed()));
            html += QStringLiteral("</ul>");
        } else {
            html +=
                QStringLiteral("<p class=\"hidden\">%1 comentarios: se muestran solo cuando hay "
                               "al menos %2 y al menos %3 respuestas.</p>")
                    .arg(countText(list.count))
                    .arg(report.rules.minComments)
                    .arg(report.rules.minGroup);
        }
        html += QStringLiteral("</section>");
    }
    return html + QStringLiteral("</section>");
}

// Returns an empty string when nothing is damaged, so the caller can append the result without a
// test.
QString damaged(const Report& report) {
    if (report.damaged.isEmpty())
        return {};
    QString html = QStringLiteral("<section id=\"danados\"><h2>Valores dañados</h2><p>Estas "
                                  "respuestas guardan un valor fuera del rango de su pregunta y no "
                                  "se cuentan en ningún resultado.</p><table><thead><tr><th>Id</th>"
                                  "<th>Columna</th><th class=\"n\">Valor</th></tr></thead><tbody>");
    for (const Damage& damage : report.damaged)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"n\">%3</td></tr>")
                    .arg(esc(damage.id), esc(damage.key))
                    .arg(damage.value);
    return html + QStringLiteral("</tbody></table></section>");
}

// Explains the rules in words and applies none of them, so this text has to change along with the
// code that hides groups. "%1" stands in it twice and the first arg() fills both, which is why two
// calls serve three places.
QString rules(const Report& report) {
    return QStringLiteral("<section id=\"anonimato\"><h2>Anonimato</h2><p class=\"note\">No se "
                          "muestra ninguna cifra de un grupo de menos de %1 personas. En cada "
                          "comparación por grupos, si se oculta un grupo se ocultan también los "
                          "siguientes más pequeños hasta sumar al menos %1 personas, de modo que "
                          "restar de los totales no descubre a nadie. Los comentarios de una "
                          "pregunta se muestran solo con al menos %2 comentarios. Este informe no "
                          "contiene respuestas individuales.</p></section>")
        .arg(report.rules.minGroup)
        .arg(report.rules.minComments);
}

} // namespace

QByteArray htmlReport(const Report& report, const QDateTime& generated) {
    // Only the last literal takes the date: arg() binds before the joins, so the percent signs of
    // the style sheet are never searched for markers.
    QString html = QStringLiteral("<!DOCTYPE html><html lang=\"es\"><head><meta charset=\"utf-8\">"
                                  "<meta name=\"viewport\" content=\"width=device-width, "
                                  "initial-scale=1\"><title>Resultados de la encuesta</title>"
                                  "<style>") +
                   QString::fromUtf8(kStyle) +
                   QStringLiteral("</style></head><body><main><h1>Resultados de la encuesta</h1>"
                                  "<p class=\"sub\">Generado el %1</p>")
                       .arg(generated.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    // Damaged values alone are enough for the full page; otherwise they would go unseen while
    // there are no responses to count.
    if (report.responses == 0 && report.damaged.isEmpty()) {
        html += QStringLiteral("<p class=\"empty\" id=\"vacio\">Todavía no hay respuestas.</p>");
    } else {
        html += participation(report);
        html += topics(report);
        html += services(report);
        html += breakdowns(report);
        html += comments(report);
        html += damaged(report);
        html += rules(report);
    }
    html += QStringLiteral("</main></body></html>\n");
    return html.toUtf8();
}

} // namespace sondix::results
