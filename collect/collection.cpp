/*
 * Reads station databases one by one, offers their responses to a concentrator and words the
 * report. Collection::collect turns a file into a SourceResult, with platform errors caught and
 * kept as its state and reason; Totals::add sums such results, and the describe functions write
 * them out. In a dry run the concentrator only counts, and the Collection remembers the rows
 * offered so far, so use one Collection for the whole run.
 */
#include "sondix/collect/collection.h"
#include "sondix/connection_strings.h"
#include "sondix/platform/database.h"
#include "sondix/platform/error.h"
#include "sondix/platform/statements.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace sondix::collect {

namespace {

// The kind of a source's failure, as the facilitator can act on it.
QString kindOf(const platform::DatabaseError& e) {
    switch (e.kind()) {
    case platform::DatabaseError::Kind::WrongPassword:
        return QStringLiteral("other password");
    case platform::DatabaseError::Kind::NotOurs:
        return QStringLiteral("not a database of this system");
    case platform::DatabaseError::Kind::Corrupt:
        return QStringLiteral("corrupt");
    case platform::DatabaseError::Kind::Busy:
        return QStringLiteral("locked");
    default:
        return QStringLiteral("cannot be read");
    }
}

// Two missing files both have an empty canonical path. Without the test for empty, a source that
// does not exist would equal a concentrator whose name is no existing path, and be reported as the
// concentrator itself.
bool isConcentrator(const QString& file, const survey::Concentrator& concentrator) {
    const QString source = QFileInfo(file).canonicalFilePath();
    return !source.isEmpty() && source == QFileInfo(concentrator.name()).canonicalFilePath();
}

// Reads every response of the source, once its pages have been checked: a damaged page that
// happens to decode must not pass for answers.
QList<survey::Response> readSource(const QString& file, int commandTimeoutSeconds,
                                   QString& damage) {
    platform::Connection source(fileConnectionString(file));
    source.setCommandTimeout(commandTimeoutSeconds);
    source.open();
    {
        // At most a few of the problems found, on one line.
        platform::Rows check(source, QStringLiteral("PRAGMA quick_check(3)"));
        QStringList problems;
        while (check.next())
            problems.append(check.asText(0).simplified());
        // SQLite answers with the single row "ok" when it finds no problem, and here with at most
        // three rows otherwise, so the whole list is compared and not just its first row.
        if (problems != QStringList{QStringLiteral("ok")}) {
            damage = problems.join(QStringLiteral("; "));
            return {};
        }
    }
    return survey::readResponses(source);
}

} // namespace

Collection::Collection(survey::Concentrator& concentrator, bool dryRun, int commandTimeoutSeconds)
    : concentrator_(concentrator), dryRun_(dryRun), commandTimeoutSeconds_(commandTimeoutSeconds) {}

SourceResult Collection::collect(const QString& file) {
    SourceResult result;
    result.file = file;
    if (isConcentrator(file, concentrator_)) {
        result.state = SourceResult::State::IsConcentrator;
        return result;
    }
    QList<survey::Response> responses;
    try {
        QString damage;
        responses = readSource(file, commandTimeoutSeconds_, damage);
        if (!damage.isEmpty()) {
            result.state = SourceResult::State::Skipped;
            result.reason = QStringLiteral("corrupt: %1").arg(damage);
            return result;
        }
    } catch (const platform::DatabaseError& e) {
        result.state = SourceResult::State::Skipped;
        result.reason = kindOf(e) + QStringLiteral(": ") + e.message();
        return result;
    } catch (const platform::Error& e) {
        result.state = SourceResult::State::Skipped;
        result.reason = QStringLiteral("cannot be read: ") + e.message();
        return result;
    }
    // Set before the offer, so a source the concentrator refuses still reports its rows as read.
    // Its outcome is then never assigned: 10 rows refused show as 10 read and none added.
    result.read = static_cast<int>(responses.size());
    try {
        result.outcome =
            dryRun_ ? countAfterEarlier(responses) : concentrator_.insertMissing(responses);
    } catch (const platform::DatabaseError& e) {
        result.state = SourceResult::State::Skipped;
        result.reason = QStringLiteral("the concentrator refused it") +
                        (e.isBusy() ? QStringLiteral(" (locked)") : QString()) +
                        QStringLiteral(": ") + e.message();
    } catch (const platform::Error& e) {
        result.state = SourceResult::State::Skipped;
        result.reason = QStringLiteral("the concentrator refused it: ") + e.message();
    }
    return result;
}

survey::Concentrator::Outcome
Collection::countAfterEarlier(const QList<survey::Response>& responses) {
    // Only rows of the same Id bear on how a row is counted: those of earlier sources go first,
    // and what they count themselves is taken off.
    QList<survey::Response> earlier;
    QSet<QString> ids;
    for (const survey::Response& response : responses) {
        // A source may hold several rows of one Id; the set makes the earlier rows of that Id go
        // in once, not once per row.
        if (!ids.contains(response.id)) {
            ids.insert(response.id);
            earlier += offered_.value(response.id);
        }
    }
    // If an earlier row and its copy in this source count together as 1 added and 1 already there,
    // and the earlier row alone as 1 added, the subtraction leaves this source 0 added and 1
    // already there.
    survey::Concentrator::Outcome outcome = concentrator_.insertMissing(earlier + responses, true);
    if (!earlier.isEmpty()) {
        const survey::Concentrator::Outcome before = concentrator_.insertMissing(earlier, true);
        outcome.alreadyThere -= before.alreadyThere;
        outcome.added -= before.added;
        outcome.idClashes -= before.idClashes;
    }
    // Remembered only after counting, or this source's rows would come back as earlier ones. When
    // insertMissing throws, this is not reached, so a refused source leaves nothing behind for
    // later counts. Rows of one Id with different contents are kept side by side, equal ones once.
    for (const survey::Response& response : responses) {
        QList<survey::Response>& same = offered_[response.id];
        if (!same.contains(response))
            same.append(response);
    }
    return outcome;
}

// A source counts here whatever its state: the concentrator itself raises the number of sources
// but not of those skipped.
void Totals::add(const SourceResult& result) {
    ++sources;
    if (result.state == SourceResult::State::Skipped)
        ++skipped;
    read += result.read;
    outcome.alreadyThere += result.outcome.alreadyThere;
    outcome.added += result.outcome.added;
    outcome.idClashes += result.outcome.idClashes;
}

namespace {

QString counts(int read, const survey::Concentrator::Outcome& outcome, bool dryRun) {
    // Chained arg calls fill the lowest marker left, even one inside text already inserted. Only
    // numbers and fixed words go in here; file names and reasons are joined with + by the caller.
    return QStringLiteral("%1 read, %2 already there, %3 %4, %5 same Id with other contents")
        .arg(read)
        .arg(outcome.alreadyThere)
        .arg(outcome.added)
        .arg(dryRun ? QStringLiteral("to add") : QStringLiteral("added"))
        .arg(outcome.idClashes);
}

} // namespace

QString describe(const SourceResult& result, bool dryRun) {
    switch (result.state) {
    case SourceResult::State::Skipped:
        return result.file + QStringLiteral(": skipped, ") + result.reason;
    case SourceResult::State::IsConcentrator:
        return result.file + QStringLiteral(": the concentrator itself, not read");
    case SourceResult::State::Collected:
        break;
    }
    return result.file + QStringLiteral(": ") + counts(result.read, result.outcome, dryRun);
}

QString describe(const Totals& totals, bool dryRun) {
    return QStringLiteral("total: %1 sources, %2 skipped, ")
               .arg(totals.sources)
               .arg(totals.skipped) +
           counts(totals.read, totals.outcome, dryRun) +
           (dryRun ? QStringLiteral(" (dry run: nothing was changed)") : QString());
}

} // namespace sondix::collect
