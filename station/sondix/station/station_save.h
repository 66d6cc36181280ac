#pragma once
// The station's save, without widgets: numbers the response, stores it as one row of the station
// database while the progress advances, then forwards the stored row to the concentrator that
// concentrador.ini names, followed by every row of the station that the concentrator still
// lacks (the catch-up). The survey window, the tests, the benchmarks and the station driver
// share it.
#include "sondix/platform/database.h"
#include "sondix/survey/concentrator.h"
#include "sondix/survey/model.h"

#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace sondix::station {

class StationSave {
public:
    // The gauge: called with position 0 and the maximum (the response columns) once the counter row
    // is read, then once after each of the 73 progress steps. It is called on the thread that
    // runs save().
    using Progress = std::function<void(int position, int maximum)>;

    enum class Forwarding {
        NoConcentratorFile, // the station keeps its rows to itself; nothing to tell anybody
        Forwarded,
        Failed, // the row stays stored on the station; the cause is in sondix.log
    };
    struct Outcome {
        Forwarding forwarding = Forwarding::NoConcentratorFile;
        QStringList concentratorFileLines; // as read, when the file exists
        // The station database failed its integrity check before the row was stored (the
        // findings are in sondix.log): the station must be looked after.
        bool stationDamaged = false;
    };

    // Opens the concentrator that line 1 of concentrador.ini names; throws platform::Error when
    // it cannot. The one place where the kind of concentrator is chosen.
    using ConcentratorOpener =
        std::function<std::unique_ptr<survey::Concentrator>(const QString& concentratorLine)>;

    // Opens the station database; throws the platform's error when it cannot be opened.
    static platform::Connection openStationDatabase();

    // Opens the station database as above, or takes it opened.
    explicit StationSave(ConcentratorOpener openConcentrator);
    StationSave(ConcentratorOpener openConcentrator, platform::Connection openedStation);
    ~StationSave();
    StationSave(const StationSave&) = delete;
    StationSave& operator=(const StationSave&) = delete;

    // Stores and forwards one respondent's questionnaire. A failure before the forwarding (the
    // counter, the row, reading concentrador.ini) is thrown as the platform's error; a failed
    // forwarding is an outcome, never an error.
    //
    // The forwarding sends the stored row, then, in the same connection and one transaction of
    // the concentrator, every older row of the station after the last one known to have arrived
    // (known when this concentrator confirms it holds every row up to the noted one; otherwise
    // every row), oldest first; the concentrator adds only what it does not hold. Only then does
    // the station note how far its rows have arrived, so a failure or a crash anywhere in
    // between sends them again next time, and the concentrator's check keeps them from
    // arriving twice.
    Outcome save(const survey::Model& model, const Progress& progress);

    // Starts the station database's integrity check on a thread and a connection of its own,
    // while the respondent answers; the next save takes its finding, waiting for it when it is
    // still under way. Without it the save checks on its own thread before it stores the row.
    // waitCheckAhead() waits for a check started ahead (the benchmarks' driver).
    void checkAhead();
    void waitCheckAhead();

private:
    struct Backlog;
    Backlog unforwardedRows(survey::Concentrator& concentrator);
    void noteForwarded(const Backlog& backlog);

    ConcentratorOpener openConcentrator_;
    platform::Connection station_;
    platform::Query responses_; // select * from tbl_app_datos
    platform::Query counter_;   // select * from tbl_app_Consecutivo
    std::shared_future<std::optional<QString>> damageAhead_;
};

} // namespace sondix::station
