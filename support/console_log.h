// A line for the user and the record alike: on the console window and in
// the run log.
#pragma once

#include <string_view>

namespace zlv {

// Writes LINE with a line end on the console window and LINE to the run
// log (as runlog keeps it).
void console_and_log(std::string_view line);

}  // namespace zlv
