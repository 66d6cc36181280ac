/*
 * Turns a stored database row into a Response in forwarded form, and gives that response as bind
 * values for an insert or as a SHA-256 digest. Both forwardedForm overloads go through one
 * builder, so a query's current row and a streamed row get the same treatment of empty comments.
 * Id, answers, comments is the order that reading, values() and the digest share; changing it in
 * one place breaks the match with the others.
 */
#include "sondix/survey/response.h"

#include "sondix/platform/database.h"
#include "sondix/platform/statements.h"
#include "sondix/schema.h"

#include <QStringList>
#include <nettle/sha2.h>
#include <span>

namespace sondix::survey {

namespace {

// Builds the forwarded form from a reader of text by column position and one of the answers'
// integers, all at once.
template <typename Text, typename Integers>
Response build(const Text& text, const Integers& integers) {
    Response response;
    response.id = text(0);
    // The span covers the response's own array, so the reader fills the answers in place: one call
    // for Rows, one lookup per column for a Query.
    integers(std::span<int>(response.answers));
    for (int i = 0; i < schema::kCommentColumnCount; ++i)
        response.comments[static_cast<std::size_t>(i)] =
            forwardedComment(text(schema::kFirstCommentColumn + i));
    return response;
}

QString columnName(int position) {
    return schema::responses().columns.at(position).name;
}

// The canonical encoding, fed to the hash piece by piece (no copy of the whole row): a text is
// 'T', its UTF-8 length as 4 bytes big-endian and its UTF-8 bytes; an integer is 'I' and its
// 4 bytes big-endian.
char* putTagged(char* out, char tag, quint32 value) {
    *out++ = tag;
    // Highest byte first, whatever the machine's byte order: 300 is written as 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        *out++ = static_cast<char>((value >> shift) & 0xffu);
    return out;
}

void hashBytes(sha256_ctx& context, const char* bytes, qsizetype size) {
    char header[5];
    // The length goes in ahead of the bytes, so the neighbouring texts "ab", "c" and "a", "bc"
    // hash differently.
    putTagged(header, 'T', static_cast<quint32>(size));
    sha256_update(&context, sizeof header, reinterpret_cast<const std::uint8_t*>(header));
    sha256_update(&context, static_cast<std::size_t>(size),
                  reinterpret_cast<const std::uint8_t*>(bytes));
}

void hashText(sha256_ctx& context, const QString& text) {
    // A short text of ASCII only (an Id, most comments) is its own UTF-8: no copy made on the heap.
    constexpr qsizetype kShort = 256;
    if (text.size() <= kShort) {
        char ascii[kShort];
        qsizetype size = 0;
        for (const QChar c : text) {
            if (c.unicode() >= 0x80)
                break;
            ascii[size++] = static_cast<char>(c.unicode());
        }
        // The sizes differ if the loop stopped at a non-ASCII character; the partial copy is then
        // dropped and the whole text converted below. An empty text passes here and hashes as its
        // header alone.
        if (size == text.size()) {
            hashBytes(context, ascii, size);
            return;
        }
    }
    const QByteArray utf8 = text.toUtf8();
    hashBytes(context, utf8.constData(), utf8.size());
}

} // namespace

QList<QVariant> Response::values() const {
    QList<QVariant> values;
    values.reserve(schema::kResponseColumnCount);
    values.append(id);
    for (const int answer : answers)
        values.append(answer);
    for (const QString& comment : comments)
        values.append(comment);
    return values;
}

QByteArray Response::digest() const {
    const Digest bytes = rawDigest();
    // The QByteArray makes its own copy, since the local array ends with this call.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

Response::Digest Response::rawDigest() const {
    static_assert(std::tuple_size_v<Digest> == SHA256_DIGEST_SIZE);
    sha256_ctx context;
    sha256_init(&context);
    hashText(context, id);
    // Five bytes per answer, one tag and four of value. The whole buffer is hashed, so the loop
    // has to fill it exactly.
    char integers[5 * kAnswerCount];
    char* out = integers;
    for (const int answer : answers)
        out = putTagged(out, 'I', static_cast<quint32>(answer));
    sha256_update(&context, sizeof integers, reinterpret_cast<const std::uint8_t*>(integers));
    for (const QString& comment : comments)
        hashText(context, comment);
    Digest result;
    sha256_digest(&context, SHA256_DIGEST_SIZE, reinterpret_cast<std::uint8_t*>(result.data()));
    return result;
}

QString forwardedComment(const QString& stored) {
    return stored.isEmpty() ? QStringLiteral("Sin Comentarios") : stored;
}

Response forwardedForm(const platform::Query& stored) {
    // Looks each column up by name, so the order of columns in the query's result does not matter.
    return build([&](int column) { return stored.asText(columnName(column)); },
                 [&](std::span<int> answers) {
                     for (std::size_t i = 0; i < answers.size(); ++i)
                         answers[i] = stored.asInteger(
                             columnName(schema::kFirstAnswerColumn + static_cast<int>(i)));
                 });
}

// Reads by position, so the select behind these rows must list the columns in schema order.
Response forwardedForm(const platform::Rows& stored) {
    return build(
        [&](int column) { return stored.asText(column); },
        [&](std::span<int> answers) { stored.asIntegers(schema::kFirstAnswerColumn, answers); });
}

void readResponses(platform::Connection& connection,
                   const std::function<void(const Response&)>& each) {
    QStringList columns;
    for (const schema::Column& column : schema::responses().columns)
        columns.append(QLatin1Char('"') + column.name + QLatin1Char('"'));
    platform::Rows rows(connection,
                        QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid")
                            .arg(columns.join(QStringLiteral(", ")), schema::kResponses));
    // Each response is a temporary that lives only for the call; a callback that wants to keep it
    // must copy it, as the list overload does.
    while (rows.next())
        each(forwardedForm(rows));
}

QList<Response> readResponses(platform::Connection& connection) {
    QList<Response> responses;
    readResponses(connection, [&](const Response& response) { responses.append(response); });
    return responses;
}

QString insertCommand() {
    QStringList marks;
    // One mark per schema column, in step with values(): three columns would give "VALUES
    // (?,?,?)".
    for (int i = 0; i < schema::kResponseColumnCount; ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO %1 VALUES (%2)")
        .arg(schema::kResponses, marks.join(QLatin1Char(',')));
}

} // namespace sondix::survey
