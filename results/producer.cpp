/*
 * Makes the requested output files from one pass over the survey's sources. The outputs are opened
 * as pending files, the responses go to the tally and the row writers as they are read, and the
 * report made from the tally then feeds the page, the figures file and the workbook's summary. For
 * the page and the figures file a ledger tells which responses were published before, and it is
 * updated ahead of them. The targets are replaced at the very end, so an error before that leaves
 * the outputs as they were.
 */
#include "sondix/results/producer.h"

#include "sondix/platform/error.h"
#include "sondix/results/digest_map.h"
#include "sondix/results/exports.h"
#include "sondix/results/figures_file.h"
#include "sondix/results/html_report.h"
#include "sondix/results/ledger.h"
#include "sondix/results/pending_file.h"
#include "sondix/results/sources.h"
#include "sondix/results/staff_list.h"
#include "sondix/results/tally.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <optional>
#include <vector>

namespace sondix::results {

namespace {

// An output written through QFile into its pending file.
struct FileOutput {
    // Opens the path that the pending file has just made, so pending has to be built first.
    explicit FileOutput(const QString& target) : pending(target), file(pending.path()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw platform::Error(
                QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    }
    // QFile::close() ignores a failed flush, so flushing first is what turns a full disk into an
    // error. Call it before the pending file is committed, or buffered bytes may be missing from
    // the target.
    void close() {
        if (!file.flush())
            throw platform::Error(
                QStringLiteral("Cannot write %1: %2").arg(pending.target(), file.errorString()));
        file.close();
    }
    // The order of these two members matters: file is initialized from pending.path(), and on
    // destruction it closes before pending removes an uncommitted file.
    PendingFile pending;
    QFile file;
};

} // namespace

Outcome produce(const Request& request, const QDateTime& generated) {
    checkRules(request.rules);
    const QHash<int, int> headcounts =
        request.staffList.isEmpty() ? QHash<int, int>{} : readStaffList(request.staffList);

    // Every output is opened beside its target before any source is read.
    std::unique_ptr<FileOutput> html, figures, csvFile, codebook;
    std::unique_ptr<PendingFile> xlsxFile;
    // Declared after csvFile, so it is destroyed first: the writer works on the QFile that csvFile
    // owns.
    std::unique_ptr<CsvWriter> csv;
    std::unique_ptr<XlsxWriter> xlsx;
    if (!request.html.isEmpty())
        html = std::make_unique<FileOutput>(request.html);
    if (!request.figures.isEmpty())
        figures = std::make_unique<FileOutput>(request.figures);
    if (!request.codebook.isEmpty())
        codebook = std::make_unique<FileOutput>(request.codebook);
    if (!request.csv.isEmpty()) {
        csvFile = std::make_unique<FileOutput>(request.csv);
        csv = std::make_unique<CsvWriter>(csvFile->file, request.labels);
    }
    if (!request.xlsx.isEmpty()) {
        // The workbook's writer takes a path instead of an open QFile, so a bare PendingFile is
        // enough here.
        xlsxFile = std::make_unique<PendingFile>(request.xlsx);
        xlsx = std::make_unique<XlsxWriter>(xlsxFile->path(), request.labels);
    }

    // The anonymous outputs are audited against every earlier publication of the survey.
    Tally tally(html != nullptr || figures != nullptr);
    std::unique_ptr<Ledger> ledger;
    std::unique_ptr<FileOutput> ledgerFile;
    if (html || figures) {
        ledger = std::make_unique<Ledger>(
            request.ledger.isEmpty() ? defaultLedgerPath(request.survey) : request.ledger,
            tally.populations());
        // A minimum of 0 passes, and any other must equal the request's: a ledger kept at 5
        // refuses a report at 10.
        if (ledger->minGroup() != 0 && ledger->minGroup() != request.rules.minGroup)
            throw platform::Error(
                QStringLiteral("The publication ledger %1 was kept with --min-grupo %2: every "
                               "report of the survey takes the same; a new survey starts a new "
                               "ledger (--encuesta NAME or --registro FILE)")
                    .arg(QDir::toNativeSeparators(ledger->path()))
                    .arg(ledger->minGroup()));
        // Opened before the sources are read, so a folder that cannot be written stops the run
        // early. When nothing is published it is never committed, and its temporary file is
        // dropped.
        ledgerFile = std::make_unique<FileOutput>(ledger->path());
    }
    QByteArray newcomers; // their digests, one after another
    int recordedFound = 0;

    // One pass over the sources: each response counts once, by the digest of its whole row.
    Outcome outcome;
    DigestMap seen;
    for (const QString& source : request.sources) {
        readSource(source, request.lockWaitSeconds, [&](const survey::Response& response) {
            ++outcome.rowsRead;
            const QByteArray digest = response.digest();
            // A repeated digest ends here: it reaches neither the tally nor the row exports, and
            // it cannot raise recordedFound twice.
            if (!seen.insert(digest, 1)) {
                ++outcome.duplicates;
                return;
            }
            // Wave 0 means that the ledger does not hold the response, or that there is no ledger;
            // a higher number is the publication that first counted it.
            const int wave = ledger ? ledger->waveOf(digest) : 0;
            recordedFound += wave > 0 ? 1 : 0;
            const int before = tally.responses();
            tally.add(response.id, response.answers, response.comments[0], response.comments[1],
                      wave);
            // The digest is recorded only when the tally's count went up. A row that add() leaves
            // uncounted must not enter the ledger as published.
            if (ledger && wave == 0 && tally.responses() > before)
                newcomers += digest;
            // The exports take every distinct row, including one that the tally did not count.
            if (csv)
                csv->add(response.id, response.answers, response.comments[0], response.comments[1]);
            if (xlsx)
                xlsx->add(response.id, response.answers, response.comments[0],
                          response.comments[1]);
        });
    }

    // With 120 digests recorded and 117 of them met in the sources, the run stops and reports 3
    // missing. This comes before the report, which relies on the earlier releases and their
    // responses together.
    if (ledger && recordedFound < ledger->recorded())
        throw platform::Error(
            QStringLiteral("The publication ledger %1 records %2 published responses that these "
                           "sources do not hold: it is another survey's, or an earlier report "
                           "read more sources. Name every source, or start a new survey's ledger "
                           "with --encuesta NAME or --registro FILE")
                .arg(QDir::toNativeSeparators(ledger->path()))
                .arg(ledger->recorded() - recordedFound));
    // The audited figures for the anonymous outputs, or only the totals for the spreadsheet's
    // summary; the raw rows and the codebook need none.
    Report report;
    if (ledger) {
        report = tally.report(request.rules, headcounts, ledger->releases());
        report.noLedger = !ledger->existed();
    } else if (xlsx) {
        report = tally.totals(request.rules);
    }
    // Without a ledger or a workbook the report was never filled in, so the count comes from the
    // tally itself.
    outcome.responses = ledger || xlsx ? report.responses : tally.responses();
    outcome.damaged = tally.damaged();
    // The page and the figures file from the one report.
    const auto write = [](FileOutput& output, const QByteArray& bytes) {
        // A short write counts as a failure too.
        if (output.file.write(bytes) != bytes.size())
            throw platform::Error(QStringLiteral("Cannot write %1: %2")
                                      .arg(output.pending.target(), output.file.errorString()));
        output.close();
    };
    if (html)
        write(*html, htmlReport(report, generated));
    if (figures)
        write(*figures, figuresFile(report));
    if (codebook) {
        writeCodebook(codebook->file);
        codebook->close();
    }
    if (csv) {
        // The writer has to finish before its file is flushed and closed.
        csv->finish();
        csvFile->close();
    }
    if (xlsx)
        xlsx->finish(report);

    // The ledger is put in place first: a failure after it leaves a publication recorded that
    // was not made, which only hides more.
    if (ledgerFile && report.published) {
        // Adds this publication's newcomers to the digests that the ledger already holds.
        const QByteArray bytes = ledger->updated(report, newcomers);
        if (ledgerFile->file.write(bytes) != bytes.size())
            throw platform::Error(QStringLiteral("Cannot write %1: %2")
                                      .arg(ledger->path(), ledgerFile->file.errorString()));
        ledgerFile->close();
        PendingFile* const ledgerPending[] = {&ledgerFile->pending};
        PendingFile::commitAll(ledgerPending);
    }

    // Everything is written: only now does any target change, all of them or none.
    std::vector<PendingFile*> written;
    // Outputs that were not requested are null and are skipped.
    for (FileOutput* output : {html.get(), figures.get(), codebook.get(), csvFile.get()}) {
        if (output)
            written.push_back(&output->pending);
    }
    if (xlsxFile)
        written.push_back(xlsxFile.get());
    PendingFile::commitAll(written);
    return outcome;
}

} // namespace sondix::results
