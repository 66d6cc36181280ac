#include "sondix/results/figures/captions.h"
#include "sondix/results/figures/format.h"
#include "sondix/results/page/html_sections.h"

#include <cstdlib>

namespace sondix::results {

namespace {

// A correlation in hundredths as Spanish writes it: "0,62", "−0,08", "1,00".
QString correlationText(int hundredths) {
    const int magnitude = std::abs(hundredths);
    return (hundredths < 0 ? QStringLiteral("\u2212") : QString()) +
           QString::number(magnitude / 100) + QLatin1Char(',') +
           QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
}

} // namespace

void driversSection(PageText& page, const Report& report) {
    page.markup(u"<section id=\"compromiso\"><h2>Lo que más se asocia con el compromiso</h2>");
    if (!report.drivers) {
        page.markup(u"<p class=\"note\">Se calcula para toda la planta a partir de ")
            .text(kMinDriverRespondents)
            .markup(u" respuestas publicadas.</p></section>");
        return;
    }
    const Drivers& drivers = *report.drivers;
    page.markup(u"<p class=\"note\">El compromiso de cada persona es la media de sus respuestas a "
                u"las preguntas de «")
        .text(topicTitle(*drivers.engagement))
        .markup(u"». Para cada una de las demás preguntas, la asociación es la correlación de "
                u"Spearman (de −1 a 1) entre su respuesta y ese compromiso, calculada sobre las ")
        .text(countText(drivers.respondents))
        .markup(u" personas de toda la planta");
    if (drivers.retained)
        page.markup(u" <span class=\"retenida\">(cifra del informe anterior)</span>");
    page.markup(u". Se muestran las ")
        .text(drivers.strongest.size())
        .markup(u" más fuertes. <b>Asociación no es causa</b>: que una pregunta vaya de la mano "
                u"del compromiso no prueba que mejorarla lo aumente; señala dónde mirar primero. "
                u"«Actuar primero»: muy asociada y con un porcentaje favorable por debajo de la "
                u"mediana de las preguntas.</p>");
    if (drivers.strongest.isEmpty()) {
        page.markup(u"<p class=\"hidden\">Ninguna pregunta varía lo bastante para calcularla."
                    u"</p></section>");
        return;
    }
    page.markup(u"<div class=\"scroll\"><table id=\"asociaciones\"><thead><tr><th>Pregunta</th>"
                u"<th class=\"n\">Asociación</th><th class=\"n\">Favorable</th><th></th></tr>"
                u"</thead><tbody>");
    for (const Driver& driver : drivers.strongest) {
        page.markup(u"<tr data-key=\"").text(driver.question->key);
        if (driver.lowScoring)
            page.markup(u"\" class=\"actuar");
        page.markup(u"\"><td>")
            .text(driver.question->text)
            .markup(u"</td><td class=\"n\">")
            .text(correlationText(driver.hundredths))
            .markup(u"</td><td class=\"n\">")
            .text(percentText(driver.favourable, driver.base))
            .markup(u"</td><td>");
        if (driver.lowScoring)
            page.markup(u"<b class=\"actuar\">Actuar primero</b>");
        page.markup(u"</td></tr>");
    }
    page.markup(u"</tbody></table></div></section>");
}

} // namespace sondix::results
