// The menu loop (GRIDMENU32): the help row, the menu bar and its keys,
// the drop-down windows, and the command line handed back to the command
// loop.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/text.h"
#include "menus/display_window.h"
#include "menus/products_window.h"

namespace zlv {

// MENUSAV: the menu's own copy of the field request (written and read
// only by GRIDMENU32).
struct MenuSav {
    std::array<int16_t, 3> MFHR{};  // IFHR1, IFHR2, IFHR of FLDSPEC, in that order
    std::array<Text<4>, 3> MLVL{};  // the level codes the menu held (CLVL, CLVL1, CLVL2)
};
inline MenuSav MENUSAV;

// CMDLIN/DLMLIN: the command line (NCMDW words, 16); word 1 on entry
// "OPEN" (first pass: the File window opens at once), "0000" (the loop
// has run what the menu returned: that window opens again) or anything
// else. Returns word 1 "0000" with the macro code in word 2 and "." or ":"
// (or a step key) as delimiter 1, "000%" (run "MACROS\0000.CMD"), or
// "CMND" (command mode). G: the grid stack; LFILOK: a grid file is open.
// The Exit item ends the program here.
void GRIDMENU32(std::span<Word> CMDLIN, std::span<Delim> DLMLIN, int32_t NCMDW,
                std::span<float> G, bool& LFILOK);

// The Products and Display windows the loop opens and whose status it
// examines; tests put doubles in to drive the status handling.
struct MenuWindows {
    decltype(&MENUPRODUCTSWIN) products = &MENUPRODUCTSWIN;
    decltype(&MENUDISPLAYWIN) display = &MENUDISPLAYWIN;
};
MenuWindows& menu_windows();

// MENUSAV and the state every menu window keeps for the run, as at start.
void reset_menu_state();

}  // namespace zlv
