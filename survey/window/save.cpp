// The save: numbers the response, stores it as one row of the station database while the gauge
// advances, then forwards a copy of the stored row to the concentrator.
#include "frm_encuesta.h"

#include "sondix/connection_strings.h"
#include "sondix/platform/application.h"
#include "sondix/platform/files.h"
#include "sondix/station.h"
#include "sondix/survey/encoding.h"
#include "sondix/survey/response.h"

#include <QPlainTextEdit>
#include <QProgressBar>

namespace sondix::survey {

namespace {

// The encoding writes straight into the pending row of QDatos; each progress step moves the
// gauge and lets the window repaint.
class PendingRow : public RowWriter {
public:
    PendingRow(platform::Query& query, TFrmEncuesta& window) : query_(query), window_(window) {}
    void setInteger(const QString& column, int value) override { query_.setField(column, value); }
    void setText(const QString& column, const QString& value) override {
        query_.setField(column, value);
    }
    void progressStep() override { window_.progressStep(); }

private:
    platform::Query& query_;
    TFrmEncuesta& window_;
};

} // namespace

void TFrmEncuesta::GuardarDatos() {
    // Nothing before the forwarding is guarded: an error here reaches the standard error box and
    // the saving page stays.
    QDatos.open();
    QConse.close();
    QConse.open(); // the counter row read fresh
    Pb->setMaximum(QDatos.fieldCount());
    Pb->setValue(0);

    QDatos.append();
    QDatos.setField(QStringLiteral("Id"), QConse.asText(QStringLiteral("Equipo")) +
                                              QConse.asText(QStringLiteral("Consecutivo")));

    // The counter is stored before the row: a save that fails from here on leaves a gap in the
    // numbers, never two rows with one Id. It is computed in 64 bits so that a counter at the top
    // of its range is refused by the database instead of wrapping round to a negative number.
    QConse.edit();
    QConse.setField(QStringLiteral("Consecutivo"),
                    qlonglong(QConse.asInteger(QStringLiteral("Consecutivo"))) + 1);
    QConse.post();
    progressStep();

    PendingRow row(QDatos, *this);
    encode(model_, row);
    QDatos.post();

    if (!platform::fileExists(kStationConcentratorFile))
        return; // no concentrator file: the station keeps its rows to itself
    const QStringList lines = platform::readTextLines(kStationConcentratorFile);
    Memo2->setPlainText(lines.join(QLatin1Char('\n')));
    CnnConcentrador.close();
    CnnConcentrador.setConnectionString(concentratorConnectionString(lines.value(0)));

    try {
        CnnConcentrador.open();
        CnnConcentrador.execute(insertCommand(), forwardedForm(QDatos).values());
        CnnConcentrador.close();
        QDatos.close();
    } catch (const std::exception&) {
        // The row stays in the station database; the respondent goes on to the thanks page.
        CnnConcentrador.close();
        platform::showMessage(QStringLiteral(
            "No se pudieron enviar los datos al concentrador, por favor reportalo al facilitador"));
    }
}

} // namespace sondix::survey
