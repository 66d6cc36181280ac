#include "sondix/survey/station_save.h"

#include "sondix/connection_strings.h"
#include "sondix/platform/error.h"
#include "sondix/platform/files.h"
#include "sondix/platform/paths.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/survey/encoding.h"
#include "sondix/survey/response.h"
#include "sondix/survey/station_log.h"

#include <QFileInfo>

namespace sondix::survey {

namespace {

// The encoding writes straight into the pending row; each of its progress steps moves the gauge.
class PendingRow : public RowWriter {
public:
    PendingRow(platform::Query& query, std::function<void()> step)
        : query_(query), step_(std::move(step)) {}
    void setInteger(const QString& column, int value) override { query_.setField(column, value); }
    void setText(const QString& column, const QString& value) override {
        query_.setField(column, value);
    }
    void progressStep() override { step_(); }

private:
    platform::Query& query_;
    std::function<void()> step_;
};

// A concentrator folder that names no place of its own would be looked for in the station
// process's working folder (the station folder itself, when started as the site guide says), and
// one that is the station's folder would receive the station's rows a second time.
void refuseUnsafeFolder(const QString& line1) {
    if (platform::isRelativePath(line1))
        throw platform::Error(
            QStringLiteral("the concentrator folder \"%1\" is empty or relative").arg(line1));
    const QString station = QFileInfo(platform::mapPath(kStationDatabasePath)).canonicalFilePath();
    const QString target =
        QFileInfo(platform::mapPath(concentratorDataSource(line1))).canonicalFilePath();
    if (!target.isEmpty() && target == station)
        throw platform::Error(
            QStringLiteral("the concentrator \"%1\" is the station's own database").arg(target));
}

// What must never reach the log: the password and the respondent's own words.
QStringList secretsOf(const Model& model) {
    QStringList secrets{databasePassword()};
    for (const QString& key : {QStringLiteral("Comentarios"), QStringLiteral("Comentarios2")}) {
        const QString text = model.text(key);
        secrets.append(text);
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QString part = line.trimmed();
            if (part.size() > 2)
                secrets.append(part);
        }
    }
    return secrets;
}

} // namespace

StationSave::StationSave() {
    // The station database opens at once: a station without it cannot serve anybody.
    station_.setConnectionString(localConnectionString());
    station_.open();
    responses_.setConnection(&station_);
    responses_.setSql(QStringLiteral("select * from ") + schema::kResponses);
    counter_.setConnection(&station_);
    counter_.setSql(QStringLiteral("select * from ") + schema::kCounter);
    concentrator_.setCommandTimeout(kConcentratorCommandTimeout);
}

StationSave::~StationSave() = default;

StationSave::Outcome StationSave::save(const Model& model, const Progress& progress) {
    // Nothing before the forwarding is guarded: an error here goes to the caller.
    responses_.open();
    counter_.close();
    counter_.open(); // the counter row read fresh
    const int maximum = responses_.fieldCount();
    int position = 0;
    progress(position, maximum);

    responses_.append();
    responses_.setField(QStringLiteral("Id"), counter_.asText(QStringLiteral("Equipo")) +
                                                  counter_.asText(QStringLiteral("Consecutivo")));

    // The counter is stored before the row: a save that fails from here on leaves a gap in the
    // numbers, never two rows with one Id. It is computed in 64 bits so that a counter at the top
    // of its range is refused by the database instead of wrapping round to a negative number.
    counter_.edit();
    counter_.setField(QStringLiteral("Consecutivo"),
                      qlonglong(counter_.asInteger(QStringLiteral("Consecutivo"))) + 1);
    counter_.post();
    progress(++position, maximum);

    PendingRow row(responses_, [&] { progress(++position, maximum); });
    encode(model, row);
    responses_.post();

    Outcome outcome;
    if (!platform::fileExists(kStationConcentratorFile)) {
        responses_.close();
        return outcome; // no concentrator file: the station keeps its rows to itself
    }
    outcome.concentratorFileLines = platform::readTextLines(kStationConcentratorFile);
    concentrator_.close();
    concentrator_.setConnectionString(
        concentratorConnectionString(outcome.concentratorFileLines.value(0)));

    try {
        refuseUnsafeFolder(outcome.concentratorFileLines.value(0));
        concentrator_.open();
        concentrator_.execute(insertCommand(), forwardedForm(responses_).values());
        concentrator_.close();
        outcome.forwarding = Forwarding::Forwarded;
    } catch (const std::exception& e) {
        // The row stays in the station database; why it did not go is kept in the log.
        try {
            concentrator_.close();
        } catch (const std::exception&) {
            // a handle that will not close is freed all the same; the cause above is the one
        }
        appendToStationLog(
            forwardingFailureLine(QDateTime::currentDateTime(), e, secretsOf(model)));
        outcome.forwarding = Forwarding::Failed;
    }
    responses_.close();
    return outcome;
}

} // namespace sondix::survey
