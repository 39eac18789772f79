// The Display window of the menu bar: a drop-down of the three display
// modes (plan view, cross section, time section) that opens each mode's
// entry form, and the display-mode change of F2, which runs the one-word
// statement of the mode at once.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "menus/form_fields.h"

namespace zlv {

// The form exchange lines, kept from one opening of the window to the next.
inline FormLines CFRMLN = blank_form_lines();

// The window (window protocol of the menu bar). On return MNUSTA is '0';
// after a completed form word 1 is "000%" and delimiter 1 "." (the form put
// them there), otherwise word 1 is blank; the Left arrow sets MNUSEL to 3
// (Specs) and MNUREO true.
void MENUDISPLAYWIN(std::span<Word> words, std::span<Delim> delims, int32_t n,
                    std::span<float> g, int16_t& MNUSEL, bool& MNUREO, char& MNUSTA);

// The drop-down with ITEM (1 to 3) highlighted and "*" before the item of
// the mode letter MARKER ("P", "C", "T"); -1 only erases it, any other item
// leaves the box without lines.
void DRAWDISPLAYWIN(int16_t item, char marker);

// The display-mode change: MODE 1 "PLAN"; 2 "CROS" when a cross section was
// set up in this run, else "XSCT" when "XSCT.INF" holds a readable
// definition; 3 "TIME" or "TSCT" likewise with "TSCT.INF". The statement
// runs through the interpreter hook (menu_hooks.h); any other mode, or a
// section never set up and without its saved definition, runs nothing.
void RSTDSP(int16_t mode, std::span<Word> words, std::span<Delim> delims, int32_t n,
            std::span<float> g);

}  // namespace zlv
