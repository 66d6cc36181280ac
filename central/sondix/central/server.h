#pragma once
// A session with a central PostgreSQL server, on libpq, with RAII for the connection, every
// result and the transaction. Every failure is a ServerError carrying the server's SQLSTATE and
// message, what was being done and which server (user, host, port and database: never a
// password, which comes only the standard libpq ways: a password file, PGPASSFILE, a client
// certificate).
#include "sondix/platform/error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace sondix::central {

// Its kind follows from the SQLSTATE, unless given; its code is -1 (SQLite's codes only).
class ServerError : public platform::DatabaseError {
public:
    ServerError(const QString& message, const QString& sqlState);
    ServerError(const QString& message, const QString& sqlState, Kind kind);
    // The five-character SQLSTATE: the server's own, or "08001" when no connection could be made
    // and "08006" when it was lost.
    QString sqlState() const { return sqlState_; }

private:
    QString sqlState_;
};

// Whether a concentrator line names a server: a URI as libpq takes it, "postgresql://" or
// "postgres://" at its very start.
bool isServerUri(const QString& text);
// Throws ServerError when libpq cannot read the URI or when it holds a password.
void checkServerUri(const QString& uri);

// One command's result. Holds the libpq result; values read as text.
class Result {
public:
    explicit Result(pg_result* result);
    ~Result();
    Result(Result&&) noexcept;
    Result& operator=(Result&&) noexcept;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int rowCount() const;
    int columnCount() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    // "INSERT 0 3", "COMMIT"...
    QString commandTag() const;
    // Rows the command inserted, updated or deleted.
    int affectedRows() const;

    const pg_result* get() const { return result_; }

private:
    pg_result* result_;
};

struct ConnectionCloser {
    void operator()(pg_conn* connection) const;
};

class PendingSession;
class HostLookup;

class Session {
public:
    // Connects as the URI says. `timeoutSeconds` bounds the connection attempt
    // (connect_timeout), every statement on the server (statement_timeout, lock waits
    // included) and an unanswered network (tcp_user_timeout); the URI may set each of them
    // itself. An idle connection is probed every minute, which keeps it known to the firewalls
    // on the way and finds a dead one. A URI holding a password is refused.
    Session(const QString& uri, int timeoutSeconds);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs one command with $1, $2... bound in order: int, qlonglong, QString (as UTF-8 text),
    // QByteArray (binary, for bytea) or a null QVariant. Throws ServerError unless it succeeds.
    Result execute(const QString& sql, const QList<QVariant>& values = {},
                   const QString& action = {});

    // Prepares a command under a name, for executePrepared on this connection: the server reads
    // and plans it once, the work a first run of it would otherwise do.
    void prepare(const QByteArray& name, const QString& sql, const QString& action = {});
    // Runs a prepared command with its values bound as execute binds them.
    Result executePrepared(const QByteArray& name, const QList<QVariant>& values,
                           const QString& action = {});

    // Sends commands (one text, several statements separated by semicolons, no values) without
    // waiting for their results: commandsDone() says, never waiting, whether every result has
    // arrived, and commandResults() takes them (waiting for those still to come) and throws
    // ServerError when one of the commands failed. One batch at a time.
    void sendCommands(const QString& sql, const QString& action = {});
    bool commandsDone();
    std::vector<Result> commandResults();

    // Runs a query and hands its rows to `each` one at a time as they arrive (a Result of one
    // row), without holding the whole result. Throws ServerError on failure; an exception from
    // `each` cancels the query and goes on up.
    void forEachRow(const QString& sql, const std::function<void(const Result& row)>& each,
                    const QString& action = {});

    // "user@host:port/database", for messages.
    QString server() const { return server_; }

    // Whether the connection still stands, after reading whatever the server sent while it was
    // idle: a server that ended the session (a restart, an administrator, its idle time-out)
    // has said so and closed it, and a network gone silent has failed the keepalive probes.
    // Never waits.
    bool stillConnected();

private:
    friend class PendingSession;
    struct Request;
    struct Parameters;
    // Takes a connection that libpq has finished making; throws ServerError unless it stands.
    explicit Session(pg_conn* connection);
    void adopt(pg_conn* connection);
    Parameters bind(const QList<QVariant>& values, const QString& action) const;
    Result checked(pg_result* raw, const QString& action) const;
    [[noreturn]] void fail(const pg_result* result, const QString& action) const;
    void cancel();

    std::unique_ptr<pg_conn, ConnectionCloser> connection_;
    QString server_;
    // The commands sent and not yet taken.
    std::vector<Result> received_;
    bool receivedAll_ = true;
    QString commandsAction_;
};

// A session being connected without anyone waiting for it: libpq's non-blocking connection,
// moved on by advance() whenever its holder likes (an event loop's timer, say) or waited for by
// take(). The URI's host names are first looked up on a thread of their own (libpq would wait
// for the name servers inside its non-blocking calls), and the connection goes to the addresses
// found, each beside its name for TLS, Kerberos and the password file; a host name given by
// the environment or a service file is libpq's to look up. Dropping it abandons the attempt at
// once: the socket is closed, and nothing is left running but a lookup still waiting for a name
// server, which ends on its own. The connection is asked for as Session's constructor asks for
// it; its time-out (connect_timeout, the URI's own when it sets one) counts from the start and
// bounds the lookup too.
class PendingSession {
public:
    // Starts looking up or connecting; never waits. A URI that cannot be used throws
    // ServerError.
    PendingSession(const QString& uri, int timeoutSeconds);
    ~PendingSession();
    PendingSession(const PendingSession&) = delete;
    PendingSession& operator=(const PendingSession&) = delete;

    // Takes every step that needs no waiting; true once the connection stands or has failed.
    bool advance();
    // The session, once connected (waiting for what is left within the time-out); throws the
    // failure as Session's constructor throws it.
    std::unique_ptr<Session> take();

private:
    // Steps on while the socket is ready, waiting for it up to `waitMilliseconds` (-1: until
    // the deadline); true once finished.
    bool step(int waitMilliseconds);
    // Waits for the host names up to `waitMilliseconds` (-1: until the deadline); true once
    // the connection to their addresses has started.
    bool lookedUp(int waitMilliseconds);
    void startConnecting();

    // Until the connection starts.
    std::unique_ptr<Session::Request> request_;
    std::unique_ptr<HostLookup> lookup_;
    QString lookupFailure_;
    QString server_; // as the URI names it, for a failure before the connection started
    std::unique_ptr<pg_conn, ConnectionCloser> connection_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool writing_ = true;
    bool finished_ = false;
    bool timedOut_ = false;
};

// BEGIN now; ROLLBACK on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Session& session);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();

private:
    Session& session_;
    bool open_ = true;
};

} // namespace sondix::central
