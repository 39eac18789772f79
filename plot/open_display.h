// The display set-up after a grid file was opened: GRDOPN (grid_open.h)
// says which one it owes, and its caller does it here once the open has
// returned.
#pragma once

#include <cstdint>

#include "gridfile/grid_open.h"

namespace zlv {

// The set-up D: the display area again for a changed grid (IER left as
// it is), a new frame outside the menus and the display area for the first
// file (IER the area's status), the read window and the map fields for a
// file on the active grid (IER their status); nothing for None. Then the
// open's field search position is set back (grid_open_display_done).
void set_up_open_display(OpenDisplay d, int32_t& IER);

}  // namespace zlv
