#include "support/runlog.h"

#include <string>

#include "common/blocks.h"
#include "platform/units.h"

namespace zlv {

void runlog(std::string_view line) {
    if (io::is_open(kUnitRunLog)) io::write_line(kUnitRunLog, line);
}

void trace(std::string_view routine, std::string_view what) {
    if ((DBGCOM.IDEBUG & 1) == 0) return;
    std::string s(routine);
    s += ' ';
    s += what;
    runlog(s);
}

}  // namespace zlv
