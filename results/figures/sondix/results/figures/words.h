#pragma once
// Text compared as people mean it, not as it was typed.
#include <QString>
#include <QStringView>

namespace sondix::results {

// The words of a text with case and accents dropped and every run of anything but letters and
// digits made one space: "  Producción / Planta " and "PRODUCCION PLANTA" give the same
// "produccion planta".
QString plainWords(const QString& text);

// Names in the order people count them: each run of digits compared as a number, so "M2-" comes
// before "M10-" ("M02-" and "M2-" side by side), the rest as text.
bool numericLess(QStringView a, QStringView b);

} // namespace sondix::results
