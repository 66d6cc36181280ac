#pragma once
// The one writer of the report's page text, HTML and its inline SVG alike. Two verbs: text()
// for anything that comes from data (answers, Ids, captions, numbers), escaped as it is written;
// markup() for the page's own tags and wording, which only a literal in the code can be.
// Nothing is substituted into text after it is written, so a value holding "%1" or "<script>"
// reads on the page exactly as it was typed.
#include <QString>
#include <QStringView>
#include <cstddef>

namespace sondix::results {

class PageText {
public:
    // Escaped for a text node and for a double-quoted attribute value alike.
    PageText& text(QStringView data);
    PageText& text(long long number);
    // Data inside the page's style sheet, as a quoted CSS string: every character but ASCII
    // letters, digits and spaces written as its escaped code point, so that nothing in it can end
    // the string or the style sheet.
    PageText& cssString(QStringView data);

    template <std::size_t N> PageText& markup(const char16_t (&literal)[N]) {
        static_assert(N > 0);
        page_.append(QStringView(literal, static_cast<qsizetype>(N - 1)));
        return *this;
    }

    const QString& page() const { return page_; }

private:
    QString page_;
};

} // namespace sondix::results
