// Sondix.exe, the survey station: one window, one respondent per process.
#include "sondix/station/end_signals.h"
#include "sondix/station/frm_encuesta.h"
#include "sondix/station/station_stage.h"
#include "sondix/station/station_start.h"

#include "sondix/platform/application.h"
#include "sondix/station.h"
#include "sondix/station_log.h"
#include "sondix/station_settings.h"

#include <QApplication>
#include <exception>
#include <memory>

int main(int argc, char** argv) {
    using namespace sondix::station;
    sondix::platform::prepareRuntimeDirectory();
    // The station's own settings, read once; whatever of them could not be used is named in
    // sondix.log, and the station starts with its defaults in their place.
    const sondix::StationSettingsRead settings = sondix::readStationSettings();
    for (const QString& ignored : settings.ignored)
        sondix::appendToStationLog(sondix::stationNoteLine(QDateTime::currentDateTime(), ignored));
    if (settings.settings.scaleToScreen)
        scaleNextApplicationToScreen(argc, argv);

    StationStart start;
    QApplication app(argc, argv);
    start.applicationStarted();
    std::unique_ptr<TFrmEncuesta> window;
    try {
        window = std::make_unique<TFrmEncuesta>(settings.settings, start.takeStationDatabase());
    } catch (const std::exception& e) {
        // Said in sondix.log too: under the kiosk session the station is started again, and
        // the log tells why each start ended.
        sondix::appendToStationLog(sondix::stationLogLine(
            QDateTime::currentDateTime(), QStringLiteral("La estación no pudo iniciar"), e,
            {sondix::databasePassword()}));
        sondix::platform::showFatalErrorBox(QString::fromUtf8(e.what()));
        return 1;
    }
    // SIGTERM and SIGINT end the station cleanly, never in the middle of a save.
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::endRequested, window.get(),
                     &TFrmEncuesta::requestEnd);
    if (!settings.settings.scaleToScreen) {
        window->show();
        return app.exec();
    }
    // The stage owns the window from here on.
    StationStage stage(window.release());
    stage.showOnScreen();
    return app.exec();
}
