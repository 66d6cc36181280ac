#pragma once
#include <QString>

namespace sondix::platform {

// Starts a program file (Windows-style path, mapped) the way the shell's "open" verb does, with
// the normal show state, no parameters and the current working folder. Does not wait. Throws
// Error naming the file, with the system's reason, when the program cannot be started (missing,
// not executable, not a program).
void shellOpen(const QString& programPath);

} // namespace sondix::platform
