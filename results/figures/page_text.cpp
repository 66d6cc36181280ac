/*
 * Appends data to the page in the form its place needs: text() replaces the HTML special
 * characters with entities, and cssString() writes a quoted CSS string. Each returns the page, so
 * calls can be chained.
 */
#include "sondix/results/figures/page_text.h"

#include <QList>

namespace sondix::results {

PageText& PageText::text(QStringView data) {
    for (const QChar c : data) {
        switch (c.unicode()) {
        case u'&':
            page_.append(u"&amp;");
            break;
        case u'<':
            page_.append(u"&lt;");
            break;
        case u'>':
            page_.append(u"&gt;");
            break;
        case u'"':
            page_.append(u"&quot;");
            break;
        default:
            page_.append(c);
        }
    }
    return *this;
}

PageText& PageText::cssString(QStringView data) {
    page_.append(u'"');
    // Going by code points gives a character outside the 16-bit range one escape instead of two
    // surrogates.
    for (const uint c : data.toUcs4()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
            c == u' ')
            page_.append(QChar(static_cast<char16_t>(c)));
        else
            page_.append(QStringLiteral("\\%1 ").arg(static_cast<unsigned>(c), 0, 16));
    }
    page_.append(u'"');
    return *this;
}

PageText& PageText::text(long long number) {
    page_.append(QString::number(number));
    return *this;
}

} // namespace sondix::results
