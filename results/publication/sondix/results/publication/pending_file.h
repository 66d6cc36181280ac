#pragma once
// An output file written beside its target under a temporary name and put in place only when
// everything succeeded, so that a failure never leaves half a report where a whole one was.
#include <QString>
#include <span>

namespace sondix::results {

class PendingFile {
public:
    // Who may read the file once in place: its owner alone (raw rows, the ledger), or whoever
    // the user's umask lets read a new file (a page meant to be shared).
    enum class Access { Owner, Usual };

    // Creates the temporary file in the target's folder. Throws platform::Error naming the
    // target when the folder cannot take it.
    explicit PendingFile(const QString& target, Access access = Access::Owner);
    ~PendingFile(); // removes the temporary file unless committed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const QString& target() const { return target_; }
    const QString& path() const { return path_; } // where to write

    // Puts every written file over its target, all or none. Each target that exists is first
    // kept aside (a hard link beside it, so that it never goes missing), then each file is
    // renamed over its target in one step; when a rename fails, the targets already replaced
    // get their earlier file back (or go, if there was none) and platform::Error names the
    // target that failed.
    static void commitAll(std::span<PendingFile* const> files);

private:
    QString target_;
    QString path_;
    bool committed_ = false;
};

} // namespace sondix::results
