#pragma once
// The one place that tells a server from a folder in line 1 of concentrador.ini.
#include "sondix/connection_strings.h"
#include "sondix/survey/concentrator.h"

#include <QString>
#include <memory>

namespace sondix::central {

// The concentrator that line 1 of concentrador.ini names: a PostgreSQL URI ("postgresql://" or
// "postgres://" at its very start, as libpq takes it) is a central server; anything else is a
// concentrator folder, as always.
std::unique_ptr<survey::Concentrator>
openConcentrator(const QString& concentratorLine, int timeoutSeconds = kConcentratorCommandTimeout);

} // namespace sondix::central
