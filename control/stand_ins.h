// Stand-ins for the routines that the command loop, the interpreter and
// the settings words hand work to and that are not built yet:
// animation, page replay, automatic page names.
//
// Each stand-in writes a run-log line naming what is missing (" ... NOT
// BUILT YET") and does nothing the caller could take for the real work: no
// grid is changed, nothing is drawn, and it returns the failure status the
// caller already handles. The settings words' stand-ins also leave a note
// that take_missing_routine() hands to the caller, so that the word that
// needed the routine fails instead of pretending to succeed. First-word
// actions that are not built leave status 11, so the command loop drops
// the rest of the line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"
#include "control/interpreter_internal.h"

namespace zlv {

// ---- settings words ------------------------------------------------------------
// The name of the routine whose stand-in ran last since the previous call
// (empty when none did); the note is cleared.
std::string take_missing_routine();

// ---- interpreter ---------------------------------------------------------------
// The run-log line " <what> NOT BUILT YET".
void stand_in_not_built(std::string_view what);

}  // namespace zlv
