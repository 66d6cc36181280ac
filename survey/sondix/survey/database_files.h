#pragma once
// Where station databases are found: the sources that sondix-collect and sondix-report read.
#include <QString>
#include <QStringList>

namespace sondix::survey {

// The database files a source argument (Windows or POSIX form) stands for: the file itself, or
// every DBEncuesta.mdb under a folder, at any depth, its name matched without regard to case,
// in path order. A folder holding none gives none; a path that does not exist is kept, so that
// opening it reports the failure.
QStringList databaseFilesOf(const QString& sourceArgument);

} // namespace sondix::survey
