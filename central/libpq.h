#pragma once
// libpq, loaded the first time a server is reached. A station whose concentrator is a folder then
// never maps it, nor the libraries it brings along (TLS, Kerberos, LDAP): some 5 MiB of the
// station's memory at its title page.
#include <libpq-fe.h>

namespace sondix::central {

// The libpq functions the server layer calls, each once here.
#define SONDIX_LIBPQ_FUNCTIONS(X)                                                                  \
    X(PQcancel)                                                                                    \
    X(PQclear)                                                                                     \
    X(PQcmdStatus)                                                                                 \
    X(PQcmdTuples)                                                                                 \
    X(PQconnectPoll)                                                                               \
    X(PQconnectStartParams)                                                                        \
    X(PQconnectdbParams)                                                                           \
    X(PQconnectionNeedsPassword)                                                                   \
    X(PQconninfo)                                                                                  \
    X(PQconninfoFree)                                                                              \
    X(PQconninfoParse)                                                                             \
    X(PQconsumeInput)                                                                              \
    X(PQdb)                                                                                        \
    X(PQerrorMessage)                                                                              \
    X(PQexecParams)                                                                                \
    X(PQexecPrepared)                                                                              \
    X(PQfinish)                                                                                    \
    X(PQfreeCancel)                                                                                \
    X(PQfreemem)                                                                                   \
    X(PQgetCancel)                                                                                 \
    X(PQgetResult)                                                                                 \
    X(PQgetisnull)                                                                                 \
    X(PQgetlength)                                                                                 \
    X(PQgetvalue)                                                                                  \
    X(PQhost)                                                                                      \
    X(PQisBusy)                                                                                    \
    X(PQnfields)                                                                                   \
    X(PQntuples)                                                                                   \
    X(PQport)                                                                                      \
    X(PQprepare)                                                                                   \
    X(PQresultErrorField)                                                                          \
    X(PQresultStatus)                                                                              \
    X(PQsendQuery)                                                                                 \
    X(PQsetNoticeProcessor)                                                                        \
    X(PQsetSingleRowMode)                                                                          \
    X(PQsocket)                                                                                    \
    X(PQstatus)                                                                                    \
    X(PQuser)

struct LibPq {
// The argument is a name, declared and qualified, which parentheses would break.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define SONDIX_LIBPQ_MEMBER(name) decltype(&::name) name = nullptr;
    SONDIX_LIBPQ_FUNCTIONS(SONDIX_LIBPQ_MEMBER)
#undef SONDIX_LIBPQ_MEMBER
};

// libpq, loaded on the first call from any thread; throws ServerError when it cannot be loaded
// (the station then reports a failed forwarding, as for a server it cannot reach).
const LibPq& libpq();

} // namespace sondix::central
