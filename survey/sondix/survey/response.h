#pragma once
// One stored response in the form the concentrator receives it, and how it is read from a
// database. A response is identified by its whole row: two rows are one response exactly when
// every value is equal, so a station's row and its forwarded copy are one, while two rows that
// share an Id but differ elsewhere (two workstations given one machine number) are two.
#include "sondix/schema.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>

namespace sondix::platform {
class Connection;
class Query;
class Rows;
} // namespace sondix::platform

namespace sondix::survey {

struct Response {
    static constexpr int kAnswerCount = schema::kAnswerColumnCount; // Planta ... C27

    QString id;
    std::array<int, kAnswerCount> answers{};                   // in column order
    std::array<QString, schema::kCommentColumnCount> comments; // never empty

    bool operator==(const Response&) const = default;

    // The values of every column in order, as they are bound to the insert.
    QList<QVariant> values() const;
    // SHA-256 of the whole row in a canonical encoding (each value tagged with its type and
    // length), the same on every machine and in every run: equal exactly when the rows are.
    QByteArray digest() const;
    // The same 32 bytes, in place.
    using Digest = std::array<char, 32>;
    Digest rawDigest() const;
};

// A comment as it travels: an empty one as "Sin Comentarios", any other unchanged.
QString forwardedComment(const QString& stored);

// The forwarded form of a stored row: the current row of a query on tbl_app_datos, or a row of
// the columns in schema order (as readResponses selects them). Text and integers are read as
// the station reads them (NULL as "" and 0).
Response forwardedForm(const platform::Query& stored);
Response forwardedForm(const platform::Rows& stored);

// Streams every row of the database's tbl_app_datos, in stored order, in forwarded form. The
// columns are read by name, so a table with them in another order reads the same.
void readResponses(platform::Connection& connection,
                   const std::function<void(const Response&)>& each);
QList<Response> readResponses(platform::Connection& connection);

// "INSERT INTO tbl_app_datos VALUES (?, ...)": the one insert a concentrator receives, naming
// no columns, the values matched to the table's columns by position.
QString insertCommand();

} // namespace sondix::survey

// Moved in memory as a whole when a list of responses grows.
Q_DECLARE_TYPEINFO(sondix::survey::Response, Q_RELOCATABLE_TYPE);
