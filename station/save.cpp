// The save as the window runs it: the saving page and its gauge stay on screen while the
// station's save (station_save) stores and forwards the response on a thread of its own.
#include "sondix/station/frm_encuesta.h"

#include "sondix/platform/application.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <exception>
#include <thread>

namespace sondix::station {

void TFrmEncuesta::GuardarDatos() {
    // The database work runs off the window's thread, so the window keeps painting the saving
    // page even while the concentrator is locked (up to its 200-second time-out). The gauge moves
    // with every progress step of the save; input still reaches the window, where nothing on the
    // saving page reacts to it.
    StationSave::Outcome outcome;
    std::exception_ptr failure;
    QEventLoop waiting;
    std::thread worker([&] {
        try {
            outcome = save_->save(model_, [this](int position, int maximum) {
                QMetaObject::invokeMethod(
                    Pb,
                    [this, position, maximum] {
                        Pb->setMaximum(maximum);
                        Pb->setValue(position);
                    },
                    Qt::QueuedConnection);
            });
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted after every progress step, so the gauge shows the last one when the wait ends.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    worker.join();

    // An error before the forwarding goes on to the standard error box; the saving page stays.
    if (failure)
        std::rethrow_exception(failure);
    if (outcome.forwarding != StationSave::Forwarding::NoConcentratorFile)
        Memo2->setPlainText(outcome.concentratorFileLines.join(QLatin1Char('\n')));
    if (outcome.forwarding == StationSave::Forwarding::Failed) {
        // The row stays on the station; the respondent goes on to the thanks page.
        platform::showMessage(QStringLiteral(
            "No se pudieron enviar los datos al concentrador, por favor reportalo al facilitador"));
    }
}

} // namespace sondix::station
