// Sondix.exe, the survey station: one window, one respondent per process.
#include "sondix/station/frm_encuesta.h"

#include "sondix/platform/application.h"

#include <QApplication>
#include <exception>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::unique_ptr<sondix::station::TFrmEncuesta> window;
    try {
        window = std::make_unique<sondix::station::TFrmEncuesta>();
    } catch (const std::exception& e) {
        sondix::platform::showFatalErrorBox(QString::fromUtf8(e.what()));
        return 1;
    }
    window->show();
    return app.exec();
}
