#pragma once
// The concentrator a station forwards to.
#include "sondix/connection_strings.h"
#include "sondix/survey/concentrator.h"

#include <QString>
#include <memory>

namespace sondix::station {

// What line 1 of the station's concentrador.ini names, opened as openConcentrator opens it. A
// folder that names no place of its own (empty, blank, relative: it would be looked for in the
// station process's working folder, the station folder itself when started as the site guide
// says) or that is the station's own folder is refused with platform::Error, so that the
// station never forwards its rows into its own database.
std::unique_ptr<survey::Concentrator>
openStationConcentrator(const QString& concentratorLine,
                        int timeoutSeconds = kConcentratorCommandTimeout);

// Opens the station's concentrator for the save, connecting to a server ahead of it. Making a
// connection to a server (a server process of its own, the password exchange, the first look
// at the table) takes several times a whole save into a file, so the station starts it while
// the respondent answers and the save finds it made. A folder is opened by the save, as always.
//
// The connection ahead is libpq's non-blocking one, moved on by a timer of the event loop of the
// thread that called openAhead() (the window's); no thread of its own runs it, so a station
// closed before its save ends at once, the attempt dropped with the opener. open() may be called
// from another thread (the save's); it takes the attempt over.
class StationConcentratorOpener {
public:
    explicit StationConcentratorOpener(int timeoutSeconds = kConcentratorCommandTimeout);
    // Never waits: a connection still under way is abandoned, its socket closed.
    ~StationConcentratorOpener();
    StationConcentratorOpener(const StationConcentratorOpener&) = delete;
    StationConcentratorOpener& operator=(const StationConcentratorOpener&) = delete;

    // Reads line 1 of the station's concentrador.ini and, when it names a server, starts
    // connecting; the first call only. Never throws and never waits, not even for a name server:
    // whatever fails here is tried again by the save, which reports it.
    void openAhead();
    // Waits until a connection started ahead stands or has failed; at once when none was.
    void waitAhead();

    // The concentrator the line names, as openStationConcentrator opens it; for a server, the
    // connection made ahead for the same line when there is one. One still under way is waited
    // for, and its failure is the save's (it would fail the same way now); one that failed
    // before the save began is tried again, since the server may be back.
    std::unique_ptr<survey::Concentrator> open(const QString& concentratorLine);

private:
    struct Ahead;
    int timeoutSeconds_;
    bool openedAhead_ = false;
    std::unique_ptr<Ahead> ahead_;
};

} // namespace sondix::station
