#pragma once
// Internal to the model library: the fixed content, written out in questionnaire_content.cpp.
#include "sondix/survey/questionnaire.h"

namespace sondix::survey::content {

QList<Page> pages(); // the questionnaire pages, in the order a respondent meets them
QStringList keys();  // every question key in column order
Scale agreementScale();
Scale serviceScale();

} // namespace sondix::survey::content
