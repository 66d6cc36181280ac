#pragma once
// The window font of the design: Tahoma, 11 pixels high (8 points at 96 DPI).
#include <QFont>

namespace sondix::installer {

// Tahoma from the bundled TrueType file when it is there; otherwise the platform's own sans face
// at the same size, so that no font search takes place.
QFont windowFont();

} // namespace sondix::installer
