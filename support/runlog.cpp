/*
 * Sends log lines and debug traces through one cleaning step to the log unit, dropping them
 * silently while it is closed.
 */
#include "support/runlog.h"

#include <string>

#include "common/blocks.h"
#include "platform/units.h"

namespace zlv {

std::string runlog_text(std::string_view line) {
    std::string s(line);
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0) c = ' ';
        else if (u < 0x20 || u >= 0x7F) c = '?';
    }
    return s;
}

void runlog(std::string_view line) {
    if (io::is_open(kUnitRunLog)) io::write_line(kUnitRunLog, runlog_text(line));
}

void runlog_flush() {
    if (io::is_open(kUnitRunLog)) io::flush(kUnitRunLog);
}

void trace(std::string_view routine, std::string_view what) {
    // Only bit 0 of IDEBUG turns the trace on: 3 traces, 2 does not.
    if ((DBGCOM.IDEBUG & 1) == 0) return;
    std::string s(routine);
    s += ' ';
    s += what;
    runlog(s);
}

}  // namespace zlv
