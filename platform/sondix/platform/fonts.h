#pragma once
// The font family of both programs' windows: "Tahoma" from the TrueType files that come with the
// system's Windows-compatible fonts when they are there, else a close sans face that is installed.
// The family is chosen once and explicitly, so that Qt never spends start-up time looking for a
// substitute of a missing family.
#include <QString>

namespace sondix::platform {

QString windowFontFamily();

} // namespace sondix::platform
