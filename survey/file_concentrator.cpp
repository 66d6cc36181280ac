// The concentrator as a DBEncuesta.mdb in a shared folder, on our database layer.
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/platform/statements.h"
#include "sondix/platform/transaction.h"
#include "sondix/schema.h"
#include "sondix/survey/concentrator.h"

#include <QHash>
#include <type_traits>

namespace sondix::survey {

namespace {

// Whether a stored row (all its columns, by position) holds exactly this response, compared
// as the insert would store it: text with text, integers with integers.
bool rowHolds(const platform::Rows& row, const Response& response) {
    if (!row.equals(0, response.id))
        return false;
    for (int i = 0; i < Response::kAnswerCount; ++i)
        if (!row.equals(schema::kFirstAnswerColumn + i,
                        response.answers[static_cast<std::size_t>(i)]))
            return false;
    for (int i = 0; i < schema::kCommentColumnCount; ++i)
        if (!row.equals(schema::kFirstCommentColumn + i,
                        response.comments[static_cast<std::size_t>(i)]))
            return false;
    return true;
}

class FileConcentrator final : public Concentrator {
public:
    FileConcentrator(const QString& folder, int commandTimeoutSeconds)
        : connection_(concentratorConnectionString(folder)) {
        connection_.setCommandTimeout(commandTimeoutSeconds);
        connection_.open();
    }

    QString name() const override { return connection_.fileName(); }

    Outcome insertMissing(const QList<Response>& responses, bool dryRun) override {
        // The write lock is taken before the first look, so that no other writer can add a
        // response between the check and the insert: two concentrators never insert one twice.
        // The file is checked to be the one at the folder's path before the lock is taken
        // (taking it plays back a journal it finds at the path, which may be another file's;
        // a wait for the lock ends as soon as the file is replaced), once it is held, before
        // anything is written, and again after the commit: a concentrator replaced (and maybe
        // put back) meanwhile took the rows into a file the path no longer names, and that is
        // a failed forwarding, never a success. The note is not moved on and the rows go again.
        return onSameFile(QStringLiteral("inserting"), [&] {
            platform::Transaction transaction(connection_,
                                              dryRun ? platform::Transaction::Kind::Deferred
                                                     : platform::Transaction::Kind::Immediate);
            connection_.checkSameFile(QStringLiteral("taking the write lock"));
            if (!dryRun)
                connection_.execute(schema::responsesIdIndexStatement());
            const Outcome outcome = checkAndInsert(responses, dryRun);
            if (!dryRun) {
                transaction.commit();
                connection_.checkSameFile(QStringLiteral("after the commit"));
            }
            return outcome; // a dry run's transaction only read, and ends with the guard
        });
    }

    bool holdsAll(const QList<Response>& responses) override {
        if (responses.isEmpty())
            return true;
        // One read transaction: every row is looked up in the same state of the file, which is
        // still the one at the folder's path before and after.
        return onSameFile(QStringLiteral("looking rows up"), [&] {
            platform::Transaction transaction(connection_);
            platform::Rows lookup(
                connection_,
                QStringLiteral("SELECT * FROM \"%1\" WHERE \"Id\" = ?").arg(schema::kResponses),
                {QString()});
            for (const Response& response : responses) {
                lookup.rebind({response.id});
                bool held = false;
                while (!held && lookup.next())
                    held = rowHolds(lookup, response);
                if (!held)
                    return false;
            }
            connection_.checkSameFile(QStringLiteral("after looking rows up"));
            return true;
        });
    }

private:
    // Runs `work` on the file at the folder's path: checked before anything is locked or read
    // (taking a lock plays back a journal found at the path, which may be another file's), and
    // again when the work fails, so that a failure caused by a replaced file says so.
    template <class Work>
    std::invoke_result_t<const Work&> onSameFile(const QString& action, const Work& work) {
        connection_.checkSameFile(QStringLiteral("before ") + action);
        try {
            return work();
        } catch (const platform::DatabaseError&) {
            connection_.checkSameFile(action);
            throw;
        }
    }

    Outcome checkAndInsert(const QList<Response>& responses, bool dryRun) {
        const QString table = QLatin1Char('"') + schema::kResponses + QLatin1Char('"');
        // The columns by position, as the insert fills them; the first is looked up.
        platform::Rows sameId(connection_, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table));
        if (sameId.columnCount() != schema::kResponseColumnCount)
            throw platform::DatabaseError(QStringLiteral("%1 has %2 columns, not %3 (on %4)")
                                              .arg(schema::kResponses)
                                              .arg(sameId.columnCount())
                                              .arg(schema::kResponseColumnCount)
                                              .arg(name()),
                                          platform::DatabaseError::Kind::NotOurs, -1, name());
        const QString firstColumn =
            sameId.columnName(0).replace(QLatin1Char('"'), QStringLiteral("\"\""));
        platform::Rows lookup(
            connection_,
            QStringLiteral("SELECT * FROM %1 WHERE \"%2\" = ?").arg(table, firstColumn),
            {QString()});
        platform::Command insert(connection_, insertCommand());

        // A dry run inserts nothing, so the responses it would add are remembered here.
        QHash<QString, QList<Response>> wouldAdd;
        Outcome outcome;
        for (const Response& response : responses) {
            lookup.rebind({response.id});
            bool held = false;
            bool idHeld = false;
            while (!held && lookup.next()) {
                idHeld = true;
                held = rowHolds(lookup, response);
            }
            if (dryRun) {
                QList<Response>& pending = wouldAdd[response.id];
                held = held || pending.contains(response);
                idHeld = idHeld || !pending.isEmpty();
                if (!held)
                    pending.append(response);
            }
            if (held) {
                ++outcome.alreadyThere;
                continue;
            }
            if (!dryRun)
                insert.execute(response.values());
            ++outcome.added;
            if (idHeld)
                ++outcome.idClashes;
        }
        return outcome;
    }

    platform::Connection connection_;
};

} // namespace

std::unique_ptr<Concentrator> openFileConcentrator(const QString& concentratorFolder,
                                                   int commandTimeoutSeconds) {
    return std::make_unique<FileConcentrator>(concentratorFolder, commandTimeoutSeconds);
}

} // namespace sondix::survey
