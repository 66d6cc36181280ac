#pragma once
// The server's host names looked up away from the thread that connects. libpq looks a host name
// up with the system's resolver inside PQconnectStartParams and PQconnectPoll, which waits for as
// long as the name servers take, however non-blocking the rest of the connection is: on the
// window's thread a slow or dead name server would freeze the window. HostLookup looks the names
// up on a thread of its own, and the connection is then made to the addresses found ("hostaddr"),
// each beside its name ("host"), which TLS, Kerberos and the password file still use.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace sondix::central {

// Where libpq connects: its "host", "hostaddr" and "port" lists, as many items each (ports
// empty when one port, or none, serves every host).
struct ServerAddresses {
    QByteArray hosts;
    QByteArray addresses;
    QByteArray ports;
};

class HostLookup {
public:
    // Starts looking up the host names among a "host" list with its "port" list, as libpq reads
    // them from a URI. Null when there is nothing to look up: no host name among them (numeric
    // addresses, socket folders, an empty list for libpq's default), or lists libpq would refuse
    // (so that it reports them as ever).
    static std::unique_ptr<HostLookup> start(const QByteArray& hosts, const QByteArray& ports);

    // Never waits: a lookup still under way is left to end on its thread, which holds nothing
    // but its own names and answers.
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    using Clock = std::chrono::steady_clock;
    // Whether every name has been looked up, waiting until `until` at most (none: for as long as
    // it takes; a time past: not at all).
    bool wait(std::optional<Clock::time_point> until);

    // Once looked up: each host in the order given, a host name once for each of its addresses
    // in the resolver's order (libpq tries them in turn, as it tries the addresses it looks up
    // itself); a name not found is left out. Empty hosts when no name was found.
    ServerAddresses addresses() const;
    // Why names were not found, in libpq's words, one line each; empty when all were.
    QString failures() const;

private:
    struct Entry {
        QByteArray host;
        QByteArray port;
        bool isName = false;
    };
    struct Answers;
    HostLookup(std::vector<Entry> entries, bool portEach);
    // The lookup's thread.
    static void lookUp(const std::shared_ptr<Answers>& answers);

    std::vector<Entry> entries_;
    bool portEach_;
    std::shared_ptr<Answers> answers_;
};

} // namespace sondix::central
