// Stand-ins for the shared services that are not built yet. Each writes a
// run-log line saying what is missing (" ... NOT BUILT YET") and does
// nothing a caller could take for the real work.
#pragma once

namespace zlv {

// The help menu (the file-name prompt's "HELP").
void HELP();

}  // namespace zlv
