// Stand-ins for the routines not built yet; see stand_ins.h.
#include "control/stand_ins.h"

#include <string>

#include "common/blocks.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

void stand_in_not_built(std::string_view what) {
    std::string line = " ";
    line += what;
    line += " NOT BUILT YET";
    runlog(line);
}




// ---- settings words ------------------------------------------------------------

namespace {

std::string& missing_note() {
    static std::string note;
    return note;
}

}  // namespace

std::string take_missing_routine() {
    std::string n;
    n.swap(missing_note());
    return n;
}




}  // namespace zlv
