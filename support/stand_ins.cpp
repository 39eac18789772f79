// Stand-ins for the shared services not built yet; see stand_ins.h.
#include "support/stand_ins.h"

#include "support/runlog.h"

namespace zlv {

void HELP() { runlog(" HELP MENU NOT BUILT YET"); }

}  // namespace zlv
