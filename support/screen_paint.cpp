// The shared drawing steps of the menu screen and the text viewer.
//
// Blocks: SCRNGEO (MAXX, MAXY) is read.
#include "support/screen_paint.h"

#include <algorithm>

#include "common/blocks.h"
#include "platform/window.h"

namespace zlv {

namespace paint {

int max_x() {
    if (SCRNGEO.MAXX > 0) return SCRNGEO.MAXX;
    return std::max(plat::framebuffer().width - 1, 0);
}

int max_y() {
    if (SCRNGEO.MAXY > 0) return SCRNGEO.MAXY;
    return std::max(plat::framebuffer().height - 1, 0);
}

void fill(uint32_t colour, int x1, int y1, int x2, int y2) {
    plat::gfx_set_color_rgb(colour);
    plat::gfx_rectangle(3, x1, y1, x2, y2);
}

void outline(uint32_t colour, int x1, int y1, int x2, int y2) {
    plat::gfx_set_color_rgb(colour);
    plat::gfx_rectangle(2, x1, y1, x2, y2);
}

void text_at(uint32_t colour, int x, int y, std::string_view text) {
    plat::gfx_set_color_rgb(colour);
    plat::gfx_move_to(x, y);
    plat::gfx_out_text(text);
}

}  // namespace paint

}  // namespace zlv
