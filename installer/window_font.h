#pragma once
// The window font of the design: Tahoma, 11 pixels high (8 points at 96 DPI).
#include <QFont>

namespace sondix::installer {

// Tahoma when the system has it, else a close sans face at the same size (platform/fonts.h).
QFont windowFont();

} // namespace sondix::installer
