#pragma once
// The staff list given with --plantilla: a CSV of headcounts, a headcount last on each line
// ("PRODUCCION,120" or "PRODUCCION;120").
//
// The groups a line counts are named by the cells before its headcount, in the columns a first
// line (the header) names: "Departamento", "Planta", "Turno", in any order, as the report names
// them. A file of two columns needs no header, or one whose first cell is anything but "Planta"
// or "Turno": its groups are departments, as they always were. A cell names a group by its
// caption, whatever its case, accents and spacing ("Producción" is PRODUCCION, "Linea Roble" is
// LÍNEA ROBLE), or by its stored number; an empty cell names none (the line counts that column's
// groups not at all). So one file can give HR's roster summed per department × plant × shift,
// one line each, or separate lines of department totals, plant totals and shift totals. A line
// naming a plant and a shift also counts their crew (the crossed breakdown "Planta-Turno"), one
// naming a department and a shift the department's crew ("Departamento-Turno").
//
// Nobody may be counted twice: every line naming a column names the same columns (department
// lines alone and department × plant × shift lines together would add each department's people
// up twice), and each such form of line adds up to the same total (the whole staff). A first
// line whose headcount is not a number is the header.
#include <QHash>
#include <QString>
#include <optional>

namespace sondix::results {

// Headcounts by breakdown: Breakdown::key() ("Departamento", "Planta", and for two columns named
// on one line "Planta-Turno" or "Departamento-Turno", as a crossed breakdown is keyed) -> a
// group's value (a crossed group's crossedValue(), tally.h) -> its people. A group the list does
// not count is absent.
using StaffList = QHash<QString, QHash<int, int>>;

// Throws platform::Error naming the file and, where there is one, the line: an unknown column,
// group or number, a group given twice, a line of other columns than the header's, lines that
// would count someone twice, or forms of line adding up to different totals.
StaffList readStaffList(const QString& path);

// The headcount of a breakdown's group, or nothing when the list does not count it.
std::optional<int> headcountOf(const StaffList& list, const QString& breakdownKey, int value);

} // namespace sondix::results
