#pragma once
// The font family of both programs' windows: "Tahoma" from the TrueType files that come with the
// system's Windows-compatible fonts when they are there, else a close sans face that is installed.
// The family is chosen once and explicitly, so that Qt never spends start-up time looking for a
// substitute of a missing family.
#include <QString>

namespace sondix::platform {

QString windowFontFamily();

// Reads the system's font configuration (its files and its caches of the installed fonts, about
// 6 ms) and registers the Tahoma files with it, so that Qt's font database, filled later, finds
// it all read and windowFontFamily() adds nothing. It uses fontconfig alone, nothing of Qt: a
// program may call it on a thread of its own while its QApplication starts.
void readFontConfiguration();

} // namespace sondix::platform
