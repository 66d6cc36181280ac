#pragma once
// What sondix-report does: reads every source once, merges equal responses, and writes each
// requested output, all of them or none.
#include "sondix/results/figures/report.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace sondix::results {

struct Request {
    QStringList sources;
    QString html;          // the report
    QString figures;       // the report's figures as JSON
    QString csv;           // raw rows (not anonymised)
    QString codebook;      // the codebook as CSV
    QString xlsx;          // raw rows, codebook and summary (not anonymised)
    QString staffList;     // headcounts (staff_list.h), optional
    QString participation; // the site's count and rate only (participation_page.h)
    QString survey = QStringLiteral("encuesta"); // names the default publication ledger
    QString ledger;                              // another ledger file, optional
    // An earlier survey to compare with: its sources, and its publication ledger by survey name
    // or by file. Its figures are a publication of that survey, audited under its ledger.
    QStringList earlier;
    QString earlierSurvey = QStringLiteral("encuesta");
    QString earlierLedger;
    // Area pages, beside the site's page, into `folder`: every group of each breakdown named
    // ("Departamento", "Planta,Turno"), and each group named ("Departamento=PRODUCCION").
    QStringList areasBy;
    QStringList areaScopes;
    QString folder;
    QString title; // the survey's name and period, on every page (--titulo)
    // Told how far the work is, now and then (at most a few times a second): the rows read so
    // far, then the outputs being written. Optional.
    std::function<void(const QString& stage)> progress;
    bool labels = false;
    Rules rules;
    int lockWaitSeconds = 30;
};

struct Outcome {
    int rowsRead = 0;   // over every source
    int duplicates = 0; // rows already read from another source (or twice from one)
    int responses = 0;  // counted in the figures
    QList<Damage> damaged;
};

// Throws platform::Error (naming the source or output) or std::invalid_argument (bad rules);
// then no output has been touched.
Outcome produce(const Request& request, const QDateTime& generated);

} // namespace sondix::results
