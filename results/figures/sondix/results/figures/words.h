#pragma once
// Text compared as people mean it, not as it was typed.
#include <QString>

namespace sondix::results {

// The words of a text with case and accents dropped and every run of anything but letters and
// digits made one space: "  Producción / Planta " and "PRODUCCION PLANTA" give the same
// "produccion planta".
QString plainWords(const QString& text);

} // namespace sondix::results
