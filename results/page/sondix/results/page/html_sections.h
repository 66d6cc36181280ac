#pragma once
// Sections of the report's page that have their own files, written by htmlReport.
#include "sondix/results/figures/page_text.h"
#include "sondix/results/figures/report.h"

namespace sondix::results {

// "Lo que más se asocia con el compromiso": the questions that go most along with engagement,
// with their favourable share, those scoring low marked as the first place to act.
void driversSection(PageText& page, const Report& report);

// A question's comments, shown: the count per theme, then each theme's comments (a comment under
// each of its themes, those of none under "Otros" at the end), identical ones once with their
// number.
void commentsByTheme(PageText& page, const CommentList& list);

// " (plantilla desactualizada)", marked: beside a rate above 100 %, the sign that the staff list
// is out of date.
void staleHeadcountMark(PageText& page);

} // namespace sondix::results
