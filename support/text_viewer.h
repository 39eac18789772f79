// The paged text viewer of the menu screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace zlv {

// Shows a text file in a framed grey box, a page at a time, until F12.
// ROW and COL are not used (the grid listing passes its listing position).
// NAME: up to 15 characters, trailing blanks removed. MODE 1 shows
// "HELP\" + NAME + ".HLP", MODE 2 NAME + ".DAT" of the working folder.
// Page Down and Page Up turn the pages.
void DSPFIL(int16_t row, int16_t col, std::string_view name, int32_t mode);

// The layout DSPFIL chooses for N lines on a window whose largest pixel
// row is MAXY (for tests): paged or not, the bottom of the box and the
// lines per page.
struct ViewerLayout {
    bool paged = false;
    int bottom = 0;     // lowest pixel row of the box
    int per_page = 0;   // lines shown per page
};
ViewerLayout viewer_layout(int nlines, int maxy);

}  // namespace zlv
