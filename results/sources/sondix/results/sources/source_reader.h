#pragma once
// The sources read on a thread of their own while the caller counts what they hold: SQLite
// handing over each row and the row's digest on one core, the tally, the merging and the
// publication ledger on the other. Responses arrive in batches, in the order readSource gives
// them, list after list.
#include "sondix/survey/response.h"

#include <QByteArray>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace sondix::results {

struct ReadResponse {
    survey::Response response;
    survey::Response::Digest digest;
    int list; // which list of sources it came from
};

class SourceReader {
public:
    // Starts reading every source of every list, in order.
    SourceReader(std::vector<QStringList> lists, int lockWaitSeconds);
    // Stops the reading, if it is not over, and waits for its thread.
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // The next responses in `batch` (what it held is dropped); false when every source has been
    // read. Throws the error that stopped the reading (platform::Error from readSource) once the
    // responses read before it have been handed over.
    bool next(std::vector<ReadResponse>& batch);

private:
    void run(const std::vector<QStringList>& lists, int lockWaitSeconds);
    void hand(std::vector<ReadResponse>& batch);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<ReadResponse>> full_;
    std::vector<std::vector<ReadResponse>> empty_; // handed back, emptied by the reading thread
    bool finished_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: started once the rest is made
};

} // namespace sondix::results
