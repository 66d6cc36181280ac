#pragma once
// An output file written beside its target under a temporary name and renamed into place only
// when everything succeeded, so that a failure never leaves half a report where a whole one was.
#include <QString>

namespace sondix::results {

class PendingFile {
public:
    // Creates the temporary file in the target's folder. Throws platform::Error naming the
    // target when the folder cannot take it.
    explicit PendingFile(const QString& target);
    ~PendingFile(); // removes the temporary file unless committed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const QString& target() const { return target_; }
    const QString& path() const { return path_; } // where to write
    // Renames the written file over the target in one step.
    void commit();

private:
    QString target_;
    QString path_;
    bool committed_ = false;
};

} // namespace sondix::results
