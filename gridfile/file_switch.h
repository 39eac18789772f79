// Switching between the grid files opened in this run (REOPEN) and the
// list of them (LSTFIL).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/text.h"

namespace zlv {

// Makes another opened file the active one and opens it again without a
// new walk. CMD: "FIL" + n (file n), "FI+" + n / "FI-" + n (n on from the
// active one), another third character (the target of the last switch);
// n is the value of the fourth character, "1".."9" then "A".."Z" for
// 10..35. "SFIL" asks for such a word at the keyboard. WORK: the grid
// stack handed to the open and the field listing. IER: 999 an illegal
// word; the open's status after a failed open (positive or -99; the
// active file stays in use); 99 the grid changed; 0 the same grid;
// unchanged when the target is the active file; a positive status of the
// field listing.
void REOPEN(Word CMD, std::span<float> WORK, int32_t& IER);

// The opened files on the screen (text rows 3 on) and in the run log, the
// active one marked " ACTIVE =>".
void LSTFIL();

// The redraw of the menu status line that REOPEN calls after a switch while
// the menu screen is shown; the menus hand it in at start-up (none: skipped).
void set_menu_status_hook(void (*redraw)());

// The file number a file word asks for with IFILE active, NFILES open and
// PREVIOUS the target of the last switch, brought into 1..NFILES (0 with
// no file open); nothing for an illegal word.
std::optional<int32_t> file_switch_target(const Word& cmd, int32_t ifile, int32_t nfiles,
                                          int32_t previous);

}  // namespace zlv
