#include "sondix/results/sources/source_reader.h"

#include "sondix/results/sources/sources.h"

namespace sondix::results {

namespace {

// Responses handed over at once, and batches waiting at most: a few hundred kilobytes read ahead.
constexpr std::size_t kBatch = 256;
constexpr std::size_t kAhead = 4;

// Thrown through readSource on the reading thread when the reader is destroyed before the end.
struct Stopped {};

} // namespace

SourceReader::SourceReader(std::vector<QStringList> lists, int lockWaitSeconds)
    : thread_([this, lists = std::move(lists), lockWaitSeconds] { run(lists, lockWaitSeconds); }) {}

SourceReader::~SourceReader() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SourceReader::run(const std::vector<QStringList>& lists, int lockWaitSeconds) {
    std::vector<ReadResponse> batch;
    std::exception_ptr failure;
    try {
        for (std::size_t list = 0; list < lists.size(); ++list) {
            for (const QString& source : lists[list]) {
                readSource(source, lockWaitSeconds, [&](const survey::Response& response) {
                    batch.push_back({response, response.rawDigest(), static_cast<int>(list)});
                    if (batch.size() == kBatch)
                        hand(batch);
                });
            }
        }
    } catch (const Stopped&) {
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        if (!batch.empty())
            full_.push_back(std::move(batch));
        failure_ = failure;
        finished_ = true;
    }
    changed_.notify_all();
}

// Puts the batch in the queue, waiting while the queue is full, and gives back an empty one.
void SourceReader::hand(std::vector<ReadResponse>& batch) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || full_.size() < kAhead; });
        if (stopping_)
            throw Stopped{};
        full_.push_back(std::move(batch));
        batch.clear();
        if (!empty_.empty()) {
            batch = std::move(empty_.back());
            empty_.pop_back();
        }
    }
    changed_.notify_all();
    // The responses of a batch handed back are let go here, on the thread that made them.
    batch.clear();
    batch.reserve(kBatch);
}

bool SourceReader::next(std::vector<ReadResponse>& batch) {
    std::unique_lock lock(mutex_);
    if (batch.capacity() > 0)
        empty_.push_back(std::move(batch));
    changed_.wait(lock, [&] { return !full_.empty() || finished_; });
    if (full_.empty()) {
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
        return false;
    }
    batch = std::move(full_.front());
    full_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return true;
}

} // namespace sondix::results
