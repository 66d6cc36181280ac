#pragma once
// Turns a finished questionnaire into the values of the response row.
#include "sondix/survey/model.h"

namespace sondix::survey {

// What the encoding writes to: the save hands it the database row, tests a recorder.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual void setInteger(const QString& column, int value) = 0;
    virtual void setText(const QString& column, const QString& value) = 0;
    virtual void progressStep() = 0;
};

// Every apostrophe (U+0027) removed; nothing else touched.
QString cleanComment(const QString& text);

// Assigns every answer column and both comments in the order of the pages (C1..C10 between P46
// and P47, then P59..P82, C11..C27, then the comments), with a progress step after each of the
// first 72 assignments. Comment line breaks are stored as CR LF. Errors from the writer are not
// caught.
void encode(const Model& model, RowWriter& row);

} // namespace sondix::survey
