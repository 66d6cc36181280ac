#pragma once
// Sections of the report's page that have their own files, written by htmlReport.
#include "sondix/results/figures/page_text.h"
#include "sondix/results/figures/report.h"
#include "sondix/results/figures/significance.h"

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

// Points as a sentence writes them: "+8 puntos", "−1 punto", "sin diferencia".
QString pointsWords(long long points);

// On the site's page: the area pages written with it.
void areaLinks(PageText& page, const Report& report);
// On an area page whose group shows nothing: why.
void hiddenArea(PageText& page, const Report& report);
// Beside an area's figure: the whole site's share, the difference in points and, where a test
// of the group against the rest of the site finds it beyond chance, "(significativa)".
void siteComparison(PageText& page, const std::optional<Sample>& area,
                    const std::optional<Sample>& site);
// Beside a figure of fewer than kUncertainBase people: that it is imprecise.
void uncertainMark(PageText& page, long long people);
// The one sentence on how differences and changes are judged and rounded.
void significanceNote(PageText& page, const Report& report);

} // namespace sondix::results
