#pragma once
// The concentrator: where every station's responses meet. A database file in a shared folder
// today; the interface names nothing of the engine, so a server can stand behind it too.
#include "sondix/connection_strings.h"
#include "sondix/survey/response.h"

#include <QList>
#include <QString>
#include <memory>

namespace sondix::survey {

class Concentrator {
public:
    virtual ~Concentrator() = default;

    struct Outcome {
        int alreadyThere = 0; // held before, or earlier in the same list
        int added = 0;        // inserted (or, in a dry run, would be)
        int idClashes = 0;    // of the added: another response with the same Id is held
    };

    // One transaction, under the concentrator's write lock: every response it does not hold
    // yet is inserted exactly once, in the given order; none is changed or deleted. A response
    // with a held Id but other contents is inserted too and counted as a clash. A dry run
    // counts the same and changes nothing. Throws platform::Error (a DatabaseError carries the
    // engine's code) on failure; then nothing was inserted.
    virtual Outcome insertMissing(const QList<Response>& responses, bool dryRun = false) = 0;

    // Whether the concentrator holds every one of these responses (each whole row, as
    // insertMissing compares it): the catch-up's check that the rows a station noted as arrived
    // are all still there, whatever the concentrator lost or was restored to since. Cheap beside
    // insertMissing: looked up by Id (a file) or by digest alone (a server, which answers only
    // about rows whose digests the caller brings, and so only about rows it holds itself).
    // Throws as insertMissing does.
    virtual bool holdsAll(const QList<Response>& responses) = 0;

    // Where it is, for messages.
    virtual QString name() const = 0;
};

// The file concentrator: the folder's DBEncuesta.mdb, the folder written as line 1 of
// concentrador.ini is (Windows or POSIX form, ending in its separator), opened through the
// concentrator connection string with the given command time-out. Opening fails as the
// connection's open does (missing, locked, not ours, other password).
std::unique_ptr<Concentrator>
openFileConcentrator(const QString& concentratorFolder,
                     int commandTimeoutSeconds = kConcentratorCommandTimeout);

} // namespace sondix::survey
