// A station whose concentrador.ini names its server by a host name: the name is looked up away
// from the event loop that moves the connection on, so a name server that never answers freezes
// nothing, and the connection's time-out bounds the lookup too. The name server is a real one
// that never answers, for the driver's process alone (a mount and network namespace of its own).
#include "central_fixture.h"
#include "driven_station.h"

#include "sondix/central/server_schema.h"

#include <QElapsedTimer>
#include <QFile>
#include <cstring>
#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sondix::test {

namespace {

const QString kName = QStringLiteral("sondix-central.example");
constexpr int kNameServerSeconds = 6; // how long the resolver waits for the silent name server

// What runs in the driver's process before it is loaded: its own mount and network namespaces,
// the loopback up, /etc/resolv.conf and /etc/nsswitch.conf replaced by the given files, and,
// when `silent`, a UDP socket on 127.0.0.1:53 that nobody reads (without it the name server's
// port is closed and every query is refused at once). Exits 77 when a namespace cannot be had.
class PrivateNameServer {
public:
    PrivateNameServer(const QString& folder, bool silent)
        : resolv_(QFile::encodeName(folder + QStringLiteral("/resolv.conf"))),
          nsswitch_(QFile::encodeName(folder + QStringLiteral("/nsswitch.conf"))), silent_(silent) {
        write(resolv_, QByteArray("nameserver 127.0.0.1\noptions attempts:1 timeout:") +
                           QByteArray::number(kNameServerSeconds) + '\n');
        write(nsswitch_, "hosts: files dns\n");
    }

    std::function<void()> inChild() const {
        return [this] {
            const auto giveUp = [](const char* what) {
                (void)!::write(2, what, strlen(what));
                ::_exit(77);
            };
            if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
                giveUp("no namespace of our own\n");
            // Nothing mounted here reaches the namespace we came from.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(resolv_.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nsswitch_.constData(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) !=
                    0)
                giveUp("cannot mount the resolver's files\n");
            const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
            ifreq loopback{};
            memcpy(loopback.ifr_name, "lo", 3);
            if (control < 0 || ::ioctl(control, SIOCGIFFLAGS, &loopback) != 0)
                giveUp("no loopback\n");
            loopback.ifr_flags = short(loopback.ifr_flags | IFF_UP);
            if (::ioctl(control, SIOCSIFFLAGS, &loopback) != 0)
                giveUp("cannot bring the loopback up\n");
            if (!silent_)
                return;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(53);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // Left open across exec for as long as the driver runs.
            const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
            if (server < 0 ||
                ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                giveUp("cannot bind the name server's port\n");
        };
    }

private:
    static void write(const QByteArray& path, const QByteArray& text) {
        QFile file(QFile::decodeName(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    }

    QByteArray resolv_;
    QByteArray nsswitch_;
    bool silent_;
};

// A port of the loopback where nobody listens: bound, then closed.
int closedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = probe >= 0 &&
                       ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (probe >= 0)
        ::close(probe);
    return bound ? ntohs(address.sin_port) : 0;
}

class HostNameTest : public CentralTest {
protected:
    void SetUp() override {
        CentralTest::SetUp();
        makeSchema();
        login_ = login(central::kStationRole);
    }

    // A station whose concentrador.ini names the server at `hosts` ("name:port,...").
    Station station(int number, const QString& hosts) const {
        Station made = makeStation(dir_.path() + QStringLiteral("/estacion%1").arg(number), number);
        made.writeConcentratorLine(
            QStringLiteral("postgresql://%1@%2/%3").arg(login_, hosts, database()));
        return made;
    }

    std::unique_ptr<QProcess> driver(const Station& station, const QStringList& arguments,
                                     const QString& passwordFile,
                                     const PrivateNameServer* names = nullptr) const {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PGPASSFILE"), passwordFile);
        return startDriver(station, arguments, env,
                           names ? names->inChild() : std::function<void()>());
    }

    QString login_;
};

TEST_F(HostNameTest, ANameServerThatNeverAnswersFreezesNothingAndTheTimeOutBoundsTheLookup) {
    const PrivateNameServer silent(dir_.path(), true);
    const QString hosts = kName + QStringLiteral(":%1").arg(server().port());

    // The event loop goes on while the name is looked up, and the station closed before its
    // save ends at once, the name server still silent.
    const Station closed = station(61, hosts);
    QElapsedTimer clock;
    clock.start();
    const auto leaving = driver(closed, {QStringLiteral("--leave"), QStringLiteral("1500")},
                                passwordFile(), &silent);
    ASSERT_TRUE(leaving->waitForFinished(60000));
    const QString errors = QString::fromUtf8(leaving->readAllStandardError());
    if (leaving->exitCode() == 77)
        GTEST_SKIP() << errors.toStdString();
    EXPECT_EQ(leaving->exitCode(), 0) << errors.toStdString();
    EXPECT_LT(clock.elapsed(), 1500 + 3000);
    const QStringList words =
        QString::fromUtf8(leaving->readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(words.size(), 4) << words.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(words.at(3).toInt(), 1000)
        << "the event loop stood still while the name was looked up";

    // Saved, the station waits for its name no longer than its time-out and reports it.
    const Station saving = station(62, hosts);
    clock.restart();
    const DriverRun run = resultOf(*driver(
        saving, {QStringLiteral("--timeout"), QStringLiteral("2")}, passwordFile(), &silent));
    EXPECT_LT(clock.elapsed(), (kNameServerSeconds - 1) * 1000);
    EXPECT_EQ(run.result, QStringLiteral("failed")) << run.errors.toStdString();
    EXPECT_TRUE(saving.log().contains(QStringLiteral("timeout expired")))
        << saving.log().toStdString();
}

TEST_F(HostNameTest, ANameNotFoundIsReportedInLibpqsWords) {
    const PrivateNameServer refusing(dir_.path(), false);
    const Station saving = station(63, kName + QStringLiteral(":%1").arg(server().port()));
    const DriverRun run = resultOf(*driver(saving, {}, passwordFile(), &refusing));
    if (run.exitCode == 77)
        GTEST_SKIP() << run.errors.toStdString();
    EXPECT_EQ(run.result, QStringLiteral("failed")) << run.errors.toStdString();
    EXPECT_TRUE(saving.log().contains(
        QStringLiteral("could not translate host name \"%1\" to address").arg(kName)))
        << saving.log().toStdString();
}

// The name goes beside the address it was looked up to: the password file is searched by it
// (an entry for 127.0.0.1 would not serve), and each host of a list keeps its own port.
TEST_F(HostNameTest, TheServerNamedByAHostNameGetsTheRowAndThePasswordFileItsName) {
    const QString byName = dir_.path() + QStringLiteral("/pgpass-localhost");
    {
        QFile file(byName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("localhost:%1:*:%2:clave-%2\n")
                       .arg(QString::number(server().port()), login_)
                       .toUtf8());
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    const int nobody = closedPort();
    ASSERT_GT(nobody, 0);
    const QString port = QString::number(server().port());
    struct Case {
        const char* what;
        QString hosts;
    };
    const QList<Case> cases = {
        {"one name", QStringLiteral("localhost:") + port},
        {"a host that refuses first",
         QStringLiteral("localhost:%1,localhost:%2").arg(QString::number(nobody), port)},
        {"a numeric address that refuses, then a name",
         QStringLiteral("127.0.0.1:%1,localhost:%2").arg(QString::number(nobody), port)},
    };
    int number = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Station saving = station(++number, c.hosts);
        const DriverRun run = resultOf(*driver(saving, {}, byName));
        EXPECT_EQ(run.result, QStringLiteral("forwarded"))
            << run.errors.toStdString() << saving.log().toStdString();
        EXPECT_EQ(
            psql(QStringLiteral("SELECT count(*) FROM tbl_app_datos WHERE \"Id\" LIKE 'M%1-%'")
                     .arg(number)),
            QStringLiteral("1"));
    }
}

} // namespace

} // namespace sondix::test
