/*
 * Checks an operator's answers and builds a station folder from them. The refusal and warning
 * functions change nothing and return text, so a caller can ask them first; the install functions
 * do the work and report failure by throwing. The kiosk install wraps the plain one, adds two
 * settings files and undoes everything on failure, while the plain one leaves what it made. Folder
 * checks go through mapPath(), so they judge the place on this machine and not the spelling.
 */
#include "sondix/installer/station_install.h"

#include <sondix/central/server.h>
#include <sondix/connection_strings.h>
#include <sondix/platform/error.h>
#include <sondix/platform/files.h>
#include <sondix/platform/paths.h>
#include <sondix/station.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <unistd.h>

namespace sondix::installer {

namespace {

// Walks code points, not UTF-16 units, so a surrogate pair is judged as one character. Tab, CR, LF
// and NUL all count as controls.
bool hasControl(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Control)
            return true;
    }
    return false;
}

// A drive path (C:\...), a share (\\server\...) or a POSIX path.
bool isAbsoluteFolder(const QString& line) {
    // The size test guards the at() calls. "C:\x" passes; "C:" and "C:x" do not, since without the
    // separator they depend on a current folder.
    const bool drive = line.size() >= 3 && line.at(0).isLetter() &&
                       line.at(1) == QLatin1Char(':') &&
                       (line.at(2) == QLatin1Char('\\') || line.at(2) == QLatin1Char('/'));
    return drive || line.startsWith(QStringLiteral("\\\\")) || line.startsWith(QLatin1Char('/'));
}

// A folder as the file system finds it: the longest part of it that exists with its symbolic
// links resolved, then the rest of its names as written.
QString resolvedFolder(const QString& folder) {
    // Moves names from the end of `existing` to the front of `rest` until something exists. With
    // /srv a link to /mnt/data and nothing below it, /srv/a/b becomes /srv/a plus "/b", then /srv
    // plus "/a/b", and the result is /mnt/data/a/b.
    QString existing = QDir::cleanPath(folder);
    QString rest;
    for (;;) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(canonical + rest);
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        // No parent is left to try, as with "/a" or a bare name, so no link can be resolved and
        // the cleaned path stands as written.
        if (slash <= 0)
            return QDir::cleanPath(folder);
        rest.prepend(existing.sliced(slash));
        existing.truncate(slash);
    }
}

// QSaveFile writes to a temporary file and puts it in place only at commit(), so a failure at any
// of the three steps leaves no partly written target.
void writeFile(const QString& mappedPath, const QByteArray& bytes) {
    QSaveFile file(mappedPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw platform::Error(
            QStringLiteral("Cannot write \"%1\": %2").arg(mappedPath, file.errorString()));
}

} // namespace

QString machineNumberRefusal(const QString& machineNumber) {
    // Counts code points, so a character outside the basic plane counts as one where
    // QString::size() would say two.
    const qsizetype length = machineNumber.toUcs4().size();
    if (length > kMaxMachineNumberLength)
        return QStringLiteral("El número de máquina es demasiado largo: tiene %1 caracteres y "
                              "admite a lo sumo %2.")
            .arg(length)
            .arg(kMaxMachineNumberLength);
    if (hasControl(machineNumber))
        return QStringLiteral("El número de máquina no puede contener caracteres de control.");
    return {};
}

QString stationIdentity(const QString& machineNumber) {
    return QStringLiteral("M") + machineNumber + QStringLiteral("-");
}

void installStation(const QString& machineNumber, platform::Connection& cnn) {
    // Fails with "I/O error 183." when the folder is already there: a workstation is installed
    // once, and a second run needs the folder removed first.
    platform::createFolder(kStationFolder);
    // An optional file is skipped only when its source is absent; if it exists and cannot be
    // copied, the install still fails.
    for (const InstallCopy& copy : installCopies()) {
        if (copy.optional && !platform::fileExists(copy.source))
            continue;
        platform::copyFile(copy.source, copy.target);
    }
    // Has to follow the copies, because the table being changed arrives with the copied database.
    // There is no WHERE, so every row of it gets the identity.
    cnn.execute(QStringLiteral("UPDATE tbl_app_consecutivo SET Equipo = ?"),
                {stationIdentity(machineNumber)});
}

// Checks neither the number nor the concentrator line; the caller asks machineNumberRefusal() and
// concentratorRefusal() beforehand.
void installKioskStation(const QString& machineNumber, const QString& concentratorLine,
                         const QString& keyboardLayout, bool touch) {
    const QString folder = platform::mapPath(kStationFolder);
    // A station that exists is refused as the installer refuses it, and left as it is.
    if (QFileInfo::exists(folder))
        throw platform::IOError(183);
    // The existence check stays outside this try: inside it, refusing a station that is already
    // there would reach the catch and delete that station.
    try {
        {
            // The inner block destroys the connection before the settings are written and, when
            // the install throws, before the catch removes the folder holding its database.
            platform::Connection cnn(localConnectionString());
            installStation(machineNumber, cnn);
        }
        writeFile(platform::mapPath(kStationConcentratorFile),
                  concentratorIniLine(concentratorLine).toUtf8() + QByteArrayLiteral("\n"));
        writeFile(folder + QLatin1Char('/') + kStationSettingsName,
                  kioskSettings(keyboardLayout, touch).toUtf8());
    } catch (...) {
        // Everything this run made lives in the folder it made.
        QDir(folder).removeRecursively();
        throw;
    }
}

// "/srv/encuestas" becomes "/srv/encuestas/" and "C:\encuestas" becomes "C:\encuestas\". A line
// that already ends in either separator is returned unchanged.
QString concentratorIniLine(const QString& concentrator) {
    if (central::isServerUri(concentrator) || concentrator.endsWith(QLatin1Char('/')) ||
        concentrator.endsWith(QLatin1Char('\\')))
        return concentrator;
    return concentrator +
           (concentrator.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\'));
}

QString concentratorRefusal(const QString& concentratorLine) {
    if (concentratorLine.trimmed().isEmpty())
        return QStringLiteral("the concentrator is empty");
    if (hasControl(concentratorLine))
        return QStringLiteral("the concentrator holds a line break or another control character");
    if (central::isServerUri(concentratorLine)) {
        try {
            // Reports a bad URI by throwing, and the message becomes the refusal text.
            central::checkServerUri(concentratorLine);
        } catch (const platform::Error& e) {
            return e.message();
        }
        return {};
    }
    if (!isAbsoluteFolder(concentratorLine))
        return QStringLiteral("the concentrator folder \"%1\" is relative; give a whole path "
                              "(/srv/encuestas/, \\\\servidor\\encuestas\\, C:\\...)")
            .arg(concentratorLine);
    return {};
}

QString stationFolderRefusal(const QString& concentratorLine) {
    if (central::isServerUri(concentratorLine))
        return {};
    QString folder;
    try {
        folder = resolvedFolder(platform::mapPath(concentratorLine));
    } catch (const platform::Error&) {
        return {}; // names no place: concentratorWarnings() says so
    }
    // Both sides pass through the same mapping and link resolution, which is what lets plain
    // string comparison decide below.
    const QString station = resolvedFolder(platform::mapPath(kStationFolder));
    if (folder == station)
        return QStringLiteral("%1 is the station's own folder: the station would forward every "
                              "response into its own database; give the folder or server the "
                              "site's stations forward to")
            .arg(concentratorLine);
    // The added slash keeps a sibling out: with the station at /x/est, /x/est/sub is inside but
    // /x/est2 is not.
    if (folder.startsWith(station + QLatin1Char('/')))
        return QStringLiteral("%1 lies inside the station's own folder %2, which goes when the "
                              "station is removed; give the folder or server the site's stations "
                              "forward to")
            .arg(concentratorLine, station);
    return {};
}

// Each test relies on the one before it and returns at once, so the list holds one warning at
// most.
QStringList concentratorWarnings(const QString& concentratorLine) {
    if (central::isServerUri(concentratorLine))
        return {};
    QString folder;
    try {
        folder = platform::mapPath(concentratorLine);
    } catch (const platform::Error& e) {
        return {QStringLiteral("the concentrator \"%1\" names no place: %2")
                    .arg(concentratorLine, e.message())};
    }
    const QFileInfo info(folder);
    if (!info.isDir())
        return {QStringLiteral("the concentrator folder %1 does not exist (yet); the station "
                               "keeps its rows until it can forward them")
                    .arg(folder)};
    // Creating a file in a folder takes both write and search permission on it, hence the two
    // flags.
    if (access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return {QStringLiteral("the concentrator folder %1 cannot be written by this user; the "
                               "station keeps its rows until it can forward them")
                    .arg(folder)};
    if (!QFileInfo::exists(folder + QLatin1Char('/') + kDatabaseFileName))
        return {QStringLiteral("the concentrator folder %1 holds no %2 yet; make one with "
                               "sondix-mkdb")
                    .arg(folder, kDatabaseFileName)};
    return {};
}

// The layout goes into the text as given, without a check or quoting.
QString kioskSettings(const QString& keyboardLayout, bool touch) {
    return QStringLiteral("; sondix.ini de un puesto de quiosco, escrito por sondix-puesto.\n"
                          "[Estacion]\n"
                          "; Tras 120 segundos sin actividad, un aviso de 30 segundos y de nuevo "
                          "la portada.\n"
                          "Inactividad=120\n"
                          "Aviso=30\n"
                          "; La ventana ampliada a toda la pantalla.\n"
                          "Escala=pantalla\n"
                          "; La distribución del teclado de la sesión del quiosco.\n"
                          "Teclado=") +
           keyboardLayout +
           QStringLiteral("\n; si: cada opción se marca tocando su casilla y los comentarios "
                          "se escriben con un teclado en pantalla.\n"
                          "Tactil=") +
           (touch ? QStringLiteral("si") : QStringLiteral("no")) + QLatin1Char('\n');
}

} // namespace sondix::installer
