#pragma once
// Responses for the concentrator tests, and the concentrator files they go into.
#include "sondix/survey/response.h"

#include <QString>

namespace sondix::test {

// Response number n of station `machine`: Id "M<machine>-<n>", answers that vary with n, a
// comment that is sometimes "Sin Comentarios". `variant` changes one answer, keeping the Id.
survey::Response sampleResponse(int machine, int n, int variant = 0);

// A fresh concentrator DBEncuesta.mdb in the mapped folder of a share path such as
// "\\srv\enc\", as sondix-mkdb makes it, or without the Id index as concentrators made before it.
void makeConcentrator(const QString& shareFolder, bool withIdIndex = true);

} // namespace sondix::test
