#pragma once
// Our stand-in for the database components: a connection opened from a connection string, and a
// query over one table with a static cursor. SQLite underneath. Every failure is a DatabaseError
// whose text holds the engine's message, what was being done and which file.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

struct sqlite3;

namespace sondix::platform {

class Connection {
public:
    Connection();
    explicit Connection(const QString& connectionString);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Moves the connection, open or not; a Query set on the one moved from must be set again.
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;

    // Replaces the whole string. Only allowed while closed.
    void setConnectionString(const QString& connectionString);
    QString connectionString() const;

    // Seconds a command waits on a locked file before it fails; 0 means the default (30 s).
    void setCommandTimeout(int seconds);
    int commandTimeout() const;

    // Opens the file named by "Data Source" (through mapPath). Never creates a file. Fails when
    // the provider is not "Microsoft.Jet.OLEDB.4.0", the file is missing, unreachable, no
    // database of ours, the password is wrong, or the file stays locked past the time-out.
    void open();
    // Closes; no effect on a closed connection.
    void close();
    bool isOpen() const;

    // The mapped file of the open connection (for messages).
    QString fileName() const;
    // Throws when the connection's path no longer names the file it has open (its device and
    // inode against the open file's): the file was replaced, moved or deleted since it was
    // opened, and whatever the connection writes or reads is another file's. `action` is named
    // in the message. No effect on a closed connection.
    void checkSameFile(const QString& action) const;

    // Runs one command with "?" placeholders; values are bound in order (int, QString, or a null
    // QVariant). Opens the connection first when it is closed. Any result set is discarded.
    void execute(const QString& command, const QList<QVariant>& values = {});

    sqlite3* handle() const; // for Query only

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// "select * from <table>" with a static cursor. Opening reads the column list and the first row
// only: it never reads every stored row. Names match without regard to case.
class Query {
public:
    Query();
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setConnection(Connection* connection);
    void setSql(const QString& sql);

    void open();
    void close(); // no effect on a closed query
    bool isOpen() const;

    int fieldCount() const;
    QString fieldName(int index) const;
    bool hasCurrentRow() const; // false on an empty result

    // Values of the current (or pending) row. NULL reads as "" or 0.
    QString asText(const QString& field) const;
    int asInteger(const QString& field) const;
    QVariant value(const QString& field) const; // a null QVariant for NULL

    // A row already pending is posted first when it was changed, else dropped.
    void append(); // new row, every column NULL
    void edit();   // current row; on none: append(). No effect while a row is pending.
    // int, QString or null. The table's integer primary key is assigned by the database and
    // cannot be set.
    void setField(const QString& field, const QVariant& v);
    // Stores the pending row; it becomes the current row, read back from the file. A change
    // lands only while the changed columns still hold what was read (optimistic locking):
    // otherwise the post fails and the row stays pending.
    void post();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A fresh database file holding the salted hash of the password, built by the given statements in
// one transaction. Refuses to overwrite an existing file; leaves no file behind on failure.
// The path goes through mapPath.
void createDatabase(const QString& path, const QString& password, const QStringList& statements);

} // namespace sondix::platform
