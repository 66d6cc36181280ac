#pragma once
// The publication ledger of a survey: every publication of its figures (which groups each
// population showed) and which responses, by digest, each one first counted. Every report of the
// survey is audited against it, so that no two reports can be compared to single anybody out.
// Kept by default under $XDG_DATA_HOME/sondix/registros/, one file per survey name.
#include "sondix/results/figures/report.h"
#include "sondix/results/sources/digest_map.h"

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <memory>
#include <vector>

namespace sondix::results {

// Where the ledger of the survey of that name lives by default.
QString defaultLedgerPath(const QString& survey);

class Ledger {
public:
    // Locks and reads the ledger; a missing file is an empty ledger. Throws platform::Error, naming
    // the file, when it is locked by another report, cannot be read, or is not a ledger of
    // `populations` populations whose groups lie in `dimensions` breakdowns.
    Ledger(const QString& path, int populations, int dimensions);
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    const QString& path() const { return path_; }
    bool existed() const { return existed_; }
    int minGroup() const { return minGroup_; } // 0: nothing published yet
    const std::vector<Release>& releases() const { return releases_; }
    int recorded() const { return static_cast<int>(waves_.size()); }
    // The publication that first counted the response; 0: none.
    int waveOf(const QByteArray& digest) const { return waves_.find(digest); }

    // The ledger with the report's new publication, counting `newcomers` (their digests one after
    // another) first.
    QByteArray updated(const Report& report, const QByteArray& newcomers) const;

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool existed_ = false;
    int minGroup_ = 0;
    std::vector<Release> releases_;
    std::vector<QByteArray>
        counted_; // [publication] digests first counted there, one after another
    DigestMap waves_;
};

} // namespace sondix::results
