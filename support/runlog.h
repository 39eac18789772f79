// The run log "M.OUT" (unit 25) and the debug trace.
#pragma once

#include <string_view>

namespace zlv {

inline constexpr int kUnitRunLog = 25;

// Writes one line to the run log when it is open (nothing otherwise).
void runlog(std::string_view line);
// The debug trace: "<routine> start" / "<routine> end" while DBGCOM is set.
void trace(std::string_view routine, std::string_view what);

}  // namespace zlv
