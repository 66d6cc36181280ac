#include "sondix/central/server_concentrator.h"

#include "sondix/central/server.h"
#include "sondix/central/server_schema.h"
#include "sondix/schema.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <exception>
#include <utility>
#include <vector>

namespace sondix::central {

namespace {

using survey::Concentrator;
using survey::Response;

// Rows a statement; the whole chunk travels as three array values.
constexpr int kRowsPerInsert = 500;
// A deadlock between two writers of the same responses in other orders costs the victim its
// transaction; it is tried again, a few times.
constexpr int kAttempts = 3;
const QString kDeadlock = QStringLiteral("40P01");
const QString kUndefinedFunction = QStringLiteral("42883");
const QByteArray kReceive = QByteArrayLiteral("sondix_recibir");

// The responses go to the receiving function, which owns the insert: a station cannot write the
// table, nor read what is in it, and only a clash on the digest counts as already there.
QString receiveStatement() {
    return QStringLiteral("SELECT encode(h, 'hex') FROM %1($1::text[], $2::integer[], "
                          "$3::bytea[]) AS h")
        .arg(kReceiveFunction);
}

// What a concentrator asks the server once connected, in one round trip: whether its login may
// read the table (then the Id clashes are counted), and the call of the receiving function read
// and planned, so that a concentrator opened ahead of the save has done everything but the
// insert itself.
QString setupCommands() {
    return QStringLiteral("SELECT has_table_privilege('%1', 'SELECT'); PREPARE %2 (text[], "
                          "integer[], bytea[]) AS %3")
        .arg(schema::kResponses, QString::fromLatin1(kReceive), receiveStatement());
}
const QString kSetupAction = QStringLiteral("checking the rights and preparing the insert");

// An array element in double quotes, quotes and backslashes escaped.
QString arrayElement(QString text) {
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString arrayOf(const QStringList& elements) {
    return QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The receiving function's three arguments for a chunk of responses, as array literals: each
// response's text columns and integer columns in their order, and its digest.
QList<QVariant> receiveArguments(const QList<Response>& chunk, const QList<QByteArray>& digests) {
    QStringList texts;
    QStringList integers;
    QStringList hexDigests;
    const QList<schema::Column>& columns = schema::responses().columns;
    for (qsizetype row = 0; row < chunk.size(); ++row) {
        const QList<QVariant> values = chunk.at(row).values();
        QStringList rowTexts;
        QStringList rowIntegers;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (columns.at(i).type == schema::ColumnType::Integer)
                rowIntegers.append(QString::number(values.at(i).toInt()));
            else
                rowTexts.append(arrayElement(values.at(i).toString()));
        }
        texts.append(arrayOf(rowTexts));
        integers.append(arrayOf(rowIntegers));
        hexDigests.append(
            arrayElement(QStringLiteral("\\x") + QString::fromLatin1(digests.at(row).toHex())));
    }
    return {arrayOf(texts), arrayOf(integers), arrayOf(hexDigests)};
}

class ServerConcentrator final : public Concentrator {
public:
    ServerConcentrator(const QString& uri, int timeoutSeconds)
        : uri_(uri), timeoutSeconds_(timeoutSeconds) {
        connect();
    }

    // On a session that has been sent setupCommands() (whose results may still be on their way).
    ServerConcentrator(const QString& uri, int timeoutSeconds, std::unique_ptr<Session> session)
        : uri_(uri), timeoutSeconds_(timeoutSeconds), session_(std::move(session)) {
        finishSetup();
    }

    QString name() const override { return session_->server(); }

    Outcome insertMissing(const QList<Response>& responses, bool dryRun) override {
        // A connection opened a while ago may have been ended by the server or the network
        // meanwhile; then the work goes on a new one.
        if (!session_->stillConnected())
            connect();
        QElapsedTimer clock;
        clock.start();
        try {
            return insertOnce(responses, dryRun);
        } catch (const ServerError&) {
            // The server ended the session between that check and the statement (a restart, an
            // administrator): the work goes once more on a new connection, and the digests keep
            // whatever had arrived from arriving twice. A connection lost only by the time-out
            // (a silent network) is not tried again: it has had its time.
            if (session_->stillConnected() || clock.elapsed() >= qint64(timeoutSeconds_) * 1000)
                throw;
            const std::exception_ptr lost = std::current_exception();
            try {
                connect();
            } catch (const ServerError&) {
                std::rethrow_exception(lost); // the server is gone: the loss says what happened
            }
            return insertOnce(responses, dryRun);
        }
    }

    // Asked through the one function a station may call to read the table: how many of the
    // digests it brings are there. A server whose schema predates that function vouches for
    // nothing, and the station offers every row.
    bool holdsAll(const QList<Response>& responses) override {
        if (!session_->stillConnected())
            connect();
        QSet<QByteArray> digests;
        for (const Response& response : responses)
            digests.insert(response.digest());
        if (digests.isEmpty())
            return true;
        QStringList elements;
        for (const QByteArray& digest : digests)
            elements.append(
                arrayElement(QStringLiteral("\\x") + QString::fromLatin1(digest.toHex())));
        try {
            return session_
                       ->execute(QStringLiteral("SELECT %1($1::bytea[])").arg(kDigestsHeldFunction),
                                 {arrayOf(elements)}, QStringLiteral("counting the rows held"))
                       .text(0, 0) == QString::number(digests.size());
        } catch (const ServerError& e) {
            if (e.sqlState() != kUndefinedFunction)
                throw;
            return false;
        }
    }

private:
    Outcome insertOnce(const QList<Response>& responses, bool dryRun) {
        // A station's save (one statement's worth, nothing to read back) is one statement, which
        // is a transaction of its own: one round trip after the connection.
        if (!mayRead_ && !dryRun && responses.size() <= kRowsPerInsert)
            return insertAll(responses);
        for (int attempt = 1;; ++attempt) {
            try {
                Transaction transaction(*session_);
                const Outcome outcome = insertAll(responses);
                if (dryRun)
                    transaction.rollback();
                else
                    transaction.commit();
                return outcome;
            } catch (const ServerError& e) {
                if (e.sqlState() != kDeadlock || attempt == kAttempts)
                    throw;
            }
        }
    }

    void connect() {
        session_ = std::make_unique<Session>(uri_, timeoutSeconds_);
        session_->sendCommands(setupCommands(), kSetupAction);
        finishSetup();
    }

    void finishSetup() {
        const std::vector<Result> results = session_->commandResults();
        mayRead_ = !results.empty() && results.front().text(0, 0) == QStringLiteral("t");
    }

    Outcome insertAll(const QList<Response>& responses) {
        Outcome outcome;
        QSet<QString> heldIds;
        for (qsizetype start = 0; start < responses.size(); start += kRowsPerInsert) {
            const QList<Response> chunk = responses.mid(start, kRowsPerInsert);
            QList<QByteArray> digests;
            for (const Response& response : chunk)
                digests.append(response.digest());
            if (mayRead_)
                heldIds.unite(idsHeld(chunk));
            const Result inserted = session_->executePrepared(
                kReceive, receiveArguments(chunk, digests),
                QStringLiteral("inserting %1 responses").arg(chunk.size()));
            // Which ones went in: the others were there already. An added response whose Id
            // was held before it is a clash, counted as the file concentrator counts it (for a
            // login that may read).
            QHash<QByteArray, int> added;
            for (int row = 0; row < inserted.rowCount(); ++row)
                ++added[QByteArray::fromHex(inserted.text(row, 0).toLatin1())];
            for (qsizetype i = 0; i < chunk.size(); ++i) {
                int& left = added[digests.at(i)];
                if (left == 0) {
                    ++outcome.alreadyThere;
                    continue;
                }
                --left;
                ++outcome.added;
                if (heldIds.contains(chunk.at(i).id))
                    ++outcome.idClashes;
                heldIds.insert(chunk.at(i).id);
            }
        }
        return outcome;
    }

    // The Ids of a chunk that the server holds already (a reading login only).
    QSet<QString> idsHeld(const QList<Response>& chunk) {
        QStringList ids;
        for (const Response& response : chunk)
            ids.append(arrayElement(response.id));
        const Result held = session_->execute(
            QStringLiteral("SELECT DISTINCT \"Id\" FROM %1 WHERE \"Id\" = ANY($1::text[])")
                .arg(schema::kResponses),
            {arrayOf(ids)}, QStringLiteral("looking up Ids"));
        QSet<QString> found;
        for (int row = 0; row < held.rowCount(); ++row)
            found.insert(held.text(row, 0));
        return found;
    }

    QString uri_;
    int timeoutSeconds_;
    std::unique_ptr<Session> session_;
    bool mayRead_ = false;
};

} // namespace

ServerConcentratorStart::ServerConcentratorStart(const QString& uri, int timeoutSeconds)
    : uri_(uri), timeoutSeconds_(timeoutSeconds),
      pending_(std::make_unique<PendingSession>(uri, timeoutSeconds)) {}

ServerConcentratorStart::~ServerConcentratorStart() = default;

bool ServerConcentratorStart::advance() {
    if (failure_)
        return true;
    try {
        if (pending_) {
            if (!pending_->advance())
                return false;
            session_ = std::exchange(pending_, nullptr)->take();
            session_->sendCommands(setupCommands(), kSetupAction);
        }
        return session_->commandsDone();
    } catch (...) {
        failure_ = std::current_exception();
        pending_.reset();
        session_.reset();
        return true;
    }
}

std::unique_ptr<survey::Concentrator> ServerConcentratorStart::take() {
    if (failure_)
        std::rethrow_exception(failure_);
    if (pending_) {
        session_ = std::exchange(pending_, nullptr)->take();
        session_->sendCommands(setupCommands(), kSetupAction);
    }
    return std::make_unique<ServerConcentrator>(uri_, timeoutSeconds_, std::move(session_));
}

namespace {

int integerOf(const Result& row, int column) {
    return row.isNull(0, column) ? 0 : row.text(0, column).toInt();
}

} // namespace

std::unique_ptr<survey::Concentrator> openServerConcentrator(const QString& uri,
                                                             int timeoutSeconds) {
    return std::make_unique<ServerConcentrator>(uri, timeoutSeconds);
}

void readServerResponses(Session& session,
                         const std::function<void(const survey::Response&)>& each) {
    session.forEachRow(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY \"%3\"")
            .arg(responseColumnList(), schema::kResponses, kArrivalColumn),
        [&](const Result& row) {
            // NULL reads as "" and 0, as the station reads its own rows.
            Response response;
            response.id = row.text(0, 0);
            for (int i = 0; i < Response::kAnswerCount; ++i)
                response.answers[std::size_t(i)] = integerOf(row, schema::kFirstAnswerColumn + i);
            for (int i = 0; i < schema::kCommentColumnCount; ++i)
                response.comments[std::size_t(i)] =
                    survey::forwardedComment(row.text(0, schema::kFirstCommentColumn + i));
            each(response);
        },
        QStringLiteral("reading the responses"));
}

} // namespace sondix::central
