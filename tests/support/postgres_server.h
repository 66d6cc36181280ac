#pragma once
// A real PostgreSQL 15 server of our own for tests and benchmarks: a fresh cluster in a temporary
// folder, its Unix socket in that folder, TCP on a free loopback port. Run as an unprivileged
// user when we are root (the server refuses to run as root). Stopped and removed at the end.
//
// Administration goes through the socket as the cluster's superuser without a password; every
// other login connects over TCP and must give its password (SCRAM), which it reads from a
// password file, as stations do. Failures throw std::runtime_error with the server's log.
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <utility>

namespace sondix::test {

class PostgresServer {
public:
    struct Options {
        // Commits always wait for their WAL to be written (synchronous_commit=on): with it off a
        // killed server loses the last commits it reported, which is a fault tests must not
        // make by accident. `durable` also turns on fsync and full-page writes, as a production
        // server has them. Off by default: a killed process leaves what it wrote with the
        // kernel, so only a crash of the machine itself (which no test makes) could tell.
        bool durable = false;
    };

    PostgresServer();
    explicit PostgresServer(const Options& options);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Starts a stopped server on the same port (with crash recovery after kill()); returns once
    // it accepts connections.
    void start();
    // A fast, clean stop: open sessions are ended.
    void stop();
    // SIGKILL to the postmaster and every process of the server at once, as a power cut does to
    // the server. Returns once they are gone.
    void kill();
    bool isRunning() const;

    int port() const { return port_; }
    // A loopback port nobody listens on right now.
    static int unusedPort();
    QString socketFolder() const { return dir_.path(); }
    static QString superuser() { return QStringLiteral("sondix_admin"); }

    // URI of a login over TCP on the loopback port, without a password.
    QString uri(const QString& user, const QString& database) const;
    // URI of the superuser through the socket (no password needed).
    QString adminUri(const QString& database = QStringLiteral("postgres")) const;

    // Runs SQL with psql as the superuser (ON_ERROR_STOP); returns its unaligned, tuple-only
    // output, fields separated by '|'. Throws when psql fails.
    QString psql(const QString& database, const QString& sql) const;
    // Runs SQL with psql as a login over TCP, its password from `passwordFile`. Returns the exit
    // code; standard output and error go to *output when given.
    int psqlAs(const QString& user, const QString& database, const QString& passwordFile,
               const QString& sql, QString* output = nullptr) const;

    void createDatabase(const QString& name) const;
    // A login role with a password, member of `group` when given (the group must exist).
    void createLogin(const QString& name, const QString& password, const QString& group = {}) const;
    // Writes a password file (mode 0600) with one line per login and password for this server.
    void writePasswordFile(const QString& path,
                           const QList<std::pair<QString, QString>>& logins) const;

    QString log() const;

private:
    void startOnce();
    [[noreturn]] void fail(const QString& what) const;

    Options options_;
    QTemporaryDir dir_;
    QString dataFolder_;
    QString logFile_;
    int port_ = 0;
    std::unique_ptr<QProcess> postmaster_;
};

} // namespace sondix::test
