#pragma once
// One mapping from the Windows-style paths the programs use to paths of this system.
//   "C:\dir\file" (either case)   -> $XDG_DATA_HOME/sondix/drive_c/dir/file
//   "\\server\share\rest"         -> $XDG_DATA_HOME/sondix/unc/server/share/rest
//   "\dir"                        -> the root of drive C, the system drive
//   "/abs/posix"                  -> unchanged
//   ".\file", "file"              -> relative to the working folder (backslashes -> slashes)
// XDG_DATA_HOME defaults to ~/.local/share. Nothing is trimmed. As on Windows, "..", "." and
// doubled separators are resolved inside a drive or share path, and ".." stops at the drive's
// root or at "\\server\share": such a path never leaves its drive or share. On Windows it is the
// identity.
#include <QString>
#include <optional>

namespace sondix::platform {

// Throws Error for a UNC path that does not name both a server and a share ("\\server",
// "\\..\..\tmp"): it names no place.
QString mapPath(const QString& windowsPath);

// True for a path that names no place by itself: empty, "file", " \\srv\x", ".\dir", "C:dir"
// (relative to drive C's current folder). A drive with its root ("C:\dir"), a UNC path, a rooted
// "\dir" and a POSIX "/dir" are not relative.
bool isRelativePath(const QString& windowsPath);

// The drive letter of a path that starts with one ("C:\x", "c:x", "C:"): an ASCII letter and ":".
std::optional<QChar> driveLetterOf(const QString& windowsPath);

// The folder that stands for a drive letter ("c" or "C" -> .../drive_c).
QString driveFolder(QChar driveLetter);

} // namespace sondix::platform
