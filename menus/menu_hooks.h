// The command-side services that the menus call. The command loop, the
// grid-file words and the statement interpreter sit above the menus, so
// start-up hands them in here; a hook left empty is skipped, with the
// result the caller takes for "nothing was done". They stay hooks because
// the menus wait on them in mid-call: the File window opens a file and
// lists it while it is shown, a product runs and the menu comes back with
// the same list, and the Exit item writes the end record before it leaves.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

struct MenuHooks {
    // CMDOPEN: opens the grid file named in FILSEL.CFSEL; IER as CMDOPEN's.
    void (*open_file)(std::span<float> g, int32_t& nx, int32_t& ny, int32_t& ier) = nullptr;
    // LSTCMD: records NLINES command lines in the history.
    void (*record_line)(std::span<Word> words, std::span<Delim> delims, int32_t nlines,
                        int32_t& ier) = nullptr;
    // DOIT on the line's N words as the statement and as the typed line.
    void (*run_statement)(std::span<Word> words, std::span<Delim> delims, int32_t n,
                          std::span<float> g, int32_t& ierr) = nullptr;
    // ISENT_SV: writes the end-of-run record.
    void (*write_end_record)(int32_t& ier) = nullptr;
    // GETDSRS: the display-mode number, its letter and the thinning letter.
    void (*display_letters)(int16_t& mode, char& letter, char& thin) = nullptr;
};

void set_menu_hooks(const MenuHooks& hooks);
const MenuHooks& menu_hooks();

}  // namespace zlv
