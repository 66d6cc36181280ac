#pragma once
// Prepared statements over an open Connection, for work on many rows: a forward-only reader and
// a command run again and again with new values. Both open the connection when it is closed and
// own their prepared statement; the connection must outlive them. Values are bound in order as
// Connection::execute binds them (int, QString, QByteArray, double or a null QVariant).
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <span>

namespace sondix::platform {

class Connection;

// The rows of one SELECT, read one at a time: nothing is loaded ahead of next().
//   Rows rows(connection, "SELECT a, b FROM t WHERE c = ?", {value});
//   while (rows.next()) use(rows.asText(0), rows.asInteger(1));
class Rows {
public:
    Rows(Connection& connection, const QString& sql, const QList<QVariant>& values = {});
    ~Rows();
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    // Moves to the next row; false when there is none left.
    bool next();
    // Starts over with new values for the same statement.
    void rebind(const QList<QVariant>& values);

    int columnCount() const;
    QString columnName(int column) const;

    // The current row's values. NULL reads as a null QVariant, as "" and as 0.
    QVariant value(int column) const;
    QString asText(int column) const;
    // Refuses a value that is no 32-bit integer (nor a text holding one).
    int asInteger(int column) const;
    // asInteger of the columns from `first` on, one for each place of `out`: a whole row of
    // integers in one call.
    void asIntegers(int first, std::span<int> out) const;
    // Whether the column holds exactly this value, compared as stored: an INTEGER equal to the
    // number, a TEXT equal to the text (NULL equals neither).
    bool equals(int column, qlonglong number) const;
    bool equals(int column, const QString& text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One command prepared once and run for each set of values; any result set is discarded.
class Command {
public:
    Command(Connection& connection, const QString& sql);
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    void execute(const QList<QVariant>& values);
    // Rows the last execute inserted, changed or deleted.
    int changes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sondix::platform
