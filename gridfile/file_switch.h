// Switching between the grid files opened in this run (REOPEN) and the
// list of them (LSTFIL).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/text.h"
#include "gridfile/grid_open.h"

namespace zlv {

// What REOPEN leaves to its caller: whether it opened another file, the
// display set-up that open owes (GRDOPN's), the open's status (which the
// display set-up may change) and the file that was active before.
struct FileSwitch {
    bool opened = false;
    OpenDisplay display = OpenDisplay::None;
    int32_t status = 0;
    int16_t before = 0;
};

// Makes another opened file the active one and opens it again without a
// new walk. CMD: "FIL" + n (file n), "FI+" + n / "FI-" + n (n on from the
// active one), another third character (the target of the last switch);
// n is the value of the fourth character, "1".."9" then "A".."Z" for
// 10..35. "SFIL" asks for such a word at the keyboard. WORK: the grid
// stack handed to the open; IN_SECTION as for GRDOPN. IER: 999 an illegal word; unchanged when the
// target is the active file (nothing opened then). A switch that opened
// goes on in its caller: the display set-up of the open (plot layer),
// file_switch_kept, the menu status line while the menus are shown
// (menus), then list_switched_file.
FileSwitch REOPEN(Word CMD, std::span<float> WORK, int32_t& IER, bool in_section);

// After the display set-up: false when the open failed (its status
// positive or -99; IER that status, the active file stays in use).
bool file_switch_kept(const FileSwitch& fs, int32_t& IER);

// The end of a kept switch: IER 99 when the grid changed, else the open's
// status; the fields of the new file are listed while the menus are shown
// or after a grid change (IER then a positive status of the listing).
void list_switched_file(const FileSwitch& fs, std::span<float> WORK, int32_t& IER);

// The opened files on the screen (text rows 3 on) and in the run log, the
// active one marked " ACTIVE =>".
void LSTFIL();

// The file number a file word asks for with IFILE active, NFILES open and
// PREVIOUS the target of the last switch, brought into 1..NFILES (0 with
// no file open); nothing for an illegal word.
std::optional<int32_t> file_switch_target(const Word& cmd, int32_t ifile, int32_t nfiles,
                                          int32_t previous);

}  // namespace zlv
