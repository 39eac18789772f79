// Console text rows, the 25-row screen model, waits, keys and the one-field
// line editor. All text the program shows outside its plots goes through
// these routines; every single key it reads passes through GETCHAR.
//
// Text rows are numbered from 0 at the top (row r covers pixel rows 14r to
// 14r + 13); columns from 1 at the left. The 25-row model's rows 22 to 25
// stand for the window's four bottom rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"

namespace zlv {

using KeyCode = Text<2>;

// Colour values (red in the lowest byte).
inline constexpr uint32_t kYellow = 0x00FFFF;
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kRed = 0x0000FF;

// Palettes of CHRWRT/WRTSTR and CWRITE, indexed 0..16 (0 and 16 black).
uint32_t chrwrt_color(int index);
uint32_t cwrite_color(int index);

// ---- rows and blanking ----------------------------------------------------
void BLNKLN(int16_t n);
// Text rows and columns of the console (from the window while the start-up
// has not set them).
int console_text_rows();
int console_text_cols();

void BLZLVLN(int16_t n);
void CUZLVLN(int16_t n);
void WTZLVLN(int16_t n, std::string_view text);
// TEXT on row N as WTZLVLN writes it, but not counted as a message shown
// (last_shown_message below): a progress line says how far the work is,
// never why a statement failed.
void show_progress(int16_t n, std::string_view text);

// The last message shown on the message rows (WTZLVLN, WTZLVMSG, WRTMSG and
// the few writers that put a message there themselves), and how many were
// shown in the run: a caller that keeps the count before a statement can
// tell what the statement last said when it fails.
struct ShownMessage {
    uint64_t count = 0;
    std::string text;  // without leading and trailing blanks
};
void note_shown_message(std::string_view text);
const ShownMessage& last_shown_message();

// ---- 25-row screen model --------------------------------------------------
void LOCATE(int16_t row, int16_t col);
void POSLIN(int16_t& row, int16_t& col);
void CWRITE(std::string_view text, int16_t icolor, int32_t& istat);
void CHRWRT(char ch, int16_t ibg, int16_t ifg, int16_t n);
void WRTSTR(std::string_view text, int16_t n, int16_t ifg, int16_t ibg);
void CLRMSG(int16_t n);

// Writes TEXT on text row ROW (counted from 1 at the top, as the platform's
// text grid) from column COL: 80 blanks in black first, then TEXT in white
// (colour 1), yellow (2) or black (any other).
void GRFTXT(int16_t row, int16_t col, int16_t colour, std::string_view text);

// ---- screen, waits and tone -----------------------------------------------
// Clears the window's text and graphics. The plot-page and label routines
// that an erase runs first (rewinding or closing the page being recorded,
// resetting the label flags) live above the console; the program hands
// them in at start-up. Without a hook the erase only clears.
// This stays a hook: the help pages of this layer erase the screen between
// their pages, each after a key, in the middle of the call, and the grid
// file's open (a layer below the plotting) shows them too, so no caller
// above can do the page reset in their place.
using ScreenEraseHook = void (*)();
void set_screen_erase_hook(ScreenEraseHook hook);
void ERSCRN();
void BEEP();
void TWAIT(int16_t nsec);
void MSTWAIT(int32_t n);

// ---- keyboard -------------------------------------------------------------
void INKEY32(char& c1, char& c2);
void GETCHAR(int16_t mode, KeyCode& key);

// Reads one line typed at the console cursor (echoed as console text),
// the window library's line input: at most max characters are kept, the
// rest of an over-long line is read and dropped. Enter ends the line;
// Backspace removes the last character.
std::string read_console_line(std::size_t max);

}  // namespace zlv
