#pragma once
// A property that fails stops the fuzzer with the input it failed on.
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace sondix::fuzz {

[[noreturn]] inline void propertyFails(const char* what, const QString& detail) {
    std::fprintf(stderr, "property failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

inline QString textOf(const unsigned char* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace sondix::fuzz
