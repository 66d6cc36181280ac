#pragma once
// Connection strings: items "key=value" joined by ";". A value written as "" is empty; a value
// in double quotes is taken literally, with "" standing for one quote (so it may hold ";").
// Keys match without regard to case.
#include <QList>
#include <QString>
#include <optional>

namespace sondix::platform {

struct ConnectionItem {
    QString key;
    QString value;
};

class ConnectionString {
public:
    // Throws DatabaseError on a malformed string (an item without "=", an unclosed quote).
    static ConnectionString parse(const QString& text);

    // Items written as "key=value" joined by ";", with no ";" after the last: an empty value as
    // "" (two quotes), a value holding ";" or starting with a quote in quotes with every inner
    // quote doubled, any other value as it is. Parsing the text gives the same items back.
    static QString join(const QList<ConnectionItem>& items);

    const QList<ConnectionItem>& items() const { return items_; }
    std::optional<QString> value(const QString& key) const;

private:
    QList<ConnectionItem> items_;
};

} // namespace sondix::platform
