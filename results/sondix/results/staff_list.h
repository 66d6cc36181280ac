#pragma once
// The staff list given with --plantilla: a CSV of department and headcount, one department a
// line ("PRODUCCION,120" or "PRODUCCION;120"), named by its caption or its stored number. A
// caption matches whatever its case, accents and spacing ("Producción" is PRODUCCION). A first
// line whose headcount is not a number is a header.
#include <QHash>
#include <QString>

namespace sondix::results {

// Department value -> headcount. Throws platform::Error naming the file and line on an unknown
// department, a bad number or a department given twice.
QHash<int, int> readStaffList(const QString& path);

} // namespace sondix::results
