#pragma once
// The two tables of DBEncuesta.mdb, columns in their stored order. The concentrator receives
// each response by position, so this order is part of the file format.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

namespace sondix::schema {

enum class ColumnType {
    Text255,   // Unicode text, at most 255 characters
    Integer,   // 32-bit signed integer
    Memo,      // long Unicode text
    AutoNumber // auto-increment integer assigned by the database, read-only
};

struct Column {
    QString name;
    ColumnType type;
};

struct Table {
    QString name;
    QList<Column> columns;
};

inline const QString kResponses = QStringLiteral("tbl_app_datos");
inline const QString kCounter = QStringLiteral("tbl_app_Consecutivo");

// tbl_app_datos in its stored order, as runs of columns: one column named `name` (`count` 0), or
// `name` numbered from 1 to `count` (P1 .. P82). Every count of the response row follows from it.
struct ColumnRun {
    std::string_view name;
    int count;
    ColumnType type;
};
inline constexpr std::array<ColumnRun, 9> kResponseRuns{{
    {"Id", 0, ColumnType::Text255},
    {"Planta", 0, ColumnType::Integer},
    {"Turno", 0, ColumnType::Integer},
    {"Clasificacion", 0, ColumnType::Integer},
    {"Departamento", 0, ColumnType::Integer},
    {"P", 82, ColumnType::Integer},
    {"C", 27, ColumnType::Integer},
    {"Comentarios", 0, ColumnType::Memo},
    {"Comentarios2", 0, ColumnType::Memo},
}};

// How many columns of the response row are of `type`.
constexpr int responseColumnsOf(ColumnType type) {
    int columns = 0;
    for (const ColumnRun& run : kResponseRuns)
        if (run.type == type)
            columns += run.count > 0 ? run.count : 1;
    return columns;
}

// The response row: the Id, then the answer values (Planta .. C27), then the two comments.
inline constexpr int kAnswerColumnCount = responseColumnsOf(ColumnType::Integer);
inline constexpr int kCommentColumnCount = responseColumnsOf(ColumnType::Memo);
inline constexpr int kResponseColumnCount = 1 + kAnswerColumnCount + kCommentColumnCount;
inline constexpr int kFirstAnswerColumn = 1;
inline constexpr int kFirstCommentColumn = kFirstAnswerColumn + kAnswerColumnCount;

// The runs are in that order: one Id, the integers, the comments, and nothing else.
constexpr bool responseRunsInRowOrder() {
    int rank = 0; // 0: the Id, 1: answers, 2: comments
    for (std::size_t i = 0; i < kResponseRuns.size(); ++i) {
        const ColumnType type = kResponseRuns[i].type;
        const int next = type == ColumnType::Text255 ? 0 : type == ColumnType::Integer ? 1 : 2;
        if ((type == ColumnType::Text255) != (i == 0) || type == ColumnType::AutoNumber ||
            next < rank)
            return false;
        rank = next;
    }
    return true;
}
static_assert(responseRunsInRowOrder() && responseColumnsOf(ColumnType::Text255) == 1);

// tbl_app_datos: the columns of kResponseRuns.
const Table& responses();
// tbl_app_Consecutivo: ID, Equipo, Consecutivo.
const Table& counter();

// The most characters a Text255 column holds.
inline constexpr int kText255Length = 255;

// CREATE TABLE statement of one table.
QString createStatement(const Table& table);

// The index on tbl_app_datos(Id) that keeps looking a response up flat in a large concentrator.
// "IF NOT EXISTS": our tools add it to concentrators made before it.
QString responsesIdIndexStatement();

// Everything a fresh DBEncuesta.mdb holds: both tables, the Id index and one counter row with an
// empty Equipo and Consecutivo 1.
QStringList freshDatabaseStatements();

} // namespace sondix::schema
