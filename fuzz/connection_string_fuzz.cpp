// Any text as a connection string. Property: a string that parses, joined again and parsed, gives
// the same items in the same order, and joining those is stable; a string that does not parse
// is refused with the layer's error, nothing else.
#include "fuzz_check.h"

#include "sondix/platform/connection_string.h"
#include "sondix/platform/error.h"

using sondix::platform::ConnectionItem;
using sondix::platform::ConnectionString;
using sondix::platform::DatabaseError;

namespace {

bool sameItems(const QList<ConnectionItem>& a, const QList<ConnectionItem>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].value != b[i].value)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QString text = sondix::fuzz::textOf(data, size);
    ConnectionString parsed;
    try {
        parsed = ConnectionString::parse(text);
    } catch (const DatabaseError&) {
        return 0;
    }
    const QString joined = ConnectionString::join(parsed.items());
    ConnectionString again;
    try {
        again = ConnectionString::parse(joined);
    } catch (const DatabaseError& e) {
        sondix::fuzz::propertyFails("the joined items do not parse",
                                    joined + QLatin1Char('\n') + e.message());
    }
    if (!sameItems(parsed.items(), again.items()))
        sondix::fuzz::propertyFails("parse, join, parse changed the items", joined);
    if (ConnectionString::join(again.items()) != joined)
        sondix::fuzz::propertyFails("joining is not stable", joined);
    for (const ConnectionItem& item : parsed.items()) {
        if (item.key.isEmpty() || item.key != item.key.trimmed())
            sondix::fuzz::propertyFails("a key is empty or untrimmed", item.key);
    }
    return 0;
}
