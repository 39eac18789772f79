// The run log "M.OUT" (unit 25) and the debug trace.
#pragma once

#include <string>
#include <string_view>

namespace zlv {

inline constexpr int kUnitRunLog = 25;

// Writes one line to the run log when it is open (nothing otherwise), as
// runlog_text gives it.
void runlog(std::string_view line);
// A line as the run log keeps it: printable ASCII as it stands, a NUL (the
// blocks' unset character) as a blank, and every other byte (control
// bytes, DEL, bytes from 0x80 on) as "?", so that the bytes of a damaged
// file (a grid identifier, a map-list name) never reach the log raw.
std::string runlog_text(std::string_view line);
// Writes the lines logged so far through to the file, so that a run that is
// killed leaves the log of what it did: called at the end of every command
// and macro line and before long calculations.
void runlog_flush();
// The debug trace: "<routine> start" / "<routine> end" while DBGCOM is set.
void trace(std::string_view routine, std::string_view what);

}  // namespace zlv
