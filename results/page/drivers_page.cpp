/*
 * Writes the «compromiso» section of the results page: how strongly topics and questions go
 * together with engagement. driversSection reads the figures in report.drivers, explains them in a
 * note, then lists the topics and after them the single questions. The two helpers above it turn a
 * signed correlation in hundredths into Spanish digits and into words. The section has three ways
 * out: no drivers at all, drivers with no question to list, and the full tables. Each closes the
 * section element it opened.
 */
#include "sondix/results/figures/captions.h"
#include "sondix/results/figures/format.h"
#include "sondix/results/page/html_sections.h"

#include <cstdlib>

namespace sondix::results {

namespace {

// A correlation in hundredths as Spanish writes it: "0,62", "−0,08", "1,00".
QString correlationText(int hundredths) {
    // The sign is taken off first because whole-number division would lose it: −8 / 100 is 0, so
    // the minus must be written apart. With −8 the parts are "−", "0" and "8" padded to "08",
    // giving "−0,08"; 100 gives "1" and "00".
    const int magnitude = std::abs(hundredths);
    return (hundredths < 0 ? QStringLiteral("\u2212") : QString()) +
           QString::number(magnitude / 100) + QLatin1Char(',') +
           QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
}

// An association in a reader's words: "fuerte", "moderada", "débil", "en contra" when negative.
QString associationWords(int hundredths) {
    // Strength is judged on the magnitude alone, so a strong negative association is still
    // "fuerte" and only gains ", en contra" at the end. Zero counts as "débil".
    const int magnitude = std::abs(hundredths);
    const QString strength = magnitude >= kStrongAssociation     ? QStringLiteral("fuerte")
                             : magnitude >= kModerateAssociation ? QStringLiteral("moderada")
                                                                 : QStringLiteral("débil");
    return hundredths < 0 ? strength + QStringLiteral(", en contra") : strength;
}

} // namespace

// The note below states the limits 0,50 and 0,30 as fixed text, while associationWords decides by
// kStrongAssociation and kModerateAssociation. Change the constants and the note together, or the
// words in the table will contradict it.
void driversSection(PageText& page, const Report& report) {
    page.markup(u"<section id=\"compromiso\"><h2>Lo que más se asocia con el compromiso</h2>");
    if (!report.drivers) {
        page.markup(u"<p class=\"note\">Se calcula para toda la planta a partir de ")
            .text(kMinDriverRespondents)
            .markup(u" respuestas publicadas.</p></section>");
        return;
    }
    // The engagement topic is dereferenced before the test for an empty list, so drivers must
    // carry it even when no question could be calculated.
    const Drivers& drivers = *report.drivers;
    page.markup(u"<p class=\"note\">El compromiso de cada persona es la media de sus respuestas a "
                u"las preguntas de «")
        .text(topicTitle(*drivers.engagement))
        .markup(u"». La relación dice cuánto tienden a ir juntas la respuesta a una pregunta y "
                u"ese compromiso entre las ")
        .text(countText(drivers.respondents))
        .markup(u" personas de toda la planta");
    if (drivers.retained)
        page.markup(u" <span class=\"retenida\">(cifra del informe anterior)</span>");
    page.markup(u": de 0 (ninguna) a 1 (siempre juntas; negativa si van en contra), «fuerte» "
                u"desde 0,50 y «moderada» desde 0,30 (correlación de rangos). <b>Asociación no es "
                u"causa</b>: que un tema vaya de la mano del compromiso no prueba que mejorarlo lo "
                u"aumente; señala dónde mirar primero. «Actuar primero»: de los temas más "
                u"relacionados, los de porcentaje favorable más bajo.</p>");
    // An empty question list ends the section for the topics too, without looking at
    // drivers.topics.
    if (drivers.strongest.isEmpty()) {
        page.markup(u"<p class=\"hidden\">Ninguna pregunta varía lo bastante para calcularla."
                    u"</p></section>");
        return;
    }
    // The topics, by their most associated question.
    page.markup(u"<h3>Por tema</h3><div class=\"scroll\"><table id=\"asociaciones-temas\"><thead>"
                u"<tr><th>Tema</th><th>Relación</th><th class=\"n\">Favorable</th><th></th></tr>"
                u"</thead><tbody>");
    for (const TopicDriver& topic : drivers.topics) {
        page.markup(u"<tr data-tema=\"").text(topic.page->name);
        // The quote of data-tema is still open here. For a marked row this text closes it and
        // opens class, whose own quote is closed by the markup that follows; for other rows that
        // same markup closes data-tema. Moving any of the three pieces breaks the tag.
        if (topic.actFirst)
            page.markup(u"\" class=\"actuar");
        page.markup(u"\"><td>")
            .text(topicTitle(*topic.page))
            .markup(u"<br><span class=\"sub\">sobre todo: ")
            .text(topic.strongest.question->text)
            .markup(u"</span></td><td>")
            .text(associationWords(topic.strongest.hundredths))
            .markup(u" <span class=\"sub\">(")
            .text(correlationText(topic.strongest.hundredths))
            .markup(u")</span></td><td class=\"n\">")
            .text(percentText(topic.favourable, topic.base))
            .markup(u"</td><td>");
        if (topic.actFirst)
            page.markup(u"<b class=\"actuar\">Actuar primero</b>");
        page.markup(u"</td></tr>");
    }
    // The number in the heading is the length of the list itself, so it stays right when fewer
    // questions qualify.
    page.markup(u"</tbody></table></div><h3>Las ")
        .text(drivers.strongest.size())
        .markup(u" preguntas más relacionadas</h3><div class=\"scroll\"><table "
                u"id=\"asociaciones\"><thead><tr><th>Pregunta</th><th class=\"n\">Relación</th>"
                u"<th class=\"n\">Favorable</th></tr></thead><tbody>");
    for (const Driver& driver : drivers.strongest)
        page.markup(u"<tr data-key=\"")
            .text(driver.question->key)
            .markup(u"\"><td>")
            .text(driver.question->text)
            .markup(u"</td><td class=\"n\">")
            .text(correlationText(driver.hundredths))
            .markup(u"</td><td class=\"n\">")
            .text(percentText(driver.favourable, driver.base))
            .markup(u"</td></tr>");
    page.markup(u"</tbody></table></div></section>");
}

} // namespace sondix::results
