#include "libpq.h"

#include "sondix/central/server.h"

#include <dlfcn.h>

namespace sondix::central {

namespace {

// The function `name` of the library into `function`; false when the library lacks it.
template <typename Function> bool resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

LibPq load() {
    // Never closed: the library stays for the rest of the process, as a linked one would.
    void* handle = dlopen(SONDIX_LIBPQ_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw ServerError(QStringLiteral("libpq could not be loaded: ") +
                              QString::fromLocal8Bit(dlerror()),
                          QStringLiteral("08001"));
    LibPq library;
    bool complete = true;
#define SONDIX_LIBPQ_RESOLVE(name) complete = resolve(handle, #name, library.name) && complete;
    SONDIX_LIBPQ_FUNCTIONS(SONDIX_LIBPQ_RESOLVE)
#undef SONDIX_LIBPQ_RESOLVE
    if (!complete)
        throw ServerError(
            QStringLiteral("libpq (" SONDIX_LIBPQ_SONAME ") lacks a function we call"),
            QStringLiteral("08001"));
    return library;
}

} // namespace

const LibPq& libpq() {
    static const LibPq library = load();
    return library;
}

} // namespace sondix::central
