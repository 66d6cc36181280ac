/*
 * Writes the responses as CSV, and builds the codebook that explains their columns and values.
 * CsvWriter puts the header in its buffer on construction, add() appends one row at a time and
 * passes the buffer on when it is large, and finish() must follow the last row to write what
 * remains. ValueTexts decides for each answer whether a label or the bare number appears. Text
 * fields of both outputs go through appendField, which handles quoting and formula-like text, and
 * all bytes reach the device through writeAll.
 */
#include "sondix/results/exports/exports.h"

#include "sondix/platform/error.h"
#include "sondix/results/figures/codes.h"
#include "sondix/results/figures/tally.h"
#include "sondix/schema.h"

#include <QDir>
#include <QFileDevice>
#include <charconv>
#include <stdexcept>

namespace sondix::results {

namespace {

// Bytes gathered before a write, 1 MiB. The size is checked only after a whole row, so the buffer
// may grow past it.
constexpr std::size_t kFlushSize = 1 << 20;
// The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding and show accents
// correctly.
const std::string_view kBom = "\xEF\xBB\xBF";

std::string utf8(const QString& text) {
    return text.toStdString();
}

bool needsQuotes(std::string_view text) {
    return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

// A spreadsheet program reads a cell that begins with one of these as a formula (a tab or a
// carriage return can hide the sign that follows). Such text gets a leading apostrophe, so that
// a comment typed as "=HYPERLINK(...)" is shown as text and never runs.
bool readsAsFormula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// The apostrophe goes inside the quotes, so that it is part of the cell's text: =A1,B1 becomes
// "'=A1,B1". A quote within quoted text is doubled, so a"b becomes "a""b".
void appendField(std::string& out, std::string_view text) {
    const bool quoted = needsQuotes(text);
    if (quoted)
        out.push_back('"');
    if (readsAsFormula(text))
        out.push_back('\'');
    if (!quoted) {
        out.append(text);
        return;
    }
    for (char c : text) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// A short write counts as a failure just like an error, so a truncated output cannot pass
// unnoticed. The message names the file when the device is one.
void writeAll(QIODevice& out, const std::string& bytes) {
    if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        const auto* file = qobject_cast<const QFileDevice*>(&out);
        throw platform::Error(QStringLiteral("Cannot write %1: %2")
                                  .arg(file ? QDir::toNativeSeparators(file->fileName())
                                            : QStringLiteral("the output"),
                                       out.errorString()));
    }
}

// The questionnaire's keys, each with its question (none for the keys without one).
const QStringList& keys() {
    return survey::Questionnaire::instance().keys();
}

} // namespace

// Without labels every column keeps an empty list, so isLabel is false throughout and numbers are
// written. With them, answer column i is taken to be the questionnaire's key i, so both orders
// must agree.
ValueTexts::ValueTexts(bool labels) {
    labels_.resize(schema::kAnswerColumnCount);
    if (!labels)
        return;
    const survey::Questionnaire& questionnaire = survey::Questionnaire::instance();
    for (int column = 0; column < schema::kAnswerColumnCount; ++column) {
        const survey::Question* question = questionnaire.question(keys()[column]);
        if (!question)
            continue;
        auto& byValue = labels_[static_cast<std::size_t>(column)];
        byValue.resize(kHighestLabelled + 1);
        for (const Code& code : codesOf(*question)) {
            // Codes outside 0 to kHighestLabelled get no label and are written as numbers.
            if (code.value >= 0 && code.value <= kHighestLabelled)
                byValue[static_cast<std::size_t>(code.value)] = utf8(code.label);
        }
    }
}

// An empty string marks a value without a label, such as a gap between two codes.
bool ValueTexts::isLabel(int column, int value) const {
    const auto& byValue = labels_[static_cast<std::size_t>(column)];
    return value >= 0 && static_cast<std::size_t>(value) < byValue.size() &&
           !byValue[static_cast<std::size_t>(value)].empty();
}

std::string ValueTexts::text(int column, int value) const {
    if (isLabel(column, value))
        return labels_[static_cast<std::size_t>(column)][static_cast<std::size_t>(value)];
    // Ample for an int, whose longest form, -2147483648, takes 11 characters. to_chars adds no
    // terminating zero, so the end pointer sets the length.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

// Keeps a reference to the device, which must outlive the writer. Nothing is written to it yet, as
// the mark and the header only enter the buffer.
CsvWriter::CsvWriter(QIODevice& out, bool labels) : out_(out), texts_(labels) {
    buffer_.reserve(kFlushSize + 4096);
    buffer_.append(kBom);
    bool first = true;
    for (const schema::Column& column : schema::responses().columns) {
        if (!first)
            buffer_.push_back(',');
        first = false;
        appendField(buffer_, utf8(column.name));
    }
    buffer_.append("\r\n");
}

void CsvWriter::field(std::string_view text) {
    appendField(buffer_, text);
}

// Writes the id, the answers and then the two comments, an order the schema's columns must share
// for the header to fit. A wrong number of answers throws before the buffer is touched, so no
// partial row is left behind.
void CsvWriter::add(const QString& id, std::span<const int> answers, const QString& comment,
                    const QString& comment2) {
    if (answers.size() != static_cast<std::size_t>(schema::kAnswerColumnCount))
        throw std::invalid_argument("a response has one value per answer column");
    field(utf8(id));
    for (int column = 0; column < schema::kAnswerColumnCount; ++column) {
        buffer_.push_back(',');
        const int value = answers[static_cast<std::size_t>(column)];
        if (texts_.isLabel(column, value)) {
            field(texts_.text(column, value));
        } else {
            // Numbers bypass field(), which would put an apostrophe before a negative one and turn
            // it into text.
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            buffer_.append(digits, end);
        }
    }
    buffer_.push_back(',');
    field(utf8(comment));
    buffer_.push_back(',');
    field(utf8(comment2));
    buffer_.append("\r\n");
    flushIfFull();
}

void CsvWriter::flushIfFull() {
    if (buffer_.size() < kFlushSize)
        return;
    writeAll(out_, buffer_);
    // Reached only when the write succeeded; clearing keeps the bytes from being written again.
    buffer_.clear();
}

// Without this call the rows since the last flush are lost, which for a small export means the
// whole output. The device is neither flushed nor closed here.
void CsvWriter::finish() {
    writeAll(out_, buffer_);
    buffer_.clear();
}

// Every row has the six fields of the heading. A column without a question or with a comment
// question takes one row, any other a row per code. The codes come from codesOf, as the CSV's
// labels do, so the two agree.
QList<QStringList> codebookRows() {
    const survey::Questionnaire& questionnaire = survey::Questionnaire::instance();
    QList<QStringList> rows;
    rows.append({QStringLiteral("Columna"), QStringLiteral("Página"), QStringLiteral("Tema"),
                 QStringLiteral("Pregunta"), QStringLiteral("Valor"), QStringLiteral("Etiqueta")});
    for (const schema::Column& column : schema::responses().columns) {
        const survey::Question* question = questionnaire.question(column.name);
        const survey::Page* page = questionnaire.pageOf(column.name);
        // Settled before page is used, since the rows for such columns leave the page fields
        // empty.
        if (!question) {
            if (column.type == schema::ColumnType::Integer)
                rows.append({column.name,
                             {},
                             {},
                             QStringLiteral("Sin pregunta; guarda siempre 0"),
                             QStringLiteral("0"),
                             {}});
            else
                rows.append({column.name,
                             {},
                             {},
                             QStringLiteral("Identificador de la respuesta: estación y número"),
                             {},
                             {}});
            continue;
        }
        if (question->kind == survey::QuestionKind::Comment) {
            rows.append(
                {column.name,
                 page->name,
                 page->title,
                 question->text,
                 {},
                 QStringLiteral("Texto libre; «Sin Comentarios» cuando quedó vacío. En el CSV, "
                                "un texto que empieza por =, +, -, @, tabulador o retorno "
                                "lleva delante un apóstrofo para que se lea como texto")});
            continue;
        }
        for (const Code& code : codesOf(*question))
            rows.append({column.name, page->name, page->title, question->text,
                         QString::number(code.value), code.label});
    }
    return rows;
}

void writeCodebook(QIODevice& out) {
    std::string text(kBom);
    for (const QStringList& fields : codebookRows()) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text.push_back(',');
            appendField(text, utf8(fields[i]));
        }
        text.append("\r\n");
    }
    writeAll(out, text);
}

} // namespace sondix::results
