/*
 * Runs a private PostgreSQL server in a temporary folder and talks to it through the psql program.
 * The constructor makes the data folder with initdb and starts the server; stop() and kill() end
 * it cleanly or as a crash, and start() brings it back on the same data and port. Administration
 * goes through a Unix socket in that folder without a password, while logins under test come over
 * loopback TCP with one. Failures are thrown as std::runtime_error, those of the server's own life
 * cycle with its log attached.
 */
#include "postgres_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace sondix::test {

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
constexpr int kReadyWaitMs = 60000;

// The server refuses to run as root; then it runs as "nobody", through setpriv, which execs the
// program itself so that the postmaster is our own child.
struct ServerUser {
    // uid and gid carry a meaning only while this is true; otherwise the programs run as the
    // current user.
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

ServerUser serverUser() {
    ServerUser user;
    if (geteuid() != 0)
        return user;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        throw std::runtime_error("PostgreSQL cannot run as root and there is no user \"nobody\"");
    user.switchUser = true;
    user.uid = nobody->pw_uid;
    user.gid = nobody->pw_gid;
    return user;
}

void asServerUser(QProcess& process, const QString& program, const QStringList& arguments) {
    const ServerUser user = serverUser();
    if (!user.switchUser) {
        process.setProgram(program);
        process.setArguments(arguments);
        return;
    }
    // The ids are passed as numbers, and --clear-groups drops root's supplementary groups, which
    // would otherwise stay with the server. The program and its own arguments follow setpriv's
    // options.
    process.setProgram(QStringLiteral("setpriv"));
    process.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(user.uid),
                                     QStringLiteral("--regid=%1").arg(user.gid),
                                     QStringLiteral("--clear-groups"), program} +
                         arguments);
}

} // namespace

int PostgresServer::unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back. The socket is
    // closed before the number is returned, so the port is only probably free afterwards; start()
    // retries for that reason.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    sockaddr* generic = reinterpret_cast<sockaddr*>(&address);
    // getsockname runs only after a successful bind. The outcome is kept in a variable so that the
    // descriptor is closed on failure too, before the throw.
    const bool ok = ::bind(fd, generic, length) == 0 && ::getsockname(fd, generic, &length) == 0;
    ::close(fd);
    if (!ok)
        throw std::runtime_error("no free loopback port");
    return ntohs(address.sin_port);
}

namespace {

// An environment without the PG* variables of whoever runs the tests.
QProcessEnvironment cleanEnvironment() {
    // Variables such as PGHOST, PGPORT or PGPASSWORD would change the defaults of the client
    // programs and send them elsewhere. keys() returns a list of its own, so removing entries
    // inside the loop does not disturb it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(QStringLiteral("PG")))
            env.remove(key);
    return env;
}

// Doubles the single quotes: O'Neil becomes 'O''Neil'.
QString sqlLiteral(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Doubles the double quotes: a"b becomes "a""b". The quoting also keeps capitals, which PostgreSQL
// folds to lower case in bare names.
QString sqlName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Process ids whose parent is `parent`, read from /proc.
QList<pid_t> childrenOf(pid_t parent) {
    QList<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open; it is then simply left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces, so read after the last ')'.
        const QByteArray line = stat.readAll();
        // Skipping two characters passes the ')' and the space after it. From "42 (a b) S 7 ..."
        // the fields begin "S", "7", so index 1 is the parent's id.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == parent)
            children.append(pid);
    }
    return children;
}

// A zombie counts as dead: it keeps its /proc entry, with state Z, until its parent reaps it, but
// it runs no more code and holds no files or memory.
bool alive(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

PostgresServer::PostgresServer() : PostgresServer(Options{}) {}

PostgresServer::PostgresServer(const Options& options) : options_(options) {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder for the PostgreSQL server");
    dataFolder_ = dir_.path() + QStringLiteral("/data");
    logFile_ = dir_.path() + QStringLiteral("/server.log");
    const ServerUser user = serverUser();
    // Ownership must change before initdb runs, because the temporary folder belongs to root and
    // the server's user has to create the data folder inside it.
    if (user.switchUser && ::chown(QFile::encodeName(dir_.path()).constData(), user.uid, user.gid))
        throw std::runtime_error("cannot give the server's folder to the server's user");

    QProcess initdb;
    initdb.setProcessEnvironment(cleanEnvironment());
    initdb.setWorkingDirectory(dir_.path());
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    // Local socket connections are trusted and TCP ones need a password, which is the split that
    // adminUri() and uri() rely on. --no-sync skips flushing the new files to disk, which only
    // saves time.
    asServerUser(initdb, kBin + QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataFolder_, QStringLiteral("-U"), superuser(),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                  QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                  QStringLiteral("--no-sync")});
    initdb.start();
    // waitForFinished is also false when the program could not be started, so a missing initdb
    // ends here as well.
    if (!initdb.waitForFinished(120000) || initdb.exitStatus() != QProcess::NormalExit ||
        initdb.exitCode() != 0)
        throw std::runtime_error("initdb failed: " + initdb.readAll().toStdString());
    start();
}

PostgresServer::~PostgresServer() {
    try {
        if (isRunning())
            kill(); // nothing to keep: the folder goes too
    } catch (const std::exception&) {
        // A destructor cannot report; the temporary folder is removed all the same.
    }
}

void PostgresServer::start() {
    if (isRunning())
        return;
    // The port is chosen on the first start and kept for later ones, so URIs and password files
    // handed out earlier still fit after a restart. Only a first start tries again, each time with
    // a new port and at most five times (attempts 0 to 4); a failing restart throws at once.
    const bool firstStart = port_ == 0;
    for (int attempt = 0;; ++attempt) {
        if (firstStart)
            port_ = unusedPort();
        try {
            startOnce();
            return;
        } catch (const std::runtime_error&) {
            // Another process may have taken the port between our probe and the server's bind.
            if (!firstStart || attempt == 4)
                throw;
        }
    }
}

void PostgresServer::startOnce() {
    // Without durability fsync and full_page_writes are off, which is faster. Commits still
    // survive kill(), because data already written stays in the operating system's cache; only a
    // crash of the machine could lose it.
    const QString durability = options_.durable ? QStringLiteral("on") : QStringLiteral("off");
    // Replacing the object also clears away a failed attempt: QProcess kills a process that is
    // still running when it is destroyed.
    postmaster_ = std::make_unique<QProcess>();
    postmaster_->setProcessEnvironment(cleanEnvironment());
    postmaster_->setWorkingDirectory(dir_.path());
    // Appending keeps the output of earlier starts, so log() covers the server's whole life across
    // restarts.
    postmaster_->setStandardOutputFile(logFile_, QIODevice::Append);
    postmaster_->setStandardErrorFile(logFile_, QIODevice::Append);
    asServerUser(*postmaster_, kBin + QStringLiteral("postgres"),
                 {QStringLiteral("-D"), dataFolder_, QStringLiteral("-p"), QString::number(port_),
                  QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                  QStringLiteral("-c"), QStringLiteral("unix_socket_directories=") + dir_.path(),
                  QStringLiteral("-c"), QStringLiteral("max_connections=150"), QStringLiteral("-c"),
                  QStringLiteral("fsync=") + durability, QStringLiteral("-c"),
                  QStringLiteral("synchronous_commit=on"), QStringLiteral("-c"),
                  QStringLiteral("full_page_writes=") + durability});
    postmaster_->start();
    if (!postmaster_->waitForStarted(10000))
        fail(QStringLiteral("the server did not start"));

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kReadyWaitMs) {
        if (postmaster_->state() == QProcess::NotRunning)
            fail(QStringLiteral("the server ended while starting"));
        // A started process does not yet accept connections, above all while it recovers after
        // kill(). pg_isready exits with 0 only once it does; the host given as a folder makes it
        // ask through the socket there.
        QProcess ready;
        ready.setProcessEnvironment(cleanEnvironment());
        ready.start(kBin + QStringLiteral("pg_isready"),
                    {QStringLiteral("-q"), QStringLiteral("-h"), dir_.path(), QStringLiteral("-p"),
                     QString::number(port_), QStringLiteral("-U"), superuser()});
        if (ready.waitForFinished(10000) && ready.exitStatus() == QProcess::NormalExit &&
            ready.exitCode() == 0)
            return;
        QThread::msleep(50);
    }
    fail(QStringLiteral("the server did not accept connections in time"));
}

// A fast shutdown disconnects the clients, rolls back their open transactions and writes a
// checkpoint, so the next start needs no recovery. Does nothing when the server is not running.
void PostgresServer::stop() {
    if (!isRunning())
        return;
    ::kill(pid_t(postmaster_->processId()), SIGINT); // fast shutdown
    if (!postmaster_->waitForFinished(60000))
        fail(QStringLiteral("the server did not stop"));
    postmaster_.reset();
}

// Ends the server as a crash would, with no checkpoint, so the next start() has to recover from
// the write-ahead log. Call stop() for an orderly end.
void PostgresServer::kill() {
    if (!isRunning())
        return;
    const pid_t postmaster = pid_t(postmaster_->processId());
    // Stopped first, so that it forks no new process while its children are listed.
    ::kill(postmaster, SIGSTOP);
    // The list must be taken while the postmaster lives: once it is gone its children get another
    // parent, and /proc no longer ties them to it.
    const QList<pid_t> children = childrenOf(postmaster);
    for (pid_t child : children)
        ::kill(child, SIGKILL);
    ::kill(postmaster, SIGKILL);
    if (!postmaster_->waitForFinished(30000))
        fail(QStringLiteral("the killed server did not end"));
    postmaster_.reset();
    // The orphans are reaped by whoever adopts them; they only have to be dead.
    QElapsedTimer clock;
    // The 30 seconds are shared by all the children, not granted to each. The wait matters for a
    // restart, since PostgreSQL refuses to start on a data folder whose shared memory old server
    // processes still use.
    clock.start();
    for (pid_t child : children)
        while (alive(child) && clock.elapsed() < 30000)
            QThread::msleep(10);
}

// Also false before the first start and after stop() or kill(), when there is no process object.
bool PostgresServer::isRunning() const {
    return postmaster_ && postmaster_->state() != QProcess::NotRunning;
}

// The address is the loopback TCP one, where a password is demanded; it is not part of the URI and
// comes from a password file.
QString PostgresServer::uri(const QString& user, const QString& database) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user).arg(port_).arg(database);
}

// The host part is empty and the host parameter names the socket folder, so the superuser connects
// locally and needs no password.
QString PostgresServer::adminUri(const QString& database) const {
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4")
        .arg(superuser(), database, dir_.path())
        .arg(port_);
}

QString PostgresServer::psql(const QString& database, const QString& sql) const {
    QProcess psql;
    psql.setProcessEnvironment(cleanEnvironment());
    // ON_ERROR_STOP makes psql exit with an error at the first failing statement; otherwise it
    // would carry on and exit with 0. -X ignores the user's psqlrc, and -q, -A and -t leave bare
    // values without headers or padding.
    psql.start(kBin + QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-d"), adminUri(database), QStringLiteral("-f"),
                QStringLiteral("-")});
    psql.write(sql.toUtf8());
    // The script is read from standard input, so psql ends only once it sees this end of input.
    psql.closeWriteChannel();
    if (!psql.waitForFinished(300000) || psql.exitStatus() != QProcess::NormalExit ||
        psql.exitCode() != 0)
        throw std::runtime_error("psql failed on \"" + sql.toStdString() +
                                 "\": " + psql.readAllStandardError().toStdString());
    QString out = QString::fromUtf8(psql.readAllStandardOutput());
    // Only the last line break goes: "5\n" becomes "5", while breaks between rows stay.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

// Returns psql's exit code instead of throwing on a refused login or statement, so that a test can
// expect the refusal. The output then holds the error text too, as both channels are merged.
int PostgresServer::psqlAs(const QString& user, const QString& database,
                           const QString& passwordFile, const QString& sql, QString* output) const {
    QProcess psql;
    QProcessEnvironment env = cleanEnvironment();
    // Added after the cleaning, which would have removed it with the other PG variables. With -w
    // psql fails rather than prompting when the file has no matching password.
    env.insert(QStringLiteral("PGPASSFILE"), passwordFile);
    psql.setProcessEnvironment(env);
    psql.setProcessChannelMode(QProcess::MergedChannels);
    psql.start(kBin + QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                QStringLiteral("-t"), QStringLiteral("-w"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), uri(user, database),
                QStringLiteral("-c"), sql});
    if (!psql.waitForFinished(60000) || psql.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("psql did not finish");
    if (output)
        *output = QString::fromUtf8(psql.readAll());
    return psql.exitCode();
}

// Runs from the "postgres" database, which initdb always makes, since a connection needs an
// existing one.
void PostgresServer::createDatabase(const QString& name) const {
    psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + sqlName(name));
}

void PostgresServer::createLogin(const QString& name, const QString& password,
                                 const QString& group) const {
    // Both values are filled in by one arg call, so a password containing "%1" is not expanded
    // again.
    QString sql =
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(sqlName(name), sqlLiteral(password));
    // IN ROLE makes the new login a member of the group, which must exist already.
    if (!group.isEmpty())
        sql += QStringLiteral(" IN ROLE ") + sqlName(group);
    psql(QStringLiteral("postgres"), sql);
}

void PostgresServer::writePasswordFile(const QString& path,
                                       const QList<std::pair<QString, QString>>& logins) const {
    QFile file(path);
    // The permissions are narrowed before a password is written, and libpq ignores a password file
    // that group or others can access.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot write the password file " + path.toStdString());
    for (const auto& [login, password] : logins)
        file.write(
            QStringLiteral("127.0.0.1:%1:*:%2:%3\n").arg(port_).arg(login, password).toUtf8());
    // Writes are buffered, so a full disk may show only here.
    if (!file.flush())
        throw std::runtime_error("cannot write the password file " + path.toStdString());
}

QString PostgresServer::log() const {
    QFile file(logFile_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Never returns, so callers need no return after it. The exception type is the one start() catches
// to try another port.
void PostgresServer::fail(const QString& what) const {
    throw std::runtime_error(what.toStdString() + "; server log:\n" + log().toStdString());
}

} // namespace sondix::test
