#pragma once
// The exports for the consultancy's own analysts: every response as stored, one row each. They
// are NOT anonymised; the HTML report is the document to share.
#include "sondix/results/figures/report.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sondix::results {

// The text written for each stored value of each answer column: the number, or with labels the
// questionnaire's label of the value (a value without a label stays a number).
class ValueTexts {
public:
    explicit ValueTexts(bool labels);
    // UTF-8 text of the value in the answer column (0..112).
    std::string text(int column, int value) const;
    bool isLabel(int column, int value) const;

private:
    static constexpr int kHighestLabelled = 17;
    std::vector<std::vector<std::string>> labels_; // [column][value], empty: none
};

// CSV: UTF-8 with a byte-order mark, a header row of the column names in table order, RFC 4180
// quoting, records ending in CR LF; line breaks inside comments stay inside their quotes.
class CsvWriter {
public:
    CsvWriter(QIODevice& out, bool labels);
    void add(const QString& id, std::span<const int> answers, const QString& comment,
             const QString& comment2);
    void finish(); // flushes; throws platform::Error when the device fails

private:
    void field(std::string_view text);
    void flushIfFull();
    QIODevice& out_;
    ValueTexts texts_;
    std::string buffer_;
};

// The codebook: a header, then every column with its page, topic, question text and each value
// with its label (one row per value; one row for a column without values).
QList<QStringList> codebookRows();
// The codebook as CSV (same conventions as the responses).
void writeCodebook(QIODevice& out);

// One workbook written with libxlsxwriter in constant-memory mode: first a sheet that says what
// the file is (every answer as stored, not to be shared as results), the responses sheet row by
// row as they arrive, then the codebook and, where the same run audits the page's figures, the
// per-question summary made from them (the page's own numbers). Without them there is no
// summary: figures computed from every row, outside the publication ledger, could be set beside
// a page to tell apart the responses it holds back.
class XlsxWriter {
public:
    XlsxWriter(const QString& path, bool labels, bool summary);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    void add(const QString& id, std::span<const int> answers, const QString& comment,
             const QString& comment2);
    // Writes the other sheets (the summary from the audited `report`, given when the workbook
    // was opened with one) and closes the file; throws platform::Error on failure.
    void finish(const Report* report);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The longest text a spreadsheet cell holds; a longer comment is cut there and ends in "…".
inline constexpr int kCellTextLimit = 32767;

} // namespace sondix::results
