#pragma once
// The concentrator a station forwards to.
#include "sondix/connection_strings.h"
#include "sondix/survey/concentrator.h"

#include <QString>
#include <memory>

namespace sondix::central {

// What line 1 of the station's concentrador.ini names, opened as openConcentrator opens it. A
// folder that names no place of its own (empty, blank, relative: it would be looked for in the
// station process's working folder, the station folder itself when started as the site guide
// says) or that is the station's own folder is refused with platform::Error, so that the
// station never forwards its rows into its own database.
std::unique_ptr<survey::Concentrator>
openStationConcentrator(const QString& concentratorLine,
                        int timeoutSeconds = kConcentratorCommandTimeout);

} // namespace sondix::central
