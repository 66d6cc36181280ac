#pragma once
// The figures file (--cifras): every figure the report's page shows and nothing else, as JSON,
// from the same Report the page is written from, so it is as shareable as the page.
//
// {"minimo": N, "respuestas": total, "grupos": [{"filtro": {...}, "personas": n or null,
//  "cifras": {...}}, ...]}: `filtro` maps columns of tbl_app_datos to the stored code that
// defines the group ({} for everyone, {"Departamento": 8}, {"Planta": 1, "Turno": 2} for a crew
// of the crossed breakdown), or "Estacion" to a workstation's Id
// prefix; `cifras` maps an agreement question's column, or a topic's page name, to
// {"n", "desfavorable", "neutral", "favorable", "suma"} and a service's column to
// {"n", "adecuado", "no_aplica"}, each null where hidden; a comment column to {"n"}. A shown
// figure also carries what the page writes of it, rounded as the page rounds (format.h):
// "porcentaje" {"desfavorable", "neutral", "favorable"} in whole percents and "media" to two
// decimals, or a service's "porcentaje" {"adecuado"}. A figure kept as last published carries
// "retenida": true. With a staff list, a department's group carries "plantilla" (its headcount),
// "tasa" (the response rate in whole percents, beside a shown count) and, when more respondents
// are shown than the list counts, "plantilla_desactualizada": true.
#include "sondix/results/figures/report.h"

#include <QByteArray>

namespace sondix::results {

QByteArray figuresFile(const Report& report);

} // namespace sondix::results
