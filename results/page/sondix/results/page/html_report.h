#pragma once
// The survey report as one self-contained HTML page: inline CSS and hand-drawn SVG, no script,
// nothing fetched. Readable on a phone, printable on A4. It shows figures, never rows.
#include "sondix/results/figures/report.h"

#include <QByteArray>
#include <QDateTime>

namespace sondix::results {

QByteArray htmlReport(const Report& report, const QDateTime& generated);

} // namespace sondix::results
