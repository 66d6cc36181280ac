/*
 * Splits a connection string of key=value items, parted by ";", into an ordered list, and writes
 * such a list back as text. Parsing is one pass with a single moving position and throws a
 * DatabaseError at the first bad item, so no partial result gets out. Repeated keys all stay in
 * the list; the lookup settles which one counts.
 */
#include "sondix/platform/connection_string.h"

#include "sondix/platform/error.h"

#include <algorithm>

namespace sondix::platform {

namespace {

[[noreturn]] void malformed(const QString& what) {
    throw DatabaseError(QStringLiteral("malformed connection string: %1").arg(what));
}

} // namespace

ConnectionString ConnectionString::parse(const QString& text) {
    ConnectionString result;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    // Blank items are counted too: in ";;x" the error names item 3.
    int itemNumber = 0;
    while (pos < n) {
        ++itemNumber;
        // Only the item's first "=" splits it: "a=b=c" gives key "a" and value "b=c".
        const qsizetype equals = text.indexOf(QLatin1Char('='), pos);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), pos);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // An empty item, as after a final ";", is skipped. The text of a bad item is not
            // quoted back: it may hold the password.
            if (QStringView(text)
                    .mid(pos, semicolon < 0 ? -1 : semicolon - pos)
                    .trimmed()
                    .isEmpty()) {
                pos = semicolon < 0 ? n : semicolon + 1;
                continue;
            }
            malformed(QStringLiteral("item %1 has no \"=\"").arg(itemNumber));
        }
        const QString key = text.mid(pos, equals - pos).trimmed();
        if (key.isEmpty())
            malformed(QStringLiteral("item %1 has no key").arg(itemNumber));
        pos = equals + 1;
        QString value;
        // The quote must directly follow the "="; after a space the value is read as unquoted and
        // keeps its quotes as text.
        if (pos < n && text.at(pos) == QLatin1Char('"')) {
            // Quoted: taken literally up to the closing quote; "" inside stands for one quote.
            ++pos;
            bool closed = false;
            while (pos < n) {
                const QChar c = text.at(pos++);
                if (c != QLatin1Char('"')) {
                    value.append(c);
                } else if (pos < n && text.at(pos) == QLatin1Char('"')) {
                    value.append(c);
                    ++pos;
                } else {
                    closed = true;
                    break;
                }
            }
            if (!closed)
                malformed(QStringLiteral("the value of \"%1\" has no closing quote").arg(key));
            // Not even a space may stand between the closing quote and the ";".
            if (pos < n && text.at(pos) != QLatin1Char(';'))
                malformed(QStringLiteral("text follows the closing quote of \"%1\"").arg(key));
        } else {
            // Unquoted: everything up to the next ";", spaces included.
            const qsizetype end = text.indexOf(QLatin1Char(';'), pos);
            value = text.mid(pos, end < 0 ? -1 : end - pos);
            // Left on the ";" itself, as after a closing quote, so that one shared step consumes
            // it for both forms.
            pos = end < 0 ? n : end;
        }
        if (pos < n) // the ";" that ends the item
            ++pos;
        result.items_.append({key, value});
    }
    return result;
}

QString ConnectionString::join(const QList<ConnectionItem>& items) {
    QString text;
    for (const ConnectionItem& item : items) {
        if (&item != &items.front())
            text += QLatin1Char(';');
        text += item.key + QLatin1Char('=');
        // A bare ";" would end the value early and a leading quote would open a quoted one when
        // parsed again. A quote further in is harmless, so a"b is written unchanged.
        if (item.value.isEmpty() || item.value.contains(QLatin1Char(';')) ||
            item.value.startsWith(QLatin1Char('"'))) {
            QString inner = item.value;
            inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            text += QLatin1Char('"') + inner + QLatin1Char('"');
        } else {
            text += item.value;
        }
    }
    return text;
}

std::optional<QString> ConnectionString::value(const QString& key) const {
    // As with the provider, a key given twice takes its last value.
    const QString wanted = key.trimmed();
    const auto last =
        std::find_if(items_.crbegin(), items_.crend(), [&](const ConnectionItem& item) {
            return item.key.compare(wanted, Qt::CaseInsensitive) == 0;
        });
    // Only an absent key gives none; "a=" is found and gives an empty string.
    if (last == items_.crend())
        return std::nullopt;
    return last->value;
}

} // namespace sondix::platform
