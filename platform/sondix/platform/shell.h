#pragma once
#include <QString>

namespace sondix::platform {

// Starts a program file (Windows-style path, mapped) the way the shell's "open" verb does, with
// the normal show state, no parameters and the current working folder. Does not wait; the
// result tells only whether the start was handed off, and callers may ignore it.
bool shellOpen(const QString& programPath);

} // namespace sondix::platform
