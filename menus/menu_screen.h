// What every menu window shares: the key codes, the screen layout and
// colours, the help row (DRAWLINEONE), the menu bar (DRAWLINETWO) and the
// hot-key alphabet of list lines (BUILDALFNUMARRAY).
//
// Screen of menu mode (pixels, origin top left, MAXX and MAXY the largest
// pixel coordinates of SCRNGEO; text cells 8 wide and 14 high):
//   y 0 .. 14            help row: function keys and what they do
//   y 14 .. 28           menu bar
//   y 29 .. MAXY - 14    drop-down windows, lists, forms, viewer
//   y MAXY - 13 .. MAXY  status line (WTSPECLN)
//
// Window protocol. The menu loop owns MNUSEL (int16_t: the highlighted
// menu-bar item, 1 File ... 6 Exit), MNUREO (bool: open the window of
// MNUSEL at once) and MNUSTA (char: the window status, '0' when all is
// well) and passes them by reference to every window it opens. A window
// shows its own help-row variant and its bar item highlighted while it is
// open, erases what it drew and clears the help row before it returns; F12
// closes it; Left and Right set MNUSEL to the neighbour and MNUREO true and
// return; '+' or '-' in MNUSTA make the loop reset it and reopen, a letter
// 'A'..'Z' makes the loop reopen keeping the letter, anything else is fatal.
//
// Keys come from DIRIKEYS (support/dirikeys.h): a function, arrow or page
// key counts only with EXT 1, a character only with EXT 0, so ";" (59) is
// not F1 and "C" (67) is not F9.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/window.h"
#include "support/dirikeys.h"
#include "support/screen_paint.h"

namespace zlv {

namespace menu {

// ---- keys -------------------------------------------------------------------
// Extended codes (EXT 1).
inline constexpr int32_t kF1 = 59, kF2 = 60, kF3 = 61, kF5 = 63, kF6 = 64, kF7 = 65,
                         kF8 = 66, kF9 = 67, kF11 = 133, kF12 = 134;
inline constexpr int32_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kPgUp = 73, kPgDn = 81;
// Plain character (EXT 0).
inline constexpr int32_t kEnter = 13;

// One key as DIRIKEYS reports it.
struct Key {
    int32_t code = 0;
    int16_t ext = 0;
    // An extended key of the given code.
    constexpr bool is(int32_t extended_code) const { return ext == 1 && code == extended_code; }
    // A plain character.
    constexpr bool is_char(char c) const { return ext == 0 && code == int32_t(uint8_t(c)); }
    // A plain letter, either case (LETTER in upper case).
    constexpr bool is_letter(char upper) const {
        return is_char(upper) || is_char(char(upper - 'A' + 'a'));
    }
    constexpr bool enter() const { return ext == 0 && code == kEnter; }
};
// Reads one key with DIRIKEYS.
Key read_key();

// ---- menu-bar items (MNUSEL) ---------------------------------------------------
inline constexpr int16_t kItemFile = 1, kItemProducts = 2, kItemSpecs = 3, kItemDisplay = 4,
                         kItemCommand = 5, kItemExit = 6;

// ---- colours (0x00BBGGRR) --------------------------------------------------------
// Menu bar background, selected hot letter, window frames, list highlight bar.
inline constexpr uint32_t kBlue = plat::rgb(0, 0, 255);
// Selected menu-bar item box, window and list boxes.
inline constexpr uint32_t kBoxColour = plat::rgb(0, 204, 204);
// Hot letters that are not selected.
inline constexpr uint32_t kHotLetter = plat::rgb(0, 238, 238);
// Item names, list text, help-row words.
inline constexpr uint32_t kWhite = plat::rgb(255, 255, 255);
// Help-row key names.
inline constexpr uint32_t kYellow = plat::rgb(255, 255, 0);
// Help-row word boxes.
inline constexpr uint32_t kRed = plat::rgb(255, 0, 0);
// Erasing.
inline constexpr uint32_t kBlack = plat::rgb(0, 0, 0);

// ---- layout ---------------------------------------------------------------------
inline constexpr int kHelpRowBottom = 14;  // help row: y 0 .. 14
inline constexpr int kBarTop = 14;         // menu bar: y 14 .. 28
inline constexpr int kBarBottom = 28;
inline constexpr int kWindowTop = 29;      // first row of the window area
inline constexpr int kCharW = 8;           // graphics text cell
inline constexpr int kLineH = 14;

// Largest pixel coordinates (SCRNGEO, or the framebuffer before start-up set them).
using paint::max_x;
using paint::max_y;

// ---- drawing ------------------------------------------------------------------------
// Filled and outlined rectangles and transparent text (support/screen_paint.h).
using paint::fill;
using paint::outline;
using paint::text_at;
// The help row in black: (1, 0)-(MAXX, 14).
void clear_help_row();
// The window area in black: (0, 29)-(MAXX, MAXY - 14).
void erase_window_area();

// Says on the menu message row, with a beep, that no grid file has been
// chosen yet, when an item is refused for that reason. The message stays
// until a window is drawn there; the next key is read at once.
void refuse_without_file();

// Line k (1 to 36) of a list page whose hot key is KEY ("A" to "Z" in
// either case, "1" to "9", "0", all plain characters); 0 for any other key.
int hot_key_line(const Key& key, std::span<const char, 36> alphabet);

// ---- drop-down windows -------------------------------------------------------------
// What a key does in a drop-down window with item forms.
enum class DropKey {
    Ignore,       // read the next key
    Leave,        // close the window
    Open,         // open the highlighted item's form
    RedrawOpen,   // redraw, then open the highlighted item's form at once
    RedrawWait,   // redraw and wait for a key
};
// The cycle of such a window: DRAW draws it, KEY says what each key does,
// FORM opens the highlighted item's form and returns true when the window
// is to close. After a form the window is redrawn and waits for a key.
// Returns when the window is to close (it has erased nothing).
void run_drop_down(const std::function<void()>& draw, const std::function<DropKey(const Key&)>& key,
                   const std::function<bool()>& form);

}  // namespace menu

// The help row of variant N (1 to 12); any other N only clears the row.
void DRAWLINEONE(int16_t n);

// The menu bar with item N (1 to 6) highlighted; any other N draws nothing.
void DRAWLINETWO(int16_t n);

// The hot keys of list lines, line k has key k: "A" to "Z", "1" to "9", "0".
void BUILDALFNUMARRAY(std::span<char, 36> keys);

}  // namespace zlv
