#include "host_lookup.h"

#include <QList>
#include <QStringList>
#include <array>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <netdb.h>
#include <sys/socket.h>

namespace sondix::central {

namespace {

// One name's addresses (numeric, in the resolver's order), or why there are none.
struct Found {
    std::vector<std::string> addresses;
    std::string error;
};

Found resolve(const std::string& name) {
    // As libpq asks: any family, a stream socket.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    Found found;
    const int error = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (error != 0) {
        found.error = ::gai_strerror(error);
        return found;
    }
    for (const addrinfo* address = list; address; address = address->ai_next) {
        std::array<char, NI_MAXHOST> text{};
        if (::getnameinfo(address->ai_addr, address->ai_addrlen, text.data(), text.size(), nullptr,
                          0, NI_NUMERICHOST) == 0)
            found.addresses.emplace_back(text.data());
    }
    ::freeaddrinfo(list);
    if (found.addresses.empty())
        found.error = "no address";
    return found;
}

// A host that libpq would look up: neither a socket folder ("/..." or "@..."), nor a numeric
// address, nor empty (libpq's default).
bool isHostName(const QByteArray& host) {
    if (host.isEmpty() || host.startsWith('/') || host.startsWith('@'))
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST; // never asks a name server
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.constData(), nullptr, &hints, &list) != 0)
        return true;
    ::freeaddrinfo(list);
    return false;
}

} // namespace

// What the lookup's thread shares with its HostLookup. The names are set before the thread
// starts and only read after; the answers are written once, under the mutex.
struct HostLookup::Answers {
    std::vector<std::string> names;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::vector<Found> found;
};

// The thread's whole work. It holds the answers with its HostLookup and touches nothing else but
// the C library's resolver, so it may outlive the HostLookup, and the process may end while it
// still waits for a name server.
void HostLookup::lookUp(const std::shared_ptr<Answers>& answers) {
    std::vector<Found> found;
    for (const std::string& name : answers->names)
        found.push_back(resolve(name));
    {
        const std::lock_guard lock(answers->mutex);
        answers->found = std::move(found);
        answers->done = true;
    }
    answers->ended.notify_all();
}

std::unique_ptr<HostLookup> HostLookup::start(const QByteArray& hosts, const QByteArray& ports) {
    const QList<QByteArray> hostList = hosts.split(',');
    const QList<QByteArray> portList = ports.isEmpty() ? QList<QByteArray>() : ports.split(',');
    const bool portEach = portList.size() > 1;
    if (portEach && portList.size() != hostList.size())
        return nullptr;
    std::vector<Entry> entries;
    bool anyName = false;
    for (qsizetype i = 0; i < hostList.size(); ++i) {
        Entry entry{hostList.at(i), portEach ? portList.at(i) : QByteArray(),
                    isHostName(hostList.at(i))};
        anyName = anyName || entry.isName;
        entries.push_back(std::move(entry));
    }
    if (!anyName)
        return nullptr;
    return std::unique_ptr<HostLookup>(new HostLookup(std::move(entries), portEach));
}

HostLookup::HostLookup(std::vector<Entry> entries, bool portEach)
    : entries_(std::move(entries)), portEach_(portEach), answers_(std::make_shared<Answers>()) {
    for (const Entry& entry : entries_)
        if (entry.isName)
            answers_->names.emplace_back(entry.host.constData(), std::size_t(entry.host.size()));
    try {
        std::thread(lookUp, answers_).detach();
    } catch (const std::system_error&) {
        lookUp(answers_); // no thread to be had: here, waiting as libpq would
    }
}

HostLookup::~HostLookup() = default;

bool HostLookup::wait(std::optional<Clock::time_point> until) {
    std::unique_lock lock(answers_->mutex);
    if (until)
        return answers_->ended.wait_until(lock, *until, [this] { return answers_->done; });
    answers_->ended.wait(lock, [this] { return answers_->done; });
    return true;
}

ServerAddresses HostLookup::addresses() const {
    const std::lock_guard lock(answers_->mutex);
    QList<QByteArray> hosts;
    QList<QByteArray> addresses;
    QList<QByteArray> ports;
    std::size_t name = 0;
    for (const Entry& entry : entries_) {
        if (!entry.isName) {
            hosts.append(entry.host);
            addresses.append(QByteArray());
            ports.append(entry.port);
            continue;
        }
        for (const std::string& address : answers_->found.at(name).addresses) {
            hosts.append(entry.host);
            addresses.append(QByteArray::fromStdString(address));
            ports.append(entry.port);
        }
        ++name;
    }
    if (hosts.isEmpty())
        return {};
    return {hosts.join(','), addresses.join(','), portEach_ ? ports.join(',') : QByteArray()};
}

QString HostLookup::failures() const {
    const std::lock_guard lock(answers_->mutex);
    QStringList lines;
    for (std::size_t i = 0; i < answers_->found.size(); ++i)
        if (!answers_->found[i].error.empty())
            lines.append(QStringLiteral("could not translate host name \"%1\" to address: %2")
                             .arg(QString::fromStdString(answers_->names[i]),
                                  QString::fromStdString(answers_->found[i].error)));
    return lines.join(QLatin1Char('\n'));
}

} // namespace sondix::central
