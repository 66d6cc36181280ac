#include "sondix/results/exports/exports.h"

#include "sondix/platform/error.h"
#include "sondix/results/figures/captions.h"
#include "sondix/results/figures/change.h"
#include "sondix/results/figures/codes.h"
#include "sondix/results/figures/format.h"
#include "sondix/results/figures/significance.h"
#include "sondix/results/figures/tally.h"
#include "sondix/schema.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <xlsxwriter.h>

namespace sondix::results {

namespace {

// A cell's text: UTF-8, cut at the cell limit.
std::string cellText(const QString& text) {
    if (text.size() <= kCellTextLimit)
        return text.toStdString();
    // Cut on a character boundary, leaving room for the ellipsis.
    qsizetype end = kCellTextLimit - 1;
    if (text[end - 1].isHighSurrogate())
        --end;
    return (text.left(end) + QStringLiteral("…")).toStdString();
}

// A workbook given up before finish() is freed without being written. The library closes a
// sheet's temporary file only when it writes the sheet out, so they are closed here.
struct AbandonWorkbook {
    void operator()(lxw_workbook* workbook) const {
        lxw_worksheet* sheet = nullptr;
        LXW_FOREACH_WORKSHEET(sheet, workbook) {
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
            }
        }
        lxw_workbook_free(workbook);
    }
};
using Workbook = std::unique_ptr<lxw_workbook, AbandonWorkbook>;

} // namespace

struct XlsxWriter::Impl {
    QString path;
    ValueTexts texts;
    Workbook workbook;
    lxw_worksheet* responses = nullptr;
    lxw_worksheet* codebook = nullptr;
    lxw_worksheet* summary = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* decimal = nullptr;
    lxw_format* heading = nullptr; // the summary's headers: bold, wrapped, never cut
    lxw_format* wrapped = nullptr; // a question's text: wrapped within its column
    lxw_format* topicName = nullptr;
    lxw_row_t row = 0;
    std::string tmpdir;

    Impl(const QString& p, bool labels) : path(p), texts(labels) {}

    [[noreturn]] void fail(lxw_error error) const {
        throw platform::Error(
            QStringLiteral("Cannot write %1: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
    }
    void check(lxw_error error) const {
        if (error != LXW_NO_ERROR)
            fail(error);
    }
    void string(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const std::string& text,
                lxw_format* format = nullptr) const {
        if (!text.empty())
            check(worksheet_write_string(sheet, r, c, text.c_str(), format));
    }
    void number(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, double value,
                lxw_format* format = nullptr) const {
        check(worksheet_write_number(sheet, r, c, value, format));
    }
};

XlsxWriter::XlsxWriter(const QString& path, bool labels, bool summary)
    : d(std::make_unique<Impl>(path, labels)) {
    // Temporary files go beside the workbook, on the disk that will hold it anyway.
    d->tmpdir = QFileInfo(path).absolutePath().toStdString();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    const std::string file = path.toStdString();
    // Held by `d` from here on, so that a throw below still frees it and its temporary files.
    d->workbook.reset(workbook_new_opt(file.c_str(), &options));
    if (!d->workbook)
        throw platform::Error(
            QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(path)));
    lxw_workbook* workbook = d->workbook.get();
    lxw_worksheet* about = workbook_add_worksheet(workbook, "Léame");
    d->responses = workbook_add_worksheet(workbook, "Respuestas");
    d->codebook = workbook_add_worksheet(workbook, "Libro de códigos");
    if (summary)
        d->summary = workbook_add_worksheet(workbook, "Resumen por pregunta");
    d->bold = workbook_add_format(workbook);
    d->decimal = workbook_add_format(workbook);
    d->heading = workbook_add_format(workbook);
    d->wrapped = workbook_add_format(workbook);
    d->topicName = workbook_add_format(workbook);
    if (!about || !d->responses || !d->codebook || (summary && !d->summary) || !d->bold ||
        !d->decimal || !d->heading || !d->wrapped || !d->topicName)
        d->fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    format_set_bold(d->bold);
    const char* const lines[] = {
        "Respuestas individuales: este libro NO está anonimizado.",
        "Contiene cada respuesta tal como se guardó, una por fila, para los analistas de la "
        "consultora.",
        "No lo comparta como resultados: el documento que se comparte es el informe (HTML).",
        summary ? "La hoja «Resumen por pregunta» da las cifras del informe hecho en la misma "
                  "ejecución, auditadas con su registro de publicaciones: las mismas que la página."
                : "Sin hoja de resumen: se escribe solo junto con el informe (--html o --cifras), "
                  "con sus mismas cifras auditadas.",
    };
    lxw_row_t line = 0;
    for (const char* text : lines) {
        d->string(about, line, 0, text, line == 0 ? d->bold : nullptr);
        ++line;
    }
    format_set_num_format(d->decimal, "0.00");
    format_set_bold(d->heading);
    format_set_text_wrap(d->heading);
    format_set_align(d->heading, LXW_ALIGN_VERTICAL_TOP);
    format_set_text_wrap(d->wrapped);
    format_set_align(d->wrapped, LXW_ALIGN_VERTICAL_TOP);
    format_set_bold(d->topicName);
    format_set_text_wrap(d->topicName);
    // The summary's columns wide enough for its headers and numbers, the question's text wrapped
    // in a wide one; set before any row is written (the workbook streams its rows).
    const struct {
        lxw_col_t column;
        double width;
        lxw_format* format;
    } widths[] = {{0, 9, nullptr},  {1, 24, d->wrapped}, {2, 60, d->wrapped}, {3, 8, nullptr},
                  {4, 14, nullptr}, {5, 12, nullptr},    {6, 12, nullptr},    {7, 8, nullptr},
                  {8, 14, nullptr}, {9, 12, nullptr},    {10, 14, nullptr}};
    for (const auto& w : widths) {
        if (d->summary)
            d->check(worksheet_set_column(d->summary, w.column, w.column, w.width, w.format));
    }
    if (d->summary)
        worksheet_freeze_panes(d->summary, 1, 0);
    worksheet_freeze_panes(d->responses, 1, 1);
    lxw_col_t c = 0;
    for (const schema::Column& column : schema::responses().columns)
        d->string(d->responses, 0, c++, column.name.toStdString(), d->bold);
    d->row = 1;
}

XlsxWriter::~XlsxWriter() = default;

void XlsxWriter::add(const QString& id, std::span<const int> answers, const QString& comment,
                     const QString& comment2) {
    if (answers.size() != static_cast<std::size_t>(schema::kAnswerColumnCount))
        throw std::invalid_argument("a response has one value per answer column");
    lxw_worksheet* sheet = d->responses;
    const lxw_row_t r = d->row++;
    d->string(sheet, r, 0, cellText(id));
    for (int column = 0; column < schema::kAnswerColumnCount; ++column) {
        const int value = answers[static_cast<std::size_t>(column)];
        const auto c = static_cast<lxw_col_t>(schema::kFirstAnswerColumn + column);
        if (d->texts.isLabel(column, value))
            d->string(sheet, r, c, d->texts.text(column, value));
        else
            d->number(sheet, r, c, value);
    }
    d->string(sheet, r, schema::kFirstCommentColumn, cellText(comment));
    d->string(sheet, r, schema::kFirstCommentColumn + 1, cellText(comment2));
}

void XlsxWriter::finish(const Report* audited) {
    const survey::Questionnaire& questionnaire = survey::Questionnaire::instance();

    // The codebook, as the CSV codebook has it; values as numbers.
    lxw_row_t r = 0;
    for (const QStringList& fields : codebookRows()) {
        for (qsizetype c = 0; c < fields.size(); ++c) {
            bool isNumber = false;
            const int value = fields[c].toInt(&isNumber);
            if (c == 4 && r > 0 && isNumber)
                d->number(d->codebook, r, 4, value);
            else
                d->string(d->codebook, r, static_cast<lxw_col_t>(c), fields[c].toStdString(),
                          r == 0 ? d->bold : nullptr);
        }
        ++r;
    }

    if (d->summary == nullptr || audited == nullptr) {
        d->check(workbook_close(d->workbook.release()));
        return;
    }
    const Report& report = *audited;
    // The summary: each agreement question, then each service. Hidden figures read as in the
    // report, and shown ones are the page's own, rounded as the page rounds them: whole percents
    // and a mean to two decimals, so no spreadsheet rounds a figure differently.
    // A topic's row (its page name, in bold) comes before its questions; with an earlier survey
    // each row also gives the earlier favourable share and the change in points, and whether the
    // change is beyond chance, as the page shows them.
    lxw_worksheet* sheet = d->summary;
    r = 0;
    const char* header[] = {"Columna",
                            "Tema",
                            "Pregunta",
                            "n",
                            "Desfavorable (%)",
                            "Neutral (%)",
                            "Favorable (%)",
                            "Media",
                            "Favorable antes (%)",
                            "Cambio (puntos)",
                            "Cambio significativo"};
    const lxw_col_t columns = report.earlier ? 11 : 8;
    for (lxw_col_t c = 0; c < columns; ++c)
        d->string(sheet, r, c, header[c], d->heading);
    ++r;
    const std::string hidden = reservedText().toStdString();
    const auto figuresRow = [&](const std::optional<Distribution>& figures,
                                const std::optional<Distribution>* before) {
        if (!figures) {
            d->string(sheet, r, 4, hidden);
            return;
        }
        const Distribution& f = *figures;
        d->number(sheet, r, 3, f.base());
        d->number(sheet, r, 4, static_cast<double>(percentOf(f.unfavourable(), f.base())));
        d->number(sheet, r, 5, static_cast<double>(percentOf(f.neutral(), f.base())));
        d->number(sheet, r, 6, static_cast<double>(percentOf(f.favourable(), f.base())));
        // Hundredths over 100 is the double nearest to the two-decimal figure, which every
        // spreadsheet shows as those two decimals.
        d->number(sheet, r, 7, static_cast<double>(meanHundredths(f.sum(), f.base())) / 100,
                  d->decimal);
        const std::optional<Change> change =
            before ? changeOf(favourableShare(figures), favourableShare(*before)) : std::nullopt;
        if (change) {
            d->number(sheet, r, 8, change->before.points());
            d->number(sheet, r, 9, change->points());
            d->string(sheet, r, 10, changeBeyondChance(figures, *before) ? "sí" : "no");
        }
    };
    for (qsizetype t = 0; t < report.topics.size(); ++t) {
        const TopicFigures& topic = report.topics[t];
        const TopicFigures* earlierOne = earlierTopic(report, t);
        d->string(sheet, r, 0, topic.page->name.toStdString(), d->topicName);
        d->string(sheet, r, 1, topicTitle(*topic.page).toStdString(), d->topicName);
        d->string(sheet, r, 2, "Tema en conjunto", d->topicName);
        figuresRow(topic.figures, earlierOne ? &earlierOne->figures : nullptr);
        ++r;
        for (qsizetype q = 0; q < topic.questions.size(); ++q) {
            const QuestionFigures& question = topic.questions[q];
            const QuestionFigures* earlierQ = earlierQuestion(report, t, q);
            d->string(sheet, r, 0, question.question->key.toStdString());
            d->string(sheet, r, 1, topicTitle(*topic.page).toStdString());
            d->string(sheet, r, 2, question.question->text.toStdString());
            figuresRow(question.figures, earlierQ ? &earlierQ->figures : nullptr);
            ++r;
        }
    }
    ++r;
    const survey::Scale& service = questionnaire.scale(survey::ScaleKind::Service);
    std::string adequate, notApplicable;
    for (const survey::ScaleColumn& column : service.columns) {
        if (column.value == kAdequate)
            adequate = column.label.toStdString();
        else if (column.value == kNotApplicable)
            notApplicable = column.label.toStdString();
    }
    d->string(sheet, r, 0, "Columna", d->heading);
    d->string(sheet, r, 2, "Servicio", d->heading);
    d->string(sheet, r, 3, "n", d->heading);
    d->string(sheet, r, 4, adequate + " (%)", d->heading);
    d->string(sheet, r, 5, notApplicable, d->heading);
    ++r;
    for (const ServiceFigures& s : report.services) {
        d->string(sheet, r, 0, s.question->key.toStdString());
        d->string(sheet, r, 2, s.question->text.toStdString());
        if (s.figures) {
            d->number(sheet, r, 3, s.figures->base());
            d->number(sheet, r, 4,
                      static_cast<double>(percentOf(s.figures->adequate, s.figures->base())));
            d->number(sheet, r, 5, s.figures->notApplicable);
        } else {
            d->string(sheet, r, 4, hidden);
        }
        ++r;
    }

    d->check(workbook_close(d->workbook.release()));
}

} // namespace sondix::results
