/*
 * Starts a program as a detached process that outlives this one, in the current directory. Success
 * means only that it was launched; its exit code is not awaited.
 */
#include "sondix/platform/shell.h"

#include "sondix/platform/error.h"
#include "sondix/platform/paths.h"

#include <QDir>
#include <QProcess>

namespace sondix::platform {

void shellOpen(const QString& programPath) {
    const QString program = mapPath(programPath);
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(QDir::currentPath());
    if (!process.startDetached())
        throw Error(QStringLiteral("Cannot start \"%1\". %2").arg(program, process.errorString()));
}

} // namespace sondix::platform
