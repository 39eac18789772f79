// Result files whose writes were lost (a full disk, a folder that cannot be
// written): reported on the console and in the run log, and remembered so
// that automatic mode ends with the error status.
#pragma once

#include <string>

namespace zlv {

// Reports each file noted as a lost write since the last report (the
// platform notes them, whole_file.h): one console line and, while the run
// log can still be written, one run-log line.
void report_lost_writes();
// The files reported so far in the run, one blank apart ("" for none).
const std::string& lost_write_names();
void reset_lost_writes();

}  // namespace zlv
