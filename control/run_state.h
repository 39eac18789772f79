// Restores every named block to its initial value, so that a run (or a
// test) starts from the state the program has when it is loaded.
#pragma once

namespace zlv {
void reset_run_state();
}
