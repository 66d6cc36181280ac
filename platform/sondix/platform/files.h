#pragma once
// File operations the programs need. Every path argument is a Windows-style path and goes
// through mapPath().
#include <QString>
#include <QStringList>

namespace sondix::platform {

bool fileExists(const QString& path);

// The whole text file as lines. A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE and is
// dropped; without one, bytes that are valid UTF-8 are read as UTF-8 and any others as
// Windows-1252, the 8-bit code page of the Spanish Windows systems that write these files.
// Lines end with CR LF, LF or CR. An empty file reads as one empty line. Throws Error naming the
// file when it cannot be read.
QStringList readTextLines(const QString& path);
// The lines of a text file's bytes, decoded and split as readTextLines does.
QStringList textLines(const QByteArray& bytes);

// Creates one folder. Throws IOError: 183 when it exists, 3 when the parent is missing,
// 5 when access is denied (other failures map to the nearest Windows number). A drive's root
// folder, which always exists on Windows, is made first when the mapping lacks it.
void createFolder(const QString& path);

// Copies a file, replacing the target. Throws Error naming both files, with the reason, when
// the source cannot be read or the target cannot be written; the old target then stays whole.
void copyFile(const QString& source, const QString& target);

} // namespace sondix::platform
