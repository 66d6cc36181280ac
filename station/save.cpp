// The save as the window runs it: the saving page and its gauge stay on screen while the
// station's save (station_save) stores and forwards a copy of the answers on a thread of the
// pool.
#include "sondix/station/click_area.h"
#include "sondix/station/frm_encuesta.h"

#include "sondix/platform/application.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace sondix::station {

namespace {

struct SaveResult {
    StationSave::Outcome outcome;
    std::exception_ptr failure;
};

} // namespace

void TFrmEncuesta::GuardarDatos() {
    // The database work runs off the window's thread, so the window keeps painting the saving
    // page even while the concentrator is locked (up to its 200-second time-out). The save gets
    // the answers by value and the gauge by queued calls: nothing it touches is the window's.
    // The next control does nothing meanwhile, by its own state and not only because the
    // saving page is none of its pages.
    Image2->setEnabled(false);
    saving_ = true;
    StationSave* save = save_.get();
    QProgressBar* gauge = Pb;
    QFutureWatcher<SaveResult> watcher;
    QEventLoop waiting;
    connect(&watcher, &QFutureWatcherBase::finished, &waiting, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([save, gauge, answers = model_] {
        SaveResult result;
        try {
            result.outcome = save->save(answers, [gauge](int position, int maximum) {
                QMetaObject::invokeMethod(
                    gauge,
                    [gauge, position, maximum] {
                        gauge->setMaximum(maximum);
                        gauge->setValue(position);
                    },
                    Qt::QueuedConnection);
            });
        } catch (...) {
            result.failure = std::current_exception();
        }
        return result;
    }));
    // The finished signal is queued after every progress step, so the gauge shows the last one
    // when the wait ends.
    waiting.exec();
    const SaveResult result = watcher.result();
    saving_ = false;
    Image2->setEnabled(true);

    if (endRequested_) {
        // Asked to end during the save: every transaction is over, nothing more is shown.
        leave();
        return;
    }
    // An error before the forwarding goes on to the standard error box; the saving page stays.
    if (result.failure)
        std::rethrow_exception(result.failure);
    if (result.outcome.forwarding != StationSave::Forwarding::NoConcentratorFile)
        Memo2->setPlainText(result.outcome.concentratorFileLines.join(QLatin1Char('\n')));
    if (result.outcome.forwarding == StationSave::Forwarding::Failed ||
        result.outcome.stationDamaged) {
        // The row stays on the station, or the station's own file is damaged (sondix.log says
        // which): the facilitator is told; the respondent goes on to the thanks page.
        platform::showMessage(QStringLiteral(
            "No se pudieron enviar los datos al concentrador, por favor reportalo al facilitador"));
    }
}

} // namespace sondix::station
