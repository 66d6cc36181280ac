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
        // What each setting risks when the server is killed (kill(): every process at once,
        // as a power cut does to the server, but not to the machine):
        //   synchronous_commit, always on: a commit is reported only once its WAL record has
        //     been handed to the kernel. Off, the server reports commits it still holds in its
        //     own memory, and a killed server loses the last of them (tables, triggers, rows a
        //     test has just seen arrive): a fault no test may make by accident. A test of
        //     what a station does after a server lost its commits turns it off for its own
        //     database (ALTER DATABASE ... SET synchronous_commit = off).
        //   fsync and full_page_writes, on when `durable`: the WAL and the data reach the disk
        //     itself, and a page torn by a crash of the machine can be rebuilt. Off, a killed
        //     process loses nothing (what it wrote is with the kernel, which outlives it); only
        //     a crash or power cut of the machine, which no test makes, would lose or tear
        //     pages. Benchmarks turn them on, as a site's server has them.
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
