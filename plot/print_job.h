// Print jobs: a bitmap printed as one page on the default printer
// (PRINTBMP, GETDEFPRINTER, STRETCHBMP) and the delivery of a PostScript
// job to the print spooler, or into the print folder when there is none.
//
// The page: A4 at 300 dots per inch, less a quarter inch on every side;
// device dots count from the top left corner of the printable area, x to
// the right, y down. Jobs are PostScript documents of one page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace zlv {

inline constexpr int kPageDpi = 300;
inline constexpr int kPageMarginDots = 75;
inline constexpr int kPrintableWidth = 2480 - 2 * kPageMarginDots;   // dots
inline constexpr int kPrintableHeight = 3508 - 2 * kPageMarginDots;  // dots
inline constexpr std::string_view kPrintJobTitle = "ZELVAROX32";
inline constexpr std::string_view kPrintFolder = "PRTFIL";

// Where a picture goes on the page, in device dots.
struct PageRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// The rectangle for a BW x BH picture on a page of printable width W + 1
// and height H + 1: the middle three fifths of the height, the aspect kept
// and the picture centred across; one too wide is narrowed to W from the
// left edge. Integer arithmetic, divisions truncate. A picture without
// pixels gets an empty rectangle.
PageRect STRETCHBMP(int32_t bw, int32_t bh, int32_t w, int32_t h);

// Puts the default printer's name into BUF (NUL-terminated) and returns 1,
// when there is one and it fits with its NUL in SIZE characters; else 0.
int GETDEFPRINTER(std::span<char> buf, uint32_t& size);

// Prints the BMP file FILE as one page on the default printer, or leaves
// the job in the print folder when there is no printer (the run log says
// which); a bitmap that cannot be read prints nothing.
void PRINTBMP(std::string_view file);

// The beginning of a one-page PostScript document titled TITLE, up to the
// point where the page's drawing starts: the coordinates are then device
// dots of the printable area (origin top left, y down).
std::string postscript_begin(std::string_view title);
// S as a PostScript string: "(", the text with "(", ")" and the backslash escaped
// and anything but printable ASCII as "?", ")".
std::string postscript_string(std::string_view s);
// The end of the page and of the document.
std::string postscript_end();
// A whole job that shows IMG stretched into its page rectangle.
std::string bitmap_postscript(const plat::Image& img, std::string_view title);

// What became of a job.
struct JobOutcome {
    enum class Kind {
        Printed,  // the spooler took it
        Filed,    // no printer: the job is a file of the print folder
        Lost,     // no printer, and the file could not be written either
    };
    Kind kind = Kind::Lost;
    std::string printer;  // the printer it went to
    std::string file;     // the job file (Filed), "PRTFIL\" + name
    std::string reason;   // why it was not printed, or the spooler's reply
};
// Hands the PostScript DOCUMENT to the default printer; without one (no
// spooler, no default printer, lp refusing it) it is written into the print
// folder as the first free BASE-001.PS .. BASE-999.PS. The file appears
// whole or not at all; nothing already there is replaced.
JobOutcome deliver_print_job(const std::string& document, std::string_view base);

}  // namespace zlv
