// Stand-ins for the grid-file routines not built yet; see stand_ins.h.
#include "gridfile/stand_ins.h"

#include "support/runlog.h"

namespace zlv {

void LSTFIL() { runlog(" FILE LIST NOT BUILT YET"); }

}  // namespace zlv
