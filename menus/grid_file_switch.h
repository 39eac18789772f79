// The switch to another opened grid file as the file words and the menus'
// file window run it: the switch itself (REOPEN), the display set-up its
// open owes, the menu status line while the menus are shown, and the
// listing of the new file's fields. The menus are the lowest layer that
// can do all four, so the switch is whole here for both callers.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// CMD, WORK and IER as REOPEN takes them; IER as REOPEN documents it: 999
// an illegal word, the open's status after a failed open (the active file
// stays in use), 99 the grid changed, 0 the same grid, a positive status
// of the field listing; unchanged when the target is the active file.
void switch_grid_file(const Word& CMD, std::span<float> WORK, int32_t& IER);

}  // namespace zlv
