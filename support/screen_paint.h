// The few drawing steps the menu screen and the text viewer both use: the
// largest pixel coordinates and filled or outlined rectangles and text in
// one RGB colour.
//
// Pixel notation: x to the right, y down from the top of the window; both
// corners of a rectangle are included.
//
// Blocks: SCRNGEO (MAXX, MAXY) is read.
#pragma once

#include <cstdint>
#include <string_view>

namespace zlv {

namespace paint {

// Largest pixel coordinates (SCRNGEO, or the framebuffer before start-up set them).
int max_x();
int max_y();

// Filled rectangle.
void fill(uint32_t colour, int x1, int y1, int x2, int y2);
// Outlined rectangle.
void outline(uint32_t colour, int x1, int y1, int x2, int y2);
// Graphics text with a transparent background, top left of the first cell at (x, y).
void text_at(uint32_t colour, int x, int y, std::string_view text);

}  // namespace paint

}  // namespace zlv
