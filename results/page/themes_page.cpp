/*
 * Writes the themes of one question's comments into the page: first a table of themes with their
 * counts, then one block per theme listing its comments. Fixed HTML goes through markup(), names,
 * comments and numbers through text(). The blocks share one record of the comments already listed.
 */
#include "sondix/results/figures/format.h"
#include "sondix/results/page/html_sections.h"

namespace sondix::results {

void commentsByTheme(PageText& page, const CommentList& list) {
    const QString& key = list.question->key;
    const QList<std::pair<QString, int>>& comments = *list.comments;
    const QList<CommentTheme>& themes = *list.themes;
    page.markup(u"<table class=\"temas\" id=\"temas-")
        .text(key)
        .markup(u"\"><thead><tr><th>Tema</th><th class=\"n\">Comentarios</th></tr></thead><tbody>");
    for (const CommentTheme& theme : themes)
        page.markup(u"<tr><td>")
            .text(theme.name)
            .markup(u"</td><td class=\"n\">")
            .text(countText(theme.count))
            .markup(u"</td></tr>");
    page.markup(u"</tbody></table>");
    // A comment under several themes is printed once, under its first: paper shows it once.
    QList<bool> listed(comments.size(), false);
    for (qsizetype t = 0; t < themes.size(); ++t) {
        // The theme's position, from 0, keeps the ids of one question apart: its first two blocks
        // end in "-0" and "-1".
        page.markup(u"<div class=\"tema\" id=\"tema-")
            .text(key)
            .markup(u"-")
            .text(t)
            .markup(u"\"><h4>")
            .text(themes[t].name)
            .markup(u"</h4><ul class=\"comments\">");
        for (qsizetype item : themes[t].items) {
            const auto& [comment, count] = comments[item];
            // With comment 4 under themes 0 and 2, theme 0 gets the plain item and theme 2 the
            // marked one.
            if (listed[item])
                page.markup(u"<li class=\"repetido\">");
            else
                page.markup(u"<li>");
            listed[item] = true;
            page.text(comment);
            if (count > 1)
                page.markup(u" (").text(count).markup(u" veces)");
            page.markup(u"</li>");
        }
        page.markup(u"</ul></div>");
    }
}

} // namespace sondix::results
