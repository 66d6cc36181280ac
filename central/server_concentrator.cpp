#include "sondix/central/server_concentrator.h"

#include "sondix/central/server.h"
#include "sondix/central/server_schema.h"
#include "sondix/schema.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <exception>
#include <optional>

namespace sondix::central {

namespace {

using survey::Concentrator;
using survey::Response;

// 117 values a row; the protocol takes at most 65,535 in one command.
constexpr int kRowsPerInsert = 500;
constexpr int kValuesPerRow = schema::kResponseColumnCount + 1;
// A deadlock between two writers of the same responses in other orders costs the victim its
// transaction; it is tried again, a few times.
constexpr int kAttempts = 3;
const QString kDeadlock = QStringLiteral("40P01");
const QByteArray kOneRowInsert = QByteArrayLiteral("sondix_una_fila");

QString insertStatement(int rows, bool returning) {
    QStringList tuples;
    for (int row = 0; row < rows; ++row) {
        QStringList marks;
        for (int i = 1; i <= kValuesPerRow; ++i)
            marks.append(QLatin1Char('$') + QString::number(row * kValuesPerRow + i));
        tuples.append(QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    // No conflict target: the digest's key is the only one an insert can meet (the arrival is
    // generated), and a target would need the right to read the digests.
    return QStringLiteral("INSERT INTO %1 (%2, \"%3\") VALUES %4 ON CONFLICT DO NOTHING%5")
        .arg(schema::kResponses, responseColumnList(), kDigestColumn, tuples.join(QLatin1Char(',')),
             returning ? QStringLiteral(" RETURNING encode(\"%1\", 'hex')").arg(kDigestColumn)
                       : QString());
}

class ServerConcentrator final : public Concentrator {
public:
    ServerConcentrator(const QString& uri, int timeoutSeconds)
        : uri_(uri), timeoutSeconds_(timeoutSeconds) {
        connect();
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

    // Asked through the one function a station may call on the table: whether a digest is there.
    bool holds(const Response& response) override {
        if (!session_->stillConnected())
            connect();
        return session_
                   ->execute(QStringLiteral("SELECT %1($1)").arg(kDigestHeldFunction),
                             {response.digest()}, QStringLiteral("looking a response up"))
                   .text(0, 0) == QStringLiteral("t");
    }

private:
    Outcome insertOnce(const QList<Response>& responses, bool dryRun) {
        // A station's save (one statement's worth, nothing to read back) is one statement, which
        // is a transaction of its own: one round trip after the connection.
        if (!mayRead() && !dryRun && responses.size() <= kRowsPerInsert)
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

    // Connects, asks for the login's rights and, for a login that only inserts (a station, whose
    // save sends one row), has the server read and plan the one-row insert: a concentrator
    // opened ahead of the save has then done everything but the insert itself.
    void connect() {
        session_ = std::make_unique<Session>(uri_, timeoutSeconds_);
        mayRead_.reset();
        if (!mayRead())
            session_->prepare(kOneRowInsert, insertStatement(1, false),
                              QStringLiteral("preparing the insert"));
    }

    // Whether this login may read the table (asked once): then the Id clashes are counted.
    bool mayRead() {
        if (!mayRead_)
            mayRead_ = session_
                           ->execute(QStringLiteral("SELECT has_table_privilege($1, 'SELECT')"),
                                     {schema::kResponses}, QStringLiteral("checking the rights"))
                           .text(0, 0) == QStringLiteral("t");
        return *mayRead_;
    }

    Outcome insertAll(const QList<Response>& responses) {
        Outcome outcome;
        QSet<QString> heldIds;
        for (qsizetype start = 0; start < responses.size(); start += kRowsPerInsert) {
            const QList<Response> chunk = responses.mid(start, kRowsPerInsert);
            QList<QByteArray> digests;
            QList<QVariant> values;
            values.reserve(chunk.size() * kValuesPerRow);
            for (const Response& response : chunk) {
                digests.append(response.digest());
                values.append(response.values());
                values.append(digests.last());
            }
            if (mayRead())
                heldIds.unite(idsHeld(chunk));
            const QString action = QStringLiteral("inserting %1 responses").arg(chunk.size());
            const Result inserted =
                chunk.size() == 1 && !mayRead()
                    ? session_->executePrepared(kOneRowInsert, values, action)
                    : session_->execute(insertStatement(int(chunk.size()), mayRead()), values,
                                        action);
            if (!mayRead()) {
                outcome.added += inserted.affectedRows();
                outcome.alreadyThere += int(chunk.size()) - inserted.affectedRows();
                continue;
            }
            // Which ones went in, so that the clashes are counted as the file concentrator
            // counts them: an added response whose Id was held before it.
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
            ids.append(response.id);
        const Result held = session_->execute(
            QStringLiteral("SELECT DISTINCT \"Id\" FROM %1 WHERE \"Id\" = ANY($1::text[])")
                .arg(schema::kResponses),
            {textArray(ids)}, QStringLiteral("looking up Ids"));
        QSet<QString> found;
        for (int row = 0; row < held.rowCount(); ++row)
            found.insert(held.text(row, 0));
        return found;
    }

    // A text[] literal: every element quoted, quotes and backslashes escaped.
    static QString textArray(const QStringList& texts) {
        QStringList elements;
        for (QString text : texts) {
            text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            elements.append(QLatin1Char('"') + text + QLatin1Char('"'));
        }
        return QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}');
    }

    QString uri_;
    int timeoutSeconds_;
    std::unique_ptr<Session> session_;
    std::optional<bool> mayRead_;
};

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
                response.answers[std::size_t(i)] = integerOf(row, 1 + i);
            for (int i = 0; i < 2; ++i)
                response.comments[std::size_t(i)] =
                    survey::forwardedComment(row.text(0, 1 + Response::kAnswerCount + i));
            each(response);
        },
        QStringLiteral("reading the responses"));
}

} // namespace sondix::central
