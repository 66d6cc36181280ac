#pragma once
// Which area pages a report writes: every group of a breakdown a site names (--por Departamento,
// --por Planta,Turno), or one group (--alcance Departamento=PRODUCCION), and the file each is
// written to.
#include "sondix/results/figures/report.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace sondix::results {

struct AreaChoice {
    qsizetype breakdown;  // into Report::breakdowns
    qsizetype group = -1; // one group; -1: every group someone belongs to
};

// The breakdowns and groups named, against the breakdowns a report has (their groups come from
// the questionnaire, so a report of no responses names them all). A column is named by its
// stored name or the report's ("Clasificación"), a group by its caption or its stored code, each
// whatever its case, accents and spacing; two columns joined by "," name their crossing, in
// either order. Throws std::invalid_argument naming what matches nothing and what would.
std::vector<AreaChoice> chooseAreas(const Report& shape, const QStringList& by,
                                    const QStringList& scopes);

// The group's page's file name, in words people recognise: "departamento-produccion.html",
// "planta-turno-linea-roble-primero.html".
QString areaFileName(const Breakdown& breakdown, const Group& group);

} // namespace sondix::results
