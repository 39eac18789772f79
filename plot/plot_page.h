// The plot page: the program's own vector record of the current frame,
// "PRTFIL\name.SVG", written on unit 85 while a page is recorded.
//
// Layout: an unformatted sequential file (every record framed by a 4-byte
// little-endian byte count before and after its data).
//   pen record, 8 data bytes: four 2-byte little-endian signed integers
//     x (pixel column), y (pixel row, 0 at the top), colour (ICOLOR when
//     written), pen code;
//   label text record, 134 data bytes: a 2-byte length (-3 an empty filler
//     line), then 132 characters; only directly behind a pen record with
//     code 10, as many as that record's x says.
// Pen codes: 2 draw, 3 move, 4 dot (0, 1 and negative codes too), 5 to 9
// colour change (style = code - 5; y the colour code, x 0; or x a palette
// slot 17 to 22 that the codes do not all reach, the map layers', and y the
// nearest colour code for a reader that knows only codes), 10 label block,
// 18 frame marker,
// 19 digit or marker group bracket, 20 colour strip bracket; 999 writes
// nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"

namespace zlv {

inline constexpr int kUnitPlotPage = 85;

// Pen codes of the page records.
inline constexpr int16_t kPenDraw = 2;
inline constexpr int16_t kPenMove = 3;
inline constexpr int16_t kPenDot = 4;
inline constexpr int16_t kPenColour = 5;      // 5 + line style
inline constexpr int16_t kPenLabelBlock = 10;
inline constexpr int16_t kPenFrame = 18;
inline constexpr int16_t kPenDigitGroup = 19;
inline constexpr int16_t kPenColourStrip = 20;
inline constexpr int16_t kPenNoOp = 999;

inline constexpr int kPenRecordBytes = 8;
inline constexpr int kPageLabelRecordBytes = 134;
inline constexpr int kPageLabelTextLength = 132;

// Starts recording the page NAME (4 characters): a page of another name
// that is open ends there; the page file is created, or an existing one
// opened at its start so that the first record replaces its content; the
// same page already open stays where it is. The label store is emptied.
// A page file that cannot be opened (or a name that is not a plain name)
// leaves recording off and is reported in the run log and on row 0.
void DRWPAG(const Text<4>& name);
// Restarts the page being recorded (the next record replaces it from its
// start) and empties the label store.
void DRWREW();
// Stops recording, closes the page, and empties the label store.
void DRWSTP();
// What a screen erase does first: with the page-save option that keeps one
// page per picture (POPTL 1 or 4) the page is restarted, otherwise
// recording stops; then the label flags are reset (RSETLBL). The console's
// erase (ERSCRN) runs it through its hook.
void erase_page_and_labels();

// Opens "PRTFIL\" + the trimmed NAME + ".SVG" (FILNAM, blank-padded to 15)
// on IUNIT for unformatted sequential access: CSTAT "O" an existing file
// only, any other letter creates or opens it. IERR 0 opened, 1 not (also
// for a name that is blank or not a plain file name).
void NAM2FIL(const Text<4>& name, int16_t iunit, char cstat, Text<15>& filnam, int16_t& ierr);
// The page name of a page file name: the characters between the first
// backslash and the following ".SVG", blank-padded; blank when there are none.
void FIL2NAM(const Text<15>& filnam, Text<4>& name);

// Appends one pen record to the page being recorded (PAGFUL set); nothing
// while no page is recorded. A failed write is reported once per page.
void write_pen_record(int16_t x, int16_t y, int16_t colour, int16_t pen);
// Appends one label text record (LENGTH, then TEXT cut or blank-padded to
// 132 characters) while a page is recorded.
void write_page_label_line(int16_t length, std::string_view text);

// Name of the page being recorded, or last recorded (blank at start).
const Text<4>& page_name();

// Restores the recorder's own state for a new run (tests).
void reset_plot_page_state();

}  // namespace zlv
