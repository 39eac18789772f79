// Colours and line styles: SETCOLR with the palette load, CLRNUM, the
// colour strip CLRBAR, CLRSCRN and the white-on-black copy BLKWHT.
//
// Palette file "USER\PALETTE.DAT" (unit 51), items found through the item
// table under "PALETT":
//   item 1: 16 window palette indices (0..15), slots 1..16;
//   item 2: the indices of slot 17 (map layer 0), 18 (map layer 1),
//           19 (background), 20 (map layer 2), then the line styles (0..4)
//           of map layers 0, 1 and 2.
// An item that cannot be read, or holds a value out of range, is damaged:
// its slots keep the built-in values and the run log says so.
#include "plot/colours.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "support/console.h"
#include "support/runlog.h"
#include "support/settings_file.h"

namespace zlv {

namespace {

constexpr std::string_view kPaletteFile = "USER\\PALETTE.DAT";
constexpr std::string_view kPaletteKey = "PALETTE.DAT ";
constexpr int kIndexWhite = 15;
constexpr int kIndexBlack = 0;
constexpr float kStripStep = 0.02857143f;  // 1/35 of the width per code

struct ColourState {
    std::array<int16_t, 22> pal = kBuiltInPalette;   // PAL, slots 1..22
    std::array<int16_t, 3> map_styles{0, 0, 0};      // line styles of map layers 0..2
    bool loaded = false;                             // the palette file was read
};
ColourState& colour_state() {
    static ColourState s;
    return s;
}

bool all_in(std::span<const int16_t> v, int lo, int hi) {
    return std::all_of(v.begin(), v.end(), [&](int16_t x) { return x >= lo && x <= hi; });
}

// Reads the values of item ITEM list-directed into V; false when the item
// is not in the item table or cannot be read (a message says which).
bool read_item(int16_t item, std::span<int16_t> v) {
    int16_t ierr = 0;
    POSFIL(kPaletteKey, int16_t(kUnitPalette), item, ierr);
    if (ierr != 0) return false;
    std::vector<io::ListTarget> targets;
    for (auto& x : v) targets.emplace_back(&x);
    if (io::list_read(kUnitPalette, targets) != io::kOk) {
        runlog(" PALETTE.DAT ITEM " + std::to_string(item) +
               " CANNOT BE READ - BUILT-IN COLOURS KEPT");
        return false;
    }
    return true;
}

void load_palette(ColourState& st) {
    if (io::open_text(kUnitPalette, kPaletteFile, io::Status::Old) != io::kOk) return;
    std::array<int16_t, 16> colours{};
    if (read_item(1, colours)) {
        if (all_in(colours, 0, 15))
            std::copy(colours.begin(), colours.end(), st.pal.begin());
        else
            runlog(" PALETTE.DAT ITEM 1: COLOUR OUTSIDE 0-15 - BUILT-IN COLOURS KEPT");
    }
    std::array<int16_t, 7> layers{};
    if (read_item(2, layers)) {
        if (all_in(std::span(layers).first(4), 0, 15) && all_in(std::span(layers).last(3), 0, 4)) {
            std::copy(layers.begin(), layers.begin() + 4, st.pal.begin() + 16);
            std::copy(layers.begin() + 4, layers.end(), st.map_styles.begin());
        } else {
            runlog(" PALETTE.DAT ITEM 2: COLOUR OR LINE STYLE OUT OF RANGE - BUILT-IN VALUES KEPT");
        }
    }
    io::close(kUnitPalette);
    st.loaded = true;
}

// The colour code a reader that knows only codes takes for palette SLOT
// (17 to 22): the code of slot 18 for it, of slot 17 for the others.
int16_t code_for_old_readers(int slot) { return slot == 18 ? 38 : 39; }

int16_t mask_word(int style) { return static_cast<int16_t>(kLineStyleMasks[std::size_t(style)]); }

}  // namespace

int16_t palette_slot(int slot) {
    if (slot < 1 || slot > 22) return -1;
    return colour_state().pal[std::size_t(slot - 1)];
}

void reset_colour_state() { colour_state() = ColourState{}; }

void SETCOLR(int16_t icolr) {
    auto& c = CLRSTY;
    auto& st = colour_state();
    if (!st.loaded) load_palette(st);  // retried while the file is missing
    const auto& pal = st.pal;

    c.ICLRBK = pal[18];
    plat::gfx_set_bk_color_rgb(plat::kStandardPalette[std::size_t(c.ICLRBK & 15)]);
    c.ICLRM0 = pal[16];
    c.ICLRM1 = pal[17];
    c.ICLRM2 = pal[19];
    for (std::size_t k = 0; k < 3; ++k) c.LSTYM[k] = mask_word(st.map_styles[k]);

    // The pending override replaces a code below 36, once.
    int code = icolr;
    if (icolr < 36 && c.ICLRN > 0) {
        code = c.ICLRN;
        c.ICLRN = 0;
    }
    c.ICLR = int16_t(code);

    int style = 0, slot = 0;
    if (code <= 35) {
        int k = code;
        if (c.LSTYLE > 0) {
            style = c.LSTYLE;
        } else if (code <= 16) {
            style = 0;
        } else if (code <= 32) {
            style = 1;
        } else {
            style = 2;
            k = code - 20;
        }
        slot = k % 16;  // the sign of the code
        if (slot == 0) slot = 16;
    } else if (code <= 37) {
        style = 2;
        slot = 17;
    } else if (code == 38) {
        style = 2;
        slot = 18;
    } else {
        slot = 17;
    }
    if (c.LSTYLE < 0 || style > 4) style = 0;  // forced solid; no such mask
    // Setting the mask restarts its phase: only a change of style does, so
    // dashes run on across segments drawn in one style.
    const uint16_t mask = kLineStyleMasks[std::size_t(style)];
    if (plat::gfx_get_line_style() != mask) plat::gfx_set_line_style(mask);

    if (slot < 1) {
        io::ListLine line;
        line << "ICOLR,ICLR,CLRXX3" << int32_t(icolr) << int32_t(slot) << int32_t(c.ICLRN);
        runlog(line.str());
        slot = 1;
    }
    if (icolr == 0) slot = 1;
    plat::gfx_set_color_index(pal[std::size_t(slot - 1)]);

    if (c.LSTYLE < 0 && slot > 16)
        PLOTPX(float(slot), float(code_for_old_readers(slot)), kPenColour);
    else if (c.LSTYLE < 0)
        PLOTPX(0.0f, float(slot), kPenColour);
    else
        PLOTPX(0.0f, float(c.ICLR), int16_t(kPenColour + (c.LSTYLE <= 4 ? c.LSTYLE : 0)));
}

void CLRNUM(int16_t iclr) { CLRSTY.ICLRN = iclr; }

void set_palette_slot_pen(int16_t slot, int16_t style) {
    if (slot < 17 || slot > 22) {
        SETCOLR(slot);
        return;
    }
    auto& st = colour_state();
    if (!st.loaded) load_palette(st);
    if (style < 0 || style > 4) style = 0;
    const uint16_t mask = kLineStyleMasks[std::size_t(style)];
    if (plat::gfx_get_line_style() != mask) plat::gfx_set_line_style(mask);
    plat::gfx_set_color_index(st.pal[std::size_t(slot - 1)]);
    PLOTPX(float(slot), float(code_for_old_readers(slot)), int16_t(kPenColour + style));
}

void set_map_layer_pen(int layer) {
    static constexpr std::array<int16_t, 3> kLayerSlots{17, 18, 20};
    if (layer < 0 || layer > 2) return;
    auto& st = colour_state();
    if (!st.loaded) load_palette(st);
    set_palette_slot_pen(kLayerSlots[std::size_t(layer)], st.map_styles[std::size_t(layer)]);
}

int16_t line_style_of_mask(uint16_t mask) {
    for (std::size_t k = 0; k < kLineStyleMasks.size(); ++k)
        if (kLineStyleMasks[k] == mask) return int16_t(k);
    return 0;
}

void CLRBAR() {
    auto& c = CLRSTY;
    const int ymax = SCRNGEO.IYMAX;
    PLOTPX(0.0f, 0.0f, kPenColourStrip);
    PLOT(0.0f, 0.0f, kPenMove);
    const int16_t saved_override = c.ICLRN, saved_style = c.LSTYLE;
    c.ICLRN = 0;
    c.LSTYLE = 0;
    const int rows = ymax <= 601 ? 2 : (ymax <= 999 ? 4 : 6);
    float x = 0.0f;
    for (int k = 0; k < rows; ++k) {
        c.ICLRN = 0;
        c.LSTYLE = 0;
        const float y = ymax > 0 ? float(k) / float(ymax) : 0.0f;
        x = 0.0f;
        PLOT(0.0f, y, kPenMove);
        for (int16_t code = 1; code <= 35; ++code) {
            SETCOLR(code);
            x += kStripStep;
            PLOT(x, y, kPenDraw);
        }
    }
    PLOT(x, 0.0f, kPenMove);
    c.ICLRN = saved_override;
    c.LSTYLE = saved_style;
    PLOTPX(0.0f, 1.0f, kPenColourStrip);
}

void CLRSCRN() { plat::gfx_clear_screen(); }

void BLKWHT() {
    BLZLVLN(0);
    CUZLVLN(0);
    float scale = PRTSET.PRTSCL;
    if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;  // unset or absurd: as printed
    const int off = std::lround(scale) == 1 ? 0 : 16;
    const auto& fb = plat::framebuffer();
    const int xmax = std::min<int>(SCRNGEO.IXMAX, fb.width - 1);
    const int ymax = std::min<int>(SCRNGEO.IYMAX, fb.height - 1);

    plat::gfx_set_color_index(kIndexBlack);
    int maxrow = 0;
    // Right to left, so that a pixel moved one column right is never met again.
    for (int x = xmax - 1; x >= 0; --x) {
        for (int y = 16; y <= ymax; ++y) {
            if (plat::gfx_get_pixel_index(x, y) == kIndexBlack) continue;
            const float r = float(off) + std::trunc(float(y) * scale);
            const int row = int(std::min(r, 1.0e9f));
            plat::gfx_set_color_index(kIndexWhite);
            plat::gfx_set_pixel(x + 1, row);
            plat::gfx_set_color_index(kIndexBlack);
            plat::gfx_set_pixel(x, y);
            maxrow = std::max(maxrow, row);
        }
    }
    // The frame; rows beyond the window are not there to be lit.
    plat::gfx_set_color_index(kIndexWhite);
    for (int i = 0; i <= SCRNGEO.IXMAX - 1; ++i) {
        plat::gfx_set_pixel(i, 0);
        plat::gfx_set_pixel(i, maxrow);
    }
    const int last = std::min(maxrow, fb.height - 1);
    for (int i = 0; i <= last; ++i) {
        plat::gfx_set_pixel(0, i);
        plat::gfx_set_pixel(SCRNGEO.IXMAX, i);
    }
    plat::gfx_set_color_index(kIndexBlack);
}

}  // namespace zlv
