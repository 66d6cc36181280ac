#include "sondix/station/station_save.h"

#include "sondix/connection_strings.h"
#include "sondix/platform/error.h"
#include "sondix/platform/files.h"
#include "sondix/platform/statements.h"
#include "sondix/platform/transaction.h"
#include "sondix/schema.h"
#include "sondix/station.h"
#include "sondix/station_log.h"
#include "sondix/survey/encoding.h"
#include "sondix/survey/response.h"

#include <exception>
#include <future>
#include <optional>
#include <utility>

namespace sondix::station {

using survey::Concentrator;
using survey::forwardedForm;
using survey::Model;
using survey::Response;
using survey::RowWriter;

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

// The station's note of how far its rows have reached the concentrator: the rowid of the newest
// row known to have arrived, with its Id, so that a note that no longer matches the table (rows
// renumbered or edited by hand) is not trusted and everything is checked again.
const QString kForwardedTable = QStringLiteral("sondix_forwarded");

QString responseColumns() {
    QStringList names;
    for (const schema::Column& column : schema::responses().columns)
        names.append(QLatin1Char('"') + column.name + QLatin1Char('"'));
    return names.join(QStringLiteral(", "));
}

// What the engine finds wrong with the station database (up to a few of its findings), or
// nothing when it is sound. A check that fails outright is a finding too.
std::optional<QString> damageOf(platform::Connection& station) {
    QStringList findings;
    try {
        platform::Rows check(station, QStringLiteral("PRAGMA integrity_check(5)"));
        while (check.next())
            findings.append(check.asText(0));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    if (findings == QStringList{QStringLiteral("ok")})
        return std::nullopt;
    return findings.join(QStringLiteral("; ")) + QStringLiteral(" (on %1)").arg(station.fileName());
}

} // namespace

struct StationSave::Backlog {
    QList<Response> responses; // oldest first; the row just stored is left out
    qlonglong lastRow = 0;     // the newest row read, the one just stored included
    QString lastId;
};

platform::Connection StationSave::openStationDatabase() {
    platform::Connection station(localConnectionString());
    station.open();
    return station;
}

// The station database is open from the start: a station without it cannot serve anybody.
StationSave::StationSave(ConcentratorOpener openConcentrator)
    : StationSave(std::move(openConcentrator), openStationDatabase()) {}

StationSave::StationSave(ConcentratorOpener openConcentrator, platform::Connection openedStation)
    : openConcentrator_(std::move(openConcentrator)), station_(std::move(openedStation)) {
    responses_.setConnection(&station_);
    responses_.setSql(QStringLiteral("select * from ") + schema::kResponses);
    counter_.setConnection(&station_);
    counter_.setSql(QStringLiteral("select * from ") + schema::kCounter);
}

StationSave::~StationSave() = default;

StationSave::Outcome StationSave::save(const Model& model, const Progress& progress) {
    // A damaged station database is found before it takes the row, on the save's thread so that
    // the station's start costs nothing: the log says what is wrong, the caller shows it, and the
    // row is stored and forwarded as far as the file still allows.
    Outcome outcome;
    const std::optional<QString> damage =
        damageAhead_.valid() ? std::exchange(damageAhead_, {}).get() : damageOf(station_);
    if (damage) {
        appendToStationLog(stationLogLine(QDateTime::currentDateTime(),
                                          QStringLiteral("La base de datos de la estación está "
                                                         "dañada; hay que reemplazarla"),
                                          *damage));
        outcome.stationDamaged = true;
    }

    // Nothing before the forwarding is guarded: an error here goes to the caller. A save that
    // threw may have left its row pending in the query; it is dropped here, never posted by the
    // next append.
    responses_.close();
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
    // The row goes on as encoded: a damaged file may read back another row in its place.
    const Response current = forwardedForm(responses_);
    // A damaged file may refuse the row. Its number is stored, so that no other row takes it,
    // and it is forwarded all the same; only where there is nowhere to forward it to is the
    // failure the caller's.
    std::exception_ptr notStored;
    try {
        responses_.post();
    } catch (const std::exception& e) {
        if (!outcome.stationDamaged)
            throw;
        notStored = std::current_exception();
        appendToStationLog(stationLogLine(
            QDateTime::currentDateTime(),
            QStringLiteral("La estación dañada no pudo guardar la respuesta; se envía solo al "
                           "concentrador"),
            e, secretsOf(model)));
    }

    if (!platform::fileExists(kStationConcentratorFile)) {
        if (notStored)
            std::rethrow_exception(notStored);
        responses_.close();
        return outcome; // no concentrator file: the station keeps its rows to itself
    }
    outcome.concentratorFileLines = platform::readTextLines(kStationConcentratorFile);

    try {
        const std::unique_ptr<Concentrator> concentrator =
            openConcentrator_(outcome.concentratorFileLines.value(0));
        concentrator->insertMissing({current});
        if (notStored) {
            // The damaged table is left alone: its rows go once the site has mended the file.
            outcome.forwarding = Forwarding::Forwarded;
            responses_.close();
            return outcome;
        }
        Backlog backlog = unforwardedRows(*concentrator);
        backlog.responses.removeAll(current);
        if (!backlog.responses.isEmpty())
            concentrator->insertMissing(backlog.responses);
        outcome.forwarding = Forwarding::Forwarded;
        noteForwarded(backlog);
    } catch (const std::exception& e) {
        // The rows stay in the station database and go with a later save; why they did not go
        // now is kept in the log.
        appendToStationLog(
            forwardingFailureLine(QDateTime::currentDateTime(), e, secretsOf(model)));
        outcome.forwarding = Forwarding::Failed;
    }
    responses_.close();
    return outcome;
}

void StationSave::checkAhead() {
    if (damageAhead_.valid())
        return;
    damageAhead_ = std::async(std::launch::async, [connectionString = station_.connectionString()] {
                       platform::Connection station(connectionString);
                       try {
                           station.open();
                       } catch (const std::exception& e) {
                           return std::optional<QString>(QString::fromUtf8(e.what()));
                       }
                       return damageOf(station);
                   }).share();
}

void StationSave::waitCheckAhead() {
    if (damageAhead_.valid())
        damageAhead_.wait();
}

StationSave::Backlog StationSave::unforwardedRows(Concentrator& concentrator) {
    // The note is a shortcut only, trusted when it matches the station's table and this
    // concentrator still holds every row up to the noted one: a concentrator restored from an
    // older copy, one that kept the save's first commit but lost its second, a server that lost
    // its last commits, a fresh file or another concentrator altogether (a station moved from a
    // file to a server) gets every row it lacks.
    qlonglong noted = 0;
    platform::Rows noteTable(
        station_,
        QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?"),
        {kForwardedTable});
    if (noteTable.next() && noteTable.asInteger(0) > 0) {
        platform::Rows note(station_,
                            QStringLiteral("SELECT f.last_row FROM %1 AS f JOIN %2 AS d ON "
                                           "d.rowid = f.last_row AND d.Id IS f.last_id")
                                .arg(kForwardedTable, schema::kResponses));
        if (note.next())
            noted = note.value(0).toLongLong();
    }

    QList<Response> arrived; // up to the note, oldest first
    Backlog backlog;
    const int rowidColumn = schema::kResponseColumnCount;
    platform::Rows rows(station_, QStringLiteral("SELECT %1, rowid FROM %2 ORDER BY rowid")
                                      .arg(responseColumns(), schema::kResponses));
    while (rows.next()) {
        const qlonglong row = rows.value(rowidColumn).toLongLong();
        (row <= noted ? arrived : backlog.responses).append(forwardedForm(rows));
        backlog.lastRow = row;
        backlog.lastId = rows.asText(0);
    }
    if (!concentrator.holdsAll(arrived))
        backlog.responses = arrived + backlog.responses;
    return backlog;
}

void StationSave::noteForwarded(const Backlog& backlog) {
    // Only a shortcut for the next catch-up: when it cannot be written, every row after the old
    // note is checked again next time, and the concentrator still adds none twice.
    try {
        platform::Transaction transaction(station_, platform::Transaction::Kind::Immediate);
        station_.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (last_row INTEGER NOT "
                                        "NULL, last_id TEXT) STRICT")
                             .arg(kForwardedTable));
        station_.execute(QStringLiteral("DELETE FROM %1").arg(kForwardedTable));
        station_.execute(
            QStringLiteral("INSERT INTO %1 (last_row, last_id) VALUES (?, ?)").arg(kForwardedTable),
            {backlog.lastRow, backlog.lastId});
        transaction.commit();
    } catch (const std::exception& e) {
        appendToStationLog(stationLogLine(
            QDateTime::currentDateTime(),
            QStringLiteral("Los datos llegaron al concentrador, pero la estación no pudo anotarlo"),
            e, {databasePassword()}));
    }
}

} // namespace sondix::station
