// Stand-ins for the derived fields that are not built yet; see
// stand_ins.h. Each names the code it was asked for in the run log and
// fails, so the request takes its ordinary failure path.
#include "fields/stand_ins.h"

#include <string>

#include "support/runlog.h"

namespace zlv {

void derivation_not_built(std::string_view what) {
    std::string line = " ";
    line += what;
    line += " NOT BUILT YET";
    runlog(line);
}

}  // namespace zlv
