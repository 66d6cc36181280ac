// The save: stores the response in the station database and forwards it to the concentrator.
#include "frm_encuesta.h"

namespace sondix::survey {

void TFrmEncuesta::GuardarDatos() {
    // The save is not written yet: nothing is stored so far.
}

} // namespace sondix::survey
