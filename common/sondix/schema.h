#pragma once
// The two tables of DBEncuesta.mdb, columns in their stored order. The concentrator receives
// each response by position, so this order is part of the file format.
#include <QList>
#include <QString>
#include <QStringList>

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

// tbl_app_datos: Id, Planta, Turno, Clasificacion, Departamento, P1..P82, C1..C27,
// Comentarios, Comentarios2 (116 columns).
const Table& responses();
// tbl_app_Consecutivo: ID, Equipo, Consecutivo.
const Table& counter();

inline constexpr int kResponseColumnCount = 116;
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
