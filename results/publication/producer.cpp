#include "sondix/results/publication/producer.h"

#include "sondix/central/server.h"
#include "sondix/central/server_ledger.h"
#include "sondix/platform/error.h"
#include "sondix/results/exports/exports.h"
#include "sondix/results/exports/figures_file.h"
#include "sondix/results/figures/staff_list.h"
#include "sondix/results/figures/tally.h"
#include "sondix/results/page/html_report.h"
#include "sondix/results/page/participation_page.h"
#include "sondix/results/publication/areas.h"
#include "sondix/results/publication/ledger.h"
#include "sondix/results/publication/pending_file.h"
#include "sondix/results/sources/digest_map.h"
#include "sondix/results/sources/source_reader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace sondix::results {

namespace {

// An output written through QFile into its pending file.
struct FileOutput {
    explicit FileOutput(const QString& target,
                        PendingFile::Access access = PendingFile::Access::Owner)
        : pending(target, access), file(pending.path()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw platform::Error(
                QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    }
    void close() {
        if (!file.flush())
            throw platform::Error(
                QStringLiteral("Cannot write %1: %2").arg(pending.target(), file.errorString()));
        file.close();
    }
    PendingFile pending;
    QFile file;
};

// Where a survey's ledger is kept: a file, or the survey's row on a server; and the file of
// earlier versions' place that a ledger missing there is carried over from.
struct LedgerPlace {
    QString file;
    QString serverUri;
    QString survey;
    QString carriedFrom;
    // Two places are one when they name the same file or the same server's same survey.
    QString identity() const {
        return serverUri.isEmpty() ? QFileInfo(file).absoluteFilePath()
                                   : serverUri + QLatin1Char('\n') + survey;
    }
};

// One survey's responses, counted once each by the digest of the whole row, and the ledger of
// its publications.
struct Wave {
    explicit Wave(bool keepComments) : tally(keepComments) {}
    Tally tally;
    DigestMap seen;
    std::unique_ptr<Ledger> ledger;
    std::unique_ptr<FileOutput> ledgerFile;
    std::unique_ptr<central::ServerLedger> serverLedger;
    QByteArray newcomers; // their digests, one after another
    int recordedFound = 0;
    QString naming; // the options that name the survey's ledger, for messages

    void openLedger(const LedgerPlace& place, const Rules& rules, int timeoutSeconds) {
        if (place.serverUri.isEmpty()) {
            ledger = std::make_unique<Ledger>(place.file, tally.populations(), tally.breakdowns(),
                                              place.carriedFrom);
        } else {
            serverLedger = std::make_unique<central::ServerLedger>(place.serverUri, place.survey,
                                                                   timeoutSeconds);
            ledger = std::make_unique<Ledger>(serverLedger->name(), serverLedger->document(),
                                              tally.populations(), tally.breakdowns(),
                                              place.carriedFrom);
        }
        if (ledger->minGroup() != 0 && ledger->minGroup() != rules.minGroup)
            throw platform::Error(
                QStringLiteral("The publication ledger %1 was kept with --min-grupo %2: every "
                               "report of the survey takes the same; a new survey starts a new "
                               "ledger (%3)")
                    .arg(QDir::toNativeSeparators(ledger->path()))
                    .arg(ledger->minGroup())
                    .arg(naming));
        if (!serverLedger)
            ledgerFile = std::make_unique<FileOutput>(ledger->path());
        // The sources hold at least the responses recorded, as checked once they are read.
        seen.reserve(static_cast<std::size_t>(ledger->recorded()));
    }

    // Counts the response unless it was counted already; false then.
    bool add(const survey::Response& response, const QByteArray& digest) {
        if (!seen.insert(digest, 1))
            return false;
        const int wave = ledger ? ledger->waveOf(digest) : 0;
        recordedFound += wave > 0 ? 1 : 0;
        const int before = tally.responses();
        tally.add(response.id, response.answers, response.comments[0], response.comments[1], wave);
        if (ledger && wave == 0 && tally.responses() > before)
            newcomers += digest;
        return true;
    }

    // The audited figures, after checking that the sources hold every response the ledger
    // records.
    Report report(const Rules& rules, const StaffList& staff) const {
        if (recordedFound < ledger->recorded())
            throw platform::Error(
                QStringLiteral("The publication ledger %1 records %2 published responses that "
                               "these sources do not hold: it is another survey's, or an earlier "
                               "report read more sources. Name every source, or start a new "
                               "survey's ledger with %3")
                    .arg(QDir::toNativeSeparators(ledger->path()))
                    .arg(ledger->recorded() - recordedFound)
                    .arg(naming));
        Report result = tally.report(rules, staff, ledger->releases());
        result.noLedger = !ledger->existed();
        return result;
    }

    // The ledger is put in place first: a failure after it leaves a publication recorded that
    // was not made, which only hides more. A ledger carried over is written in its new place
    // even when nothing new is published.
    void record(const Report& report) {
        if (!ledger || (!report.published && ledger->carriedFrom().isEmpty()))
            return;
        const QByteArray bytes = ledger->updated(report, newcomers);
        if (serverLedger) {
            serverLedger->store(bytes);
            return;
        }
        if (ledgerFile->file.write(bytes) != bytes.size())
            throw platform::Error(QStringLiteral("Cannot write %1: %2")
                                      .arg(ledger->path(), ledgerFile->file.errorString()));
        ledgerFile->close();
        PendingFile* const pending[] = {&ledgerFile->pending};
        PendingFile::commitAll(pending);
    }
};

// The site's headcount in a staff list: every kind of its lines adds up to the same staff.
std::optional<int> siteHeadcount(const StaffList& staff) {
    if (staff.isEmpty())
        return std::nullopt;
    QStringList kinds = staff.keys();
    kinds.sort();
    int total = 0;
    for (const int headcount : staff.value(kinds.front()))
        total += headcount;
    return total;
}

// The survey's ledger: the file named, or by default the one kept with its data (the first
// source): its row on a server, or the file beside a concentrator's or a station copy's file.
// A ledger kept in the account's place of earlier versions is carried over from there.
LedgerPlace ledgerPlace(const QString& file, const QString& survey, const QStringList& sources) {
    if (!file.isEmpty())
        return {file, {}, {}, {}};
    const QString carriedFrom = accountLedgerPath(survey);
    if (sources.isEmpty())
        return {carriedFrom, {}, {}, {}};
    if (central::isServerUri(sources.front()))
        return {{}, sources.front(), survey, carriedFrom};
    return {ledgerBesideData(sources.front(), survey), {}, {}, carriedFrom};
}

// The area pages' folder, made when missing and removed again, if still empty, when the command
// fails; writing into it is tried before any source is read.
class AreaFolder {
public:
    explicit AreaFolder(const QString& path) : path_(path) {
        if (path_.isEmpty())
            return;
        made_ = !QFileInfo::exists(path_);
        if (!QDir().mkpath(path_) || !QFileInfo(path_).isDir())
            throw platform::Error(QStringLiteral("Cannot write into %1: it is not a folder that "
                                                 "can be made")
                                      .arg(QDir::toNativeSeparators(path_)));
        const PendingFile probe(QDir(path_).filePath(QStringLiteral("probe")),
                                PendingFile::Access::Usual);
    }
    ~AreaFolder() {
        if (made_ && !kept_)
            QDir().rmdir(path_);
    }
    AreaFolder(const AreaFolder&) = delete;
    AreaFolder& operator=(const AreaFolder&) = delete;
    QString filePath(const QString& name) const { return QDir(path_).filePath(name); }
    void keep() { kept_ = true; }

private:
    QString path_;
    bool made_ = false;
    bool kept_ = false;
};

} // namespace

Outcome produce(const Request& request, const QDateTime& generated) {
    checkRules(request.rules);
    // The area pages named are checked against the breakdowns before anything is read.
    const std::vector<AreaChoice> choices =
        chooseAreas(Tally(false).report(request.rules), request.areasBy, request.areaScopes);
    if (choices.empty() != request.folder.isEmpty())
        throw std::invalid_argument(
            "--carpeta names the folder of the area pages of --por or --alcance");
    const StaffList staff =
        request.staffList.isEmpty() ? StaffList{} : readStaffList(request.staffList);
    AreaFolder folder(request.folder);

    // Every output is opened beside its target before any source is read.
    std::unique_ptr<FileOutput> html, figures, csvFile, codebook, participation;
    std::unique_ptr<PendingFile> xlsxFile;
    std::unique_ptr<CsvWriter> csv;
    std::unique_ptr<XlsxWriter> xlsx;
    if (!request.html.isEmpty())
        html = std::make_unique<FileOutput>(request.html, PendingFile::Access::Usual);
    if (!request.figures.isEmpty())
        figures = std::make_unique<FileOutput>(request.figures, PendingFile::Access::Usual);
    if (!request.codebook.isEmpty())
        codebook = std::make_unique<FileOutput>(request.codebook, PendingFile::Access::Usual);
    if (!request.participation.isEmpty())
        participation =
            std::make_unique<FileOutput>(request.participation, PendingFile::Access::Usual);
    if (!request.csv.isEmpty()) {
        csvFile = std::make_unique<FileOutput>(request.csv);
        csv = std::make_unique<CsvWriter>(csvFile->file, request.labels);
    }
    if (!request.xlsx.isEmpty()) {
        xlsxFile = std::make_unique<PendingFile>(request.xlsx);
        xlsx = std::make_unique<XlsxWriter>(xlsxFile->path(), request.labels,
                                            html || figures || !choices.empty());
    }

    // The sources are read on a thread of their own from here on, the survey's and then the
    // earlier survey's, while the ledgers are read and the responses counted on this one.
    const bool anonymous = html || figures || !choices.empty();
    const bool compares = anonymous && !request.earlier.isEmpty();
    SourceReader reader(compares ? std::vector<QStringList>{request.sources, request.earlier}
                                 : std::vector<QStringList>{request.sources},
                        request.lockWaitSeconds);

    // The anonymous outputs are audited against every earlier publication of the survey; the
    // earlier survey's figures, shown beside them, against every publication of that one.
    Wave current(html != nullptr || figures != nullptr);
    current.naming = QStringLiteral("--encuesta NAME or --registro FILE");
    std::unique_ptr<Wave> earlier;
    if (anonymous) {
        const LedgerPlace place = ledgerPlace(request.ledger, request.survey, request.sources);
        current.openLedger(place, request.rules, request.lockWaitSeconds);
        if (compares) {
            LedgerPlace earlierPlace =
                ledgerPlace(request.earlierLedger, request.earlierSurvey, request.earlier);
            if (earlierPlace.identity() == place.identity())
                throw platform::Error(
                    QStringLiteral("The earlier survey's publication ledger would be this "
                                   "survey's own, %1: name the earlier survey's with "
                                   "--encuesta-anterior NAME or --registro-anterior FILE")
                        .arg(current.ledger->path()));
            earlier = std::make_unique<Wave>(false);
            earlier->naming =
                QStringLiteral("--encuesta-anterior NAME or --registro-anterior FILE");
            // Earlier versions kept one account's ledgers by survey name only: the earlier
            // survey's is carried over when it has a name of its own.
            if (request.earlierSurvey == request.survey)
                earlierPlace.carriedFrom.clear();
            earlier->openLedger(earlierPlace, request.rules, request.lockWaitSeconds);
        }
    }

    // One pass over the sources: each response counts once, by the digest of its whole row.
    // A response belongs to one survey: one counted in both could be told apart by comparing
    // them (the survey's own responses are all counted before the earlier survey's arrive).
    Outcome outcome;
    int shared = 0;
    std::vector<ReadResponse> batch;
    QElapsedTimer sinceTold;
    sinceTold.start();
    const auto tell = [&](const QString& stage, bool now) {
        if (request.progress && (now || sinceTold.elapsed() >= 250)) {
            request.progress(stage);
            sinceTold.restart();
        }
    };
    while (reader.next(batch)) {
        tell(QStringLiteral("%1 rows read").arg(outcome.rowsRead), false);
        for (const ReadResponse& read : batch) {
            const survey::Response& response = read.response;
            const QByteArray digest = QByteArray::fromRawData(
                read.digest.data(), static_cast<qsizetype>(read.digest.size()));
            if (read.list != 0) {
                if (current.seen.find(digest) != 0)
                    ++shared;
                else
                    earlier->add(response, digest);
                continue;
            }
            ++outcome.rowsRead;
            if (!current.add(response, digest)) {
                ++outcome.duplicates;
                continue;
            }
            if (csv)
                csv->add(response.id, response.answers, response.comments[0], response.comments[1]);
            if (xlsx)
                xlsx->add(response.id, response.answers, response.comments[0],
                          response.comments[1]);
        }
    }
    if (shared > 0)
        throw platform::Error(
            QStringLiteral("%1 responses are both in the survey's sources and in the earlier "
                           "survey's (--anterior): a response belongs to one survey; name each "
                           "survey's own sources")
                .arg(shared));

    tell(QStringLiteral("%1 rows read, writing").arg(outcome.rowsRead), true);
    // The audited figures for the anonymous outputs and the workbook's summary; the raw rows and
    // the codebook need none.
    Report report;
    std::optional<Report> earlierReport;
    if (current.ledger) {
        report = current.report(request.rules, staff);
        if (earlier) {
            earlierReport = earlier->report(request.rules, {});
            report.earlier = std::make_shared<const Report>(*earlierReport);
        }
    }
    outcome.responses = current.ledger ? report.responses : current.tally.responses();
    outcome.damaged = current.tally.damaged();
    // The page and the figures file from the one report.
    const auto write = [](FileOutput& output, const QByteArray& bytes) {
        if (output.file.write(bytes) != bytes.size())
            throw platform::Error(QStringLiteral("Cannot write %1: %2")
                                      .arg(output.pending.target(), output.file.errorString()));
        output.close();
    };
    report.title = request.title;
    // Each area page is a view of the site's one publication, beside it.
    std::vector<std::unique_ptr<FileOutput>> areaFiles;
    if (!choices.empty()) {
        const auto site = std::make_shared<const Report>(report);
        const auto earlierSite =
            earlierReport ? std::make_shared<const Report>(*earlierReport) : nullptr;
        const QDir htmlFolder = QFileInfo(request.html).absoluteDir();
        QSet<QString> names;
        for (const AreaChoice& choice : choices) {
            const Breakdown& breakdown = site->breakdowns[choice.breakdown];
            for (qsizetype g = 0; g < breakdown.groups.size(); ++g) {
                const Group& group = breakdown.groups[g];
                if (choice.group >= 0 ? g != choice.group : !group.anyone())
                    continue;
                const QString name = areaFileName(breakdown, group);
                if (names.contains(name))
                    continue;
                names.insert(name);
                Report area = current.tally.area(site, choice.breakdown, g);
                area.title = request.title;
                if (earlierSite)
                    area.earlier = std::make_shared<const Report>(
                        earlier->tally.area(earlierSite, choice.breakdown, g));
                const QString path = folder.filePath(name);
                areaFiles.push_back(std::make_unique<FileOutput>(path, PendingFile::Access::Usual));
                write(*areaFiles.back(), htmlReport(area, generated));
                report.areaLinks.append(
                    {area.area->title,
                     htmlFolder.relativeFilePath(QFileInfo(path).absoluteFilePath())});
            }
        }
    }
    if (html)
        write(*html, htmlReport(report, generated));
    if (figures)
        write(*figures, figuresFile(report));
    if (codebook) {
        writeCodebook(codebook->file);
        codebook->close();
    }
    if (participation)
        write(*participation,
              participationPage(current.tally.responses(), current.tally.damagedRows(),
                                siteHeadcount(staff), request.rules.minGroup, generated));
    if (csv) {
        csv->finish();
        csvFile->close();
    }
    if (xlsx)
        xlsx->finish(current.ledger ? &report : nullptr);

    current.record(report);
    if (earlier)
        earlier->record(*earlierReport);

    // Everything is written: only now does any target change, all of them or none.
    std::vector<PendingFile*> written;
    for (FileOutput* output :
         {html.get(), figures.get(), codebook.get(), csvFile.get(), participation.get()}) {
        if (output)
            written.push_back(&output->pending);
    }
    for (const std::unique_ptr<FileOutput>& output : areaFiles)
        written.push_back(&output->pending);
    if (xlsxFile)
        written.push_back(xlsxFile.get());
    PendingFile::commitAll(written);
    folder.keep();
    return outcome;
}

} // namespace sondix::results
