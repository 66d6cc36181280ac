#pragma once
// Collecting rows by hand: station databases brought from the workstations (a USB stick with one
// folder per workstation, a copy of the station folder) are read and every response the
// concentrator lacks is added, exactly once, one transaction per station database. Nothing in a
// concentrator or a source is ever changed or deleted.
#include "sondix/survey/concentrator.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace sondix::collect {

// The concentrator folder an argument names: a folder, or a DBEncuesta.mdb file in it. The
// folder comes back as line 1 of concentrador.ini writes it, ending in its separator. None when
// the argument names a file of another name.
std::optional<QString> concentratorFolderOf(const QString& argument);

struct SourceResult {
    enum class State {
        Collected,      // read and offered: the outcome tells what was added
        Skipped,        // could not be read, or the concentrator refused it: nothing added
        IsConcentrator, // the concentrator itself: nothing to collect, not read
    };
    QString file;
    State state = State::Collected;
    int read = 0;
    survey::Concentrator::Outcome outcome;
    QString reason; // why it was skipped: a short kind, then the engine's message
};

// One run over station databases, one after another.
class Collection {
public:
    Collection(survey::Concentrator& concentrator, bool dryRun, int commandTimeoutSeconds);

    // Reads every response of one station database (checked first for damage) and offers them
    // to the concentrator in one insertMissing. A failure of the source or of the concentrator
    // comes back as Skipped with its reason; nothing is thrown. A dry run counts each source as
    // the run would, after the sources before it were added.
    SourceResult collect(const QString& file);

private:
    survey::Concentrator::Outcome countAfterEarlier(const QList<survey::Response>& responses);

    survey::Concentrator& concentrator_;
    bool dryRun_;
    int commandTimeoutSeconds_;
    // A dry run changes nothing, so the rows of the sources it read are kept here, by Id.
    QHash<QString, QList<survey::Response>> offered_;
};

struct Totals {
    int sources = 0;
    int skipped = 0;
    int read = 0;
    survey::Concentrator::Outcome outcome;

    void add(const SourceResult& result);
};

// The report's lines: one per source, and the total.
QString describe(const SourceResult& result, bool dryRun);
QString describe(const Totals& totals, bool dryRun);

} // namespace sondix::collect
