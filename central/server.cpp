#include "sondix/central/server.h"

#include "host_lookup.h"
#include "libpq.h"

#include <QHash>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <exception>
#include <utility>
#include <vector>

namespace sondix::central {

namespace {

const QString kUnableToConnect = QStringLiteral("08001");
const QString kConnectionFailure = QStringLiteral("08006");

// libpq's messages end in a line break and continue their lines with a tab.
QString clean(const char* message) {
    QString text = QString::fromUtf8(message ? message : "").trimmed();
    text.replace(QStringLiteral("\n\t"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" "));
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

QString describe(const QString& message, const QString& sqlState, const QString& action,
                 const QString& server) {
    QString text = message + QStringLiteral(" (SQLSTATE ") + sqlState;
    if (!action.isEmpty())
        text += QStringLiteral("; ") + action;
    if (!server.isEmpty())
        text += (action.isEmpty() ? QStringLiteral("; on ") : QStringLiteral(" on ")) + server;
    return text + QLatin1Char(')');
}

// A password in the user part ("user:secret@") or in the query ("?password=") of a URI.
// Checked on the raw text too, because libpq's own messages about a malformed URI may quote it.
bool rawUriMayHoldPassword(const QString& uri) {
    const qsizetype start = uri.indexOf(QStringLiteral("://"));
    const QString rest = start < 0 ? uri : uri.mid(start + 3);
    qsizetype end = rest.size();
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    const QString authority = rest.left(end);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0 && authority.left(at).contains(QLatin1Char(':')))
        return true;
    return rest.mid(end).contains(QStringLiteral("pass"), Qt::CaseInsensitive);
}

struct OptionsFreer {
    void operator()(PQconninfoOption* options) const { libpq().PQconninfoFree(options); }
};

// What a URI itself sets, among what the connection looks at before libpq has it; empty what it
// leaves unset.
struct UriSettings {
    QByteArray serverOptions; // "options": the server settings it asks for
    QByteArray host;
    QByteArray hostaddr;
    QByteArray port;
    QByteArray user;
    QByteArray dbname;
    QByteArray connectTimeout;
};

// Refuses a URI that libpq cannot read or that holds a password; returns what it sets.
UriSettings checkUri(const QString& uri) {
    const QString refused = QStringLiteral(
        "the server URI holds a password; give it in the password file (~/.pgpass or "
        "PGPASSFILE) instead");
    const bool suspect = rawUriMayHoldPassword(uri);
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, OptionsFreer> options(
        libpq().PQconninfoParse(uri.toUtf8().constData(), &error));
    if (!options) {
        const QString libpqMessage = clean(error);
        libpq().PQfreemem(error);
        if (suspect)
            throw ServerError(refused, kUnableToConnect, platform::DatabaseError::Kind::Other);
        throw ServerError(QStringLiteral("malformed server URI: ") + libpqMessage, kUnableToConnect,
                          platform::DatabaseError::Kind::Other);
    }
    UriSettings settings;
    const std::array<std::pair<const char*, QByteArray*>, 7> wanted = {{
        {"options", &settings.serverOptions},
        {"host", &settings.host},
        {"hostaddr", &settings.hostaddr},
        {"port", &settings.port},
        {"user", &settings.user},
        {"dbname", &settings.dbname},
        {"connect_timeout", &settings.connectTimeout},
    }};
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val || !option->val[0])
            continue;
        if (qstrcmp(option->keyword, "password") == 0)
            throw ServerError(refused, kUnableToConnect, platform::DatabaseError::Kind::Other);
        for (const auto& [keyword, value] : wanted)
            if (qstrcmp(option->keyword, keyword) == 0)
                *value = option->val;
    }
    return settings;
}

// What a SQLSTATE means to a caller: its class (the first two characters) or the state itself.
platform::DatabaseError::Kind kindOf(const QString& sqlState) {
    using Kind = platform::DatabaseError::Kind;
    static const QHash<QString, Kind> states = {
        {QStringLiteral("55P03"), Kind::Busy},
        {QStringLiteral("40P01"), Kind::Busy},
        {QStringLiteral("40001"), Kind::Busy},
        {QStringLiteral("57014"), Kind::Busy},
        {QStringLiteral("XX001"), Kind::Corrupt},
        {QStringLiteral("XX002"), Kind::Corrupt},
        {QStringLiteral("42P01"), Kind::NotOurs},
        {QStringLiteral("42703"), Kind::NotOurs},
        {QStringLiteral("42P07"), Kind::NotOurs},
        {QStringLiteral("28P01"), Kind::WrongPassword},
        {QStringLiteral("28000"), Kind::Denied},
        {QStringLiteral("42501"), Kind::Denied},
        {QStringLiteral("57P01"), Kind::Unreachable},
        {QStringLiteral("57P02"), Kind::Unreachable},
        {QStringLiteral("57P03"), Kind::Unreachable},
    };
    static const QHash<QString, Kind> classes = {
        {QStringLiteral("08"), Kind::Unreachable}, // connection exception
        {QStringLiteral("22"), Kind::Constraint},  // data exception: a value too long, say
        {QStringLiteral("23"), Kind::Constraint},  // integrity constraint violation
    };
    return states.value(sqlState, classes.value(sqlState.left(2), Kind::Other));
}

// "user@host:port/database", for messages.
QString serverName(const char* user, const char* host, const char* port, const char* database) {
    const auto value = [](const char* text) { return QString::fromUtf8(text ? text : ""); };
    QString hostName = value(host);
    if (hostName.startsWith(QLatin1Char('/')))
        hostName = QStringLiteral("[") + hostName + QLatin1Char(']');
    return QStringLiteral("%1@%2:%3/%4").arg(value(user), hostName, value(port), value(database));
}

QString serverOf(const pg_conn* connection) {
    return serverName(libpq().PQuser(connection), libpq().PQhost(connection),
                      libpq().PQport(connection), libpq().PQdb(connection));
}

} // namespace

ServerError::ServerError(const QString& message, const QString& sqlState)
    : ServerError(message, sqlState, kindOf(sqlState)) {}

ServerError::ServerError(const QString& message, const QString& sqlState, Kind kind)
    : platform::DatabaseError(message, kind), sqlState_(sqlState) {}

bool isServerUri(const QString& text) {
    return text.startsWith(QStringLiteral("postgresql://")) ||
           text.startsWith(QStringLiteral("postgres://"));
}

void checkServerUri(const QString& uri) {
    (void)checkUri(uri);
}

Result::Result(pg_result* result) : result_(result) {}

Result::~Result() {
    libpq().PQclear(result_);
}

Result::Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

Result& Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        libpq().PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

int Result::rowCount() const {
    return libpq().PQntuples(result_);
}

int Result::columnCount() const {
    return libpq().PQnfields(result_);
}

bool Result::isNull(int row, int column) const {
    return libpq().PQgetisnull(result_, row, column) != 0;
}

QString Result::text(int row, int column) const {
    return QString::fromUtf8(libpq().PQgetvalue(result_, row, column),
                             libpq().PQgetlength(result_, row, column));
}

QString Result::commandTag() const {
    return QString::fromUtf8(libpq().PQcmdStatus(result_));
}

int Result::affectedRows() const {
    const char* count = libpq().PQcmdTuples(result_);
    return count && count[0] ? QByteArray(count).toInt() : 0;
}

void ConnectionCloser::operator()(pg_conn* connection) const {
    libpq().PQfinish(connection);
}

// The connection request's keywords and values, as both the waiting and the non-blocking
// connection give them to libpq.
struct Session::Request {
    Request(const QString& uri, int timeoutSeconds) {
        if (!isServerUri(uri))
            throw ServerError(QStringLiteral("not a server URI (postgresql://...)"),
                              kUnableToConnect, platform::DatabaseError::Kind::Other);
        settings = checkUri(uri);
        const QByteArray& uriOptions = settings.serverOptions;
        seconds = QByteArray::number(timeoutSeconds);
        milliseconds = QByteArray::number(qint64(timeoutSeconds) * 1000);
        uriText = uri.toUtf8();
        // The statement time-out travels with the connection request, so that it costs no round
        // trip; the URI's own server options follow it and so may set it too.
        serverOptions = "-c statement_timeout=" + milliseconds +
                        (uriOptions.isEmpty() ? QByteArray() : " " + uriOptions);
        values = {seconds.constData(), milliseconds.constData(),  "1",   "60", "10", "3", "sondix",
                  uriText.constData(), serverOptions.constData(), "UTF8"};
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Connects to these addresses, each beside its host name, instead of the URI's hosts, which
    // libpq would look up itself.
    void connectTo(const ServerAddresses& addresses) {
        servers = addresses;
        std::size_t at = kFixed;
        const auto add = [&](const char* keyword, const QByteArray& value) {
            keywords[at] = keyword;
            values[at++] = value.constData();
        };
        add("host", servers.hosts);
        add("hostaddr", servers.addresses);
        if (!servers.ports.isEmpty())
            add("port", servers.ports);
        keywords[at] = nullptr;
        values[at] = nullptr;
    }

    UriSettings settings;
    ServerAddresses servers;
    QByteArray seconds;
    QByteArray milliseconds;
    QByteArray uriText;
    QByteArray serverOptions;
    // Our defaults come before the URI, which may set them itself; what must hold whatever the
    // URI says comes after: every text we send is UTF-8, and the addresses looked up for its
    // hosts, when there are.
    static constexpr std::size_t kFixed = 10;
    std::array<const char*, 14> keywords = {"connect_timeout",
                                            "tcp_user_timeout",
                                            "keepalives",
                                            "keepalives_idle",
                                            "keepalives_interval",
                                            "keepalives_count",
                                            "application_name",
                                            "dbname",
                                            "options",
                                            "client_encoding"};
    std::array<const char*, 14> values{};
};

Session::Session(const QString& uri, int timeoutSeconds) {
    const Request request(uri, timeoutSeconds);
    adopt(libpq().PQconnectdbParams(request.keywords.data(), request.values.data(), 1));
}

Session::Session(pg_conn* connection) {
    adopt(connection);
}

void Session::adopt(pg_conn* connection) {
    connection_.reset(connection);
    if (!connection_)
        throw ServerError(QStringLiteral("out of memory"), kUnableToConnect);
    server_ = serverOf(connection_.get());
    // The server's notices ("already exists, skipping") are for people at a prompt.
    libpq().PQsetNoticeProcessor(
        connection_.get(), [](void*, const char*) {}, nullptr);
    if (libpq().PQstatus(connection_.get()) != CONNECTION_OK) {
        // libpq gives no SQLSTATE for a refused connection. A server that wants a password the
        // password file does not hold is told apart; every other refusal (a wrong password, a
        // database that does not exist, no server listening) is one the connection could not
        // get past, in the server's own words.
        const bool password = libpq().PQconnectionNeedsPassword(connection_.get()) != 0;
        throw ServerError(describe(clean(libpq().PQerrorMessage(connection_.get())),
                                   kUnableToConnect, QStringLiteral("connecting"), server_),
                          kUnableToConnect,
                          password ? platform::DatabaseError::Kind::WrongPassword
                                   : platform::DatabaseError::Kind::Unreachable);
    }
}

Session::~Session() = default;

PendingSession::PendingSession(const QString& uri, int timeoutSeconds)
    : request_(std::make_unique<Session::Request>(uri, timeoutSeconds)) {
    const UriSettings& settings = request_->settings;
    // libpq keeps to connect_timeout only when it waits itself; here the deadline is ours, the
    // lookup of the host names included. As there, none (zero or less) waits as long as it takes.
    const int seconds = settings.connectTimeout.isEmpty()
                            ? timeoutSeconds
                            : settings.connectTimeout.trimmed().toInt();
    if (seconds > 0)
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The URI's host names are looked up away from this thread, unless an address is given
    // (which libpq takes without a lookup). Hosts from the environment or a service file are
    // libpq's to look up, as before.
    if (settings.hostaddr.isEmpty() && qEnvironmentVariableIsEmpty("PGHOSTADDR"))
        lookup_ = HostLookup::start(settings.host, settings.port);
    server_ = serverName(settings.user.constData(), settings.host.constData(),
                         settings.port.constData(), settings.dbname.constData());
    if (!lookup_)
        startConnecting();
}

PendingSession::~PendingSession() = default;

void PendingSession::startConnecting() {
    connection_.reset(
        libpq().PQconnectStartParams(request_->keywords.data(), request_->values.data(), 1));
    request_.reset();
    if (!connection_)
        throw ServerError(QStringLiteral("out of memory"), kUnableToConnect);
    finished_ = libpq().PQstatus(connection_.get()) == CONNECTION_BAD;
}

bool PendingSession::lookedUp(int waitMilliseconds) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> until = deadline_;
    if (waitMilliseconds >= 0) {
        const Clock::time_point wanted = Clock::now() + std::chrono::milliseconds(waitMilliseconds);
        until = deadline_ ? std::min(wanted, *deadline_) : wanted;
    }
    if (!lookup_->wait(until)) {
        if (deadline_ && Clock::now() >= *deadline_)
            finished_ = timedOut_ = true;
        return false;
    }
    const std::unique_ptr<HostLookup> lookup = std::move(lookup_);
    const ServerAddresses addresses = lookup->addresses();
    if (addresses.hosts.isEmpty()) {
        lookupFailure_ = lookup->failures();
        finished_ = true;
        return false;
    }
    request_->connectTo(addresses);
    startConnecting();
    return true;
}

bool PendingSession::step(int waitMilliseconds) {
    using Clock = std::chrono::steady_clock;
    if (lookup_ && !finished_ && !lookedUp(waitMilliseconds))
        return finished_;
    while (!finished_) {
        int wait = waitMilliseconds;
        if (deadline_) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
            wait = int(std::max<long long>(0, wait < 0 ? left : std::min<long long>(wait, left)));
        }
        pollfd socket{libpq().PQsocket(connection_.get()), short(writing_ ? POLLOUT : POLLIN), 0};
        const int ready = socket.fd < 0 ? 1 : ::poll(&socket, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            if (deadline_ && Clock::now() >= *deadline_)
                finished_ = timedOut_ = true;
            return finished_;
        }
        // Ready, or the socket failed: libpq finds out which.
        switch (libpq().PQconnectPoll(connection_.get())) {
        case PGRES_POLLING_READING:
            writing_ = false;
            break;
        case PGRES_POLLING_WRITING:
            writing_ = true;
            break;
        default: // made, or failed
            finished_ = true;
            break;
        }
    }
    return true;
}

bool PendingSession::advance() {
    return step(0);
}

std::unique_ptr<Session> PendingSession::take() {
    while (!step(-1)) {
    }
    if (timedOut_ || !lookupFailure_.isEmpty()) {
        const QString server = connection_ ? serverOf(connection_.get()) : server_;
        connection_.reset();
        const QString reason = timedOut_ ? QStringLiteral("timeout expired") : lookupFailure_;
        throw ServerError(describe(reason, kUnableToConnect, QStringLiteral("connecting"), server),
                          kUnableToConnect, platform::DatabaseError::Kind::Unreachable);
    }
    return std::unique_ptr<Session>(new Session(connection_.release()));
}

void Session::sendCommands(const QString& sql, const QString& action) {
    received_.clear();
    commandsAction_ = action;
    if (!libpq().PQsendQuery(connection_.get(), sql.toUtf8().constData()))
        fail(nullptr, action);
    receivedAll_ = false;
}

bool Session::commandsDone() {
    while (!receivedAll_) {
        if (libpq().PQisBusy(connection_.get())) {
            pollfd input{libpq().PQsocket(connection_.get()), POLLIN, 0};
            if (::poll(&input, 1, 0) == 0)
                return false;
            // A failed read leaves its error in the results that follow.
            (void)libpq().PQconsumeInput(connection_.get());
            if (libpq().PQisBusy(connection_.get()))
                continue;
        }
        if (pg_result* raw = libpq().PQgetResult(connection_.get()))
            received_.emplace_back(raw);
        else
            receivedAll_ = true;
    }
    return true;
}

std::vector<Result> Session::commandResults() {
    while (!receivedAll_) {
        if (pg_result* raw = libpq().PQgetResult(connection_.get()))
            received_.emplace_back(raw);
        else
            receivedAll_ = true;
    }
    std::vector<Result> results = std::move(received_);
    received_.clear();
    for (const Result& result : results) {
        const ExecStatusType status = libpq().PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(result.get(), commandsAction_);
    }
    return results;
}

bool Session::stillConnected() {
    // A server that ends a session sends its reason, then closes: one read may take the reason
    // and only the next one find the close, so input is read for as long as any is waiting.
    for (int reads = 0; reads < 16; ++reads) {
        if (libpq().PQstatus(connection_.get()) != CONNECTION_OK)
            return false;
        pollfd input{libpq().PQsocket(connection_.get()), POLLIN, 0};
        const int ready = ::poll(&input, 1, 0);
        if (ready == 0)
            return true;
        if ((ready < 0 && errno != EINTR) ||
            (ready > 0 && libpq().PQconsumeInput(connection_.get()) == 0))
            return false;
    }
    return libpq().PQstatus(connection_.get()) == CONNECTION_OK;
}

// The values of one command in libpq's form: texts and binary bytea, each with its length.
struct Session::Parameters {
    std::vector<QByteArray> storage;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
};

Session::Parameters Session::bind(const QList<QVariant>& values, const QString& action) const {
    Parameters p;
    p.storage.reserve(std::size_t(values.size()));
    for (const QVariant& v : values) {
        if (v.isNull()) {
            p.storage.emplace_back();
            p.pointers.push_back(nullptr);
            p.lengths.push_back(0);
            p.formats.push_back(0);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            p.storage.push_back(QByteArray::number(v.toLongLong()));
            p.formats.push_back(0);
            break;
        case QMetaType::QString:
            p.storage.push_back(v.toString().toUtf8());
            p.formats.push_back(0);
            break;
        case QMetaType::QByteArray:
            p.storage.push_back(v.toByteArray());
            p.formats.push_back(1);
            break;
        default:
            throw ServerError(describe(QStringLiteral("cannot bind a value of type %1")
                                           .arg(QString::fromLatin1(v.typeName())),
                                       QStringLiteral("22000"), action, server_),
                              QStringLiteral("22000"));
        }
        p.pointers.push_back(p.storage.back().constData());
        p.lengths.push_back(int(p.storage.back().size()));
    }
    return p;
}

Result Session::checked(pg_result* raw, const QString& action) const {
    Result result(raw);
    const ExecStatusType status = raw ? libpq().PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(raw, action);
    return result;
}

Result Session::execute(const QString& sql, const QList<QVariant>& values, const QString& action) {
    const Parameters p = bind(values, action);
    const QByteArray command = sql.toUtf8();
    return checked(libpq().PQexecParams(connection_.get(), command.constData(), int(values.size()),
                                        nullptr, p.pointers.data(), p.lengths.data(),
                                        p.formats.data(), 0),
                   action);
}

void Session::prepare(const QByteArray& name, const QString& sql, const QString& action) {
    const QByteArray command = sql.toUtf8();
    checked(libpq().PQprepare(connection_.get(), name.constData(), command.constData(), 0, nullptr),
            action);
}

Result Session::executePrepared(const QByteArray& name, const QList<QVariant>& values,
                                const QString& action) {
    const Parameters p = bind(values, action);
    return checked(libpq().PQexecPrepared(connection_.get(), name.constData(), int(values.size()),
                                          p.pointers.data(), p.lengths.data(), p.formats.data(), 0),
                   action);
}

void Session::forEachRow(const QString& sql, const std::function<void(const Result& row)>& each,
                         const QString& action) {
    const QByteArray command = sql.toUtf8();
    if (!libpq().PQsendQuery(connection_.get(), command.constData()))
        fail(nullptr, action);
    if (!libpq().PQsetSingleRowMode(connection_.get())) {
        // The query is on its way all the same: its results are taken, so that the connection
        // is ready for the next command, before the failure is reported.
        while (pg_result* raw = libpq().PQgetResult(connection_.get()))
            libpq().PQclear(raw);
        fail(nullptr, action);
    }
    // Every result is taken, even after a failure, so that the connection is ready again.
    std::exception_ptr failure;
    while (pg_result* raw = libpq().PQgetResult(connection_.get())) {
        const Result result(raw);
        if (failure)
            continue;
        try {
            switch (libpq().PQresultStatus(raw)) {
            case PGRES_SINGLE_TUPLE:
                each(result);
                break;
            case PGRES_TUPLES_OK: // the end of the rows
                break;
            default:
                fail(raw, action);
            }
        } catch (...) {
            failure = std::current_exception();
            if (libpq().PQresultStatus(raw) == PGRES_SINGLE_TUPLE)
                cancel();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void Session::cancel() {
    struct CancelFreer {
        void operator()(PGcancel* cancel) const { libpq().PQfreeCancel(cancel); }
    };
    const std::unique_ptr<PGcancel, CancelFreer> request(libpq().PQgetCancel(connection_.get()));
    char error[256];
    // A cancel that does not reach the server only means the remaining rows are read and
    // dropped.
    if (request)
        (void)libpq().PQcancel(request.get(), error, int(sizeof error));
}

void Session::fail(const pg_result* raw, const QString& action) const {
    const char* state = raw ? libpq().PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = raw ? libpq().PQresultErrorField(raw, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString sqlState = QString::fromLatin1(state ? state : "");
    if (sqlState.isEmpty())
        sqlState = libpq().PQstatus(connection_.get()) == CONNECTION_BAD ? kConnectionFailure
                                                                         : QStringLiteral("XX000");
    const QString message =
        primary ? clean(primary) : clean(libpq().PQerrorMessage(connection_.get()));
    throw ServerError(describe(message, sqlState, action, server_), sqlState);
}

Transaction::Transaction(Session& session) : session_(session) {
    session_.execute(QStringLiteral("BEGIN"), {}, QStringLiteral("starting a transaction"));
}

Transaction::~Transaction() {
    if (!open_)
        return;
    try {
        rollback();
    } catch (const platform::Error&) {
        // The server ends a transaction whose connection is lost on its own.
    }
}

void Transaction::commit() {
    open_ = false;
    const QString action = QStringLiteral("committing");
    // A transaction the server had already aborted answers COMMIT with ROLLBACK.
    if (session_.execute(QStringLiteral("COMMIT"), {}, action).commandTag() !=
        QStringLiteral("COMMIT"))
        throw ServerError(describe(QStringLiteral("the transaction was rolled back"),
                                   QStringLiteral("40000"), action, session_.server()),
                          QStringLiteral("40000"));
}

void Transaction::rollback() {
    open_ = false;
    session_.execute(QStringLiteral("ROLLBACK"), {}, QStringLiteral("rolling back"));
}

} // namespace sondix::central
