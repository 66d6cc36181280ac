/*
 * Replaces this process with the compositor, which inherits the environment prepared here; the
 * layout must therefore be set before execvp().
 */
#include "sondix/kiosk/session.h"

#include "sondix/station_settings.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace sondix::kiosk {

QString runSession(const QString& supervisorProgram) {
    const QString layout = readStationSettings().settings.keyboardLayout;
    if (!layout.isEmpty())
        setenv("XKB_DEFAULT_LAYOUT", layout.toLatin1().constData(), 1);
    // argv points into these arrays, so they have to stay alive and unchanged until the exec.
    QByteArray supervisor = QFile::encodeName(supervisorProgram);
    QByteArray cage("cage");
    QByteArray decorations("-d");
    QByteArray end("--");
    char* argv[] = {cage.data(), decorations.data(), end.data(), supervisor.data(), nullptr};
    execvp(cage.constData(), argv);
    // Reached only when execvp() failed, with errno holding its reason.
    return QStringLiteral("cannot start cage: %1")
        .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace sondix::kiosk
