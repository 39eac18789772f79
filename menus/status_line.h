// The status line at the bottom of the menu screen (WTSPECLN).
#pragma once

#include <string>

namespace zlv {

// Draws the status line on (0, MAXY - 13)-(MAXX, MAXY): the level and
// layer, the hour and hour pair, the grid identifier, the run date and
// time, the display-mode letter and the thinning, composed in RUNSET.CBUF
// (whatever the buffer held is lost). The labels come from message 20 on
// the first call that succeeds; "USER\MNUCLR.DAT" item 2 is read then too.
void WTSPECLN();

// Forgets the labels, so that the next call reads them again.
void reset_status_line_state();

}  // namespace zlv
