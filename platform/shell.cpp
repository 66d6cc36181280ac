#include "sondix/platform/shell.h"

#include "sondix/platform/paths.h"

#include <QDir>
#include <QProcess>

namespace sondix::platform {

bool shellOpen(const QString& programPath) {
    return QProcess::startDetached(mapPath(programPath), {}, QDir::currentPath());
}

} // namespace sondix::platform
