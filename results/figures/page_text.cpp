#include "sondix/results/figures/page_text.h"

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

PageText& PageText::text(long long number) {
    page_.append(QString::number(number));
    return *this;
}

} // namespace sondix::results
