#pragma once
// A transaction on a Connection that ends with it: committed by commit(), rolled back by the
// destructor otherwise (an exception, an early return), so no path leaves it open.
namespace sondix::platform {

class Connection;

class Transaction {
public:
    enum class Kind {
        Deferred,  // locks are taken by the first read and the first write
        Immediate, // the write lock is taken at once: readers go on, no other writer starts
        Exclusive, // no other connection reads or writes until the end
    };

    // Begins at once (opening the connection when it is closed); waits for the lock as any
    // command does, up to the connection's time-out.
    explicit Transaction(Connection& connection, Kind kind = Kind::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Makes every change since the beginning durable. On failure the transaction stays open
    // and the destructor rolls it back.
    void commit();
    bool isActive() const { return active_; }

private:
    Connection& connection_;
    bool active_ = false;
};

} // namespace sondix::platform
