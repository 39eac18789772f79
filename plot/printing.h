// Printing the picture: the window as "Screen.bmp" on the default printer
// (PRINTSCREEN, the word "PRNT"), and a stored plot page by the printer
// type (PRTONE, the "P" key at the command loop's pauses): "POST" hands the
// page to the print command "BATCH\PRINTPS" (SNDPRT), "SCRN" replays it on
// the window, turns it black and white and prints the window.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"

namespace zlv {

// The window's bitmap for printing, in the working folder.
inline constexpr std::string_view kScreenBitmap = "Screen.bmp";

// Exit statuses of the print command "BATCH\PRINTPS" besides 0 (printed):
// no printer, the page was left as PostScript in the print folder; no
// printer, and that file could not be written either.
inline constexpr int kPrintPsFiled = 3;
inline constexpr int kPrintPsNotFiled = 4;

// Writes the window to "Screen.bmp" and prints that file (PRINTBMP).
void PRINTSCREEN();

// Prints the page NAME (blank: the page-save option or a prompt chooses)
// by the printer type PRTTYP. ISTAT 0 when the page went to the printer
// without a message, 1 when a message was shown instead.
void PRTONE(const Text<4>& NAME, int32_t& ISTAT);
// The same for callers that have no use for the status.
void PRTONE(const Text<4>& NAME);

// Runs the print command for the page NAME (a plain name) and shows its
// outcome.
void SNDPRT(const Text<4>& NAME);

}  // namespace zlv
