#pragma once
// The station's save, without widgets: numbers the response, stores it as one row of the station
// database while the progress advances, then forwards the stored row to the concentrator that
// concentrador.ini names. The survey window, the tests, the benchmarks and the station driver
// share it.
#include "sondix/platform/database.h"
#include "sondix/survey/model.h"

#include <QStringList>
#include <functional>

namespace sondix::survey {

class StationSave {
public:
    // The gauge: called with position 0 and the maximum (the 116 columns) once the counter row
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
    };

    // Opens the station database; throws the platform's error when it cannot be opened.
    StationSave();
    ~StationSave();
    StationSave(const StationSave&) = delete;
    StationSave& operator=(const StationSave&) = delete;

    // Stores and forwards one respondent's questionnaire. A failure before the forwarding (the
    // counter, the row, reading concentrador.ini) is thrown as the platform's error; a failed
    // forwarding is an outcome, never an error.
    Outcome save(const Model& model, const Progress& progress);

private:
    platform::Connection station_;
    platform::Query responses_; // select * from tbl_app_datos
    platform::Query counter_;   // select * from tbl_app_Consecutivo
    platform::Connection concentrator_;
};

} // namespace sondix::survey
