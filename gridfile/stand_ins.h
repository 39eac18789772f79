// Stand-ins for the grid-file routines that are not built yet. Each writes
// a run-log line saying what is missing (" ... NOT BUILT YET") and does
// nothing a caller could take for the real work.
#pragma once

namespace zlv {

// List of the opened grid files on the screen and in the run log.
void LSTFIL();

}  // namespace zlv
