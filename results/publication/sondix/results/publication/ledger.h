#pragma once
// The publication ledger of a survey: every publication of its figures (which groups each
// population showed) and which responses, by digest, each one first counted. Every report of the
// survey is audited against it, so that no two reports can be compared to single anybody out.
// Kept by default beside the survey's data (see ledgerBesideData), one file per survey name.
#include "sondix/results/figures/report.h"
#include "sondix/results/sources/digest_map.h"

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace sondix::results {

// Where earlier versions kept the ledger of the survey of that name: under the reporting
// account's $XDG_DATA_HOME/sondix/registros/. A ledger found there is carried over.
QString accountLedgerPath(const QString& survey);

// Where the ledger of the survey of that name lives by default: beside its data, the first
// source (a concentrator's or a station copy's file, or a folder of them), so that every
// facilitator who reports the survey, from any account or machine, extends the same one. A
// central server's survey keeps its ledger on the server instead (central/server_ledger.h).
QString ledgerBesideData(const QString& firstSource, const QString& survey);

class Ledger {
public:
    // Locks and reads the ledger; a missing file is an empty ledger, or the one at `carriedFrom`
    // where that exists (read, and left as it was: the ledger is written at `path` from then on).
    // Throws platform::Error, naming the file, when it is locked by another report, cannot be
    // read, or is not a ledger of `populations` populations whose groups lie in `dimensions`
    // breakdowns.
    Ledger(const QString& path, int populations, int dimensions, const QString& carriedFrom = {});
    // The ledger in a document kept elsewhere (a server's row, locked by its holder), called
    // `name` in messages: none yet is an empty ledger, or the one at `carriedFrom` where that
    // exists. Throws as the file's constructor throws.
    Ledger(const QString& name, const std::optional<QByteArray>& document, int populations,
           int dimensions, const QString& carriedFrom);
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    // The file, or the name of the place that keeps the document.
    const QString& path() const { return path_; }
    bool existed() const { return existed_; }
    // The file read instead of `path`, when the ledger was carried over from it; else empty.
    const QString& carriedFrom() const { return carriedFrom_; }
    int minGroup() const { return minGroup_; } // 0: nothing published yet
    const std::vector<Release>& releases() const { return releases_; }
    int recorded() const { return static_cast<int>(waves_.size()); }
    // The publication that first counted the response; 0: none.
    int waveOf(const QByteArray& digest) const { return waves_.find(digest); }

    // The ledger with the report's new publication, counting `newcomers` (their digests one after
    // another) first.
    QByteArray updated(const Report& report, const QByteArray& newcomers) const;

private:
    void carryOver(const QString& carriedFrom, int populations, int dimensions);
    void readFile(const QString& file, const QString& name, int populations, int dimensions);
    void read(const QByteArray& text, const QString& name, int populations, int dimensions);

    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool existed_ = false;
    QString carriedFrom_;
    int minGroup_ = 0;
    std::vector<Release> releases_;
    std::vector<QByteArray>
        counted_; // [publication] digests first counted there, one after another
    DigestMap waves_;
};

} // namespace sondix::results
