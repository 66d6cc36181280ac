/*
 * Builds a small standalone HTML page, in Spanish, that tells how many responses have arrived and,
 * when a positive headcount is given, what share of the staff that is. Markup and values go into
 * one PageText in reading order, so each optional sentence has to be written between the tags
 * around it, and the finished text is converted to bytes once at the end. Damaged responses and
 * the group minimum are only reported, never used in a calculation.
 */
#include "sondix/results/page/participation_page.h"

#include "sondix/results/figures/format.h"
#include "sondix/results/figures/page_text.h"

namespace sondix::results {

QByteArray participationPage(int responses, int damaged, const std::optional<int>& staff,
                             int minGroup, const QDateTime& generated) {
    PageText page;
    page.markup(u"<!DOCTYPE html><html lang=\"es\"><head><meta charset=\"utf-8\"><meta "
                u"name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                u"<title>Participación en la encuesta</title><style>"
                u"body{font-family:sans-serif;margin:1em auto;max-width:40em;padding:0 1em}"
                u".n{font-size:2em;font-weight:bold}.note{color:#444}"
                u"</style></head><body><main><h1>Participación en la encuesta</h1>"
                u"<p class=\"sub\">Generado el ")
        .text(generated.toString(QStringLiteral("dd/MM/yyyy HH:mm")))
        .markup(u"</p><p id=\"respuestas\"><span class=\"n\">")
        .text(countText(responses))
        .markup(u"</span> ")
        .text(responses == 1 ? QStringLiteral("respuesta recibida")
                             : QStringLiteral("respuestas recibidas"));
    // An absent or zero headcount leaves the sentence at the bare total, so percentText is not
    // asked for a share of nothing.
    if (staff && *staff > 0)
        page.markup(u" de una plantilla de ")
            .text(countText(*staff))
            .markup(u": <b id=\"tasa\">")
            .text(percentText(responses, *staff))
            .markup(u"</b> de participación");
    page.markup(u".</p>");
    if (damaged > 0)
        page.markup(u"<p class=\"note\" id=\"danadas\">Además, ")
            .text(countText(damaged))
            .markup(u" con valores fuera de rango, que no se cuentan.</p>");
    page.markup(u"<p class=\"note\" id=\"por-que\">Esta página da solo el total del sitio y no es "
                u"un informe: no se anota en el registro de publicaciones y no retiene ninguna "
                u"cifra del informe final, así que puede consultarse tantas veces como se "
                u"quiera. La participación por planta, turno, clasificación, departamento o "
                u"cuadrilla la da el informe (--html), donde el registro la audita: contada aquí "
                u"en cada consulta, junto al informe final diría cuántas personas de un grupo "
                u"pequeño respondieron entre dos consultas. Los grupos de menos de ")
        .text(minGroup)
        .markup(u" personas nunca se muestran.</p></main></body></html>");
    // UTF-8 here has to match the charset declared in the head, or the accented text would be
    // misread.
    return page.page().toUtf8();
}

} // namespace sondix::results
