// The map layer files and the background bitmaps: writing a layer record
// by record (PLOTMP) with the stroked degree labels (PLDGMP), drawing a
// layer on the window (DMPMAP), drawing all layers and saving the window as
// the bitmap of the display mode (XFERMAP), and starting a frame from that
// bitmap (DMPXYMAP, DUMPMP).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/little_endian.h"
#include "common/unit_numbers.h"
#include "fields/display_state.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/contour.h"
#include "plot/map_background.h"
#include "plot/map_cache.h"
#include "plot/map_internal.h"
#include "plot/map_layers.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "support/console.h"
#include "support/lost_writes.h"
#include "support/runlog.h"

namespace zlv {
namespace {

constexpr int kLayerUnit = unit::kMapLayers;
constexpr float kEndMark = 9.9E20f;
constexpr std::array<const char*, 3> kLayerFiles{"QCONLTLN.OUT", "QCONTEMP.OUT", "QCONTEMP.XST"};

// The layer being written: open from its first record to its end record.
struct LayerState {
    bool open = false;
    int layer = 0;
};
LayerState g_layer;

// Stroke font of the degree labels: column = |s| div 10, row = |s| mod 10;
// a negative value moves there, any other draws a line to there.
struct Glyph {
    char ch;
    int count;                // strokes used
    std::array<int, 8> strokes;
};
const std::array<Glyph, 16> kFont{{
    {'-', 2, {-4, 44}},
    {'+', 4, {-4, 44, -22, 26}},
    {'0', 5, {-8, 48, 40, 0, 8}},
    {'1', 2, {-20, 28}},
    {'2', 6, {-8, 48, 44, 4, 0, 40}},
    {'3', 7, {-8, 48, 44, 4, 44, 40, 0}},
    {'4', 5, {-8, 4, 44, 48, 40}},
    {'5', 6, {-48, 8, 4, 44, 40, 0}},
    {'6', 5, {-8, 0, 40, 44, 4}},
    {'7', 3, {-8, 48, 40}},
    {'8', 8, {-8, 48, 44, 4, 44, 40, 0, 8}},
    {'9', 7, {-4, 8, 48, 44, 40, 44, 4}},
    {'N', 4, {-68, 60, 8, 0}},
    {'S', 6, {-68, 8, 4, 64, 60, 0}},
    {'E', 8, {-68, 8, 4, 44, 4, 0, 60, 0}},
    {'W', 5, {-8, 0, 34, 60, 68}},
}};

const Glyph* glyph_of(char ch) {
    for (const auto& g : kFont)
        if (g.ch == ch) return &g;
    return nullptr;
}

void write_record(float x, float y) {
    std::array<char, 8> rec{};
    le::put_r4(rec, 0, x);
    le::put_r4(rec, 4, y);
    io::write_unformatted(kLayerUnit, rec);
}

// The bitmap of the display mode, empty for another mode.
std::string_view background_bitmap() {
    switch (SECTN.IDSPMD) {
        case 1: return "PLAN.BMP";
        case 2: return "CROS.BMP";
        case 3: return "TIME.BMP";
        default: return {};
    }
}

}  // namespace

namespace mapbg {

void open_layer(int layer) {
    if (g_layer.open) return;
    if (layer < 0 || layer > 2) layer = 1;
    // Written whole: the layer replaces the old one only once complete.
    io::open(kLayerUnit, {.file = kLayerFiles[std::size_t(layer)],
                          .status = io::Status::Replace,
                          .access = io::Access::Sequential,
                          .form = io::Form::Unformatted,
                          .whole = true});
    g_layer = {true, layer};
}

bool layer_open() { return g_layer.open; }

void reset_layer_state() {
    if (g_layer.open) io::close(kLayerUnit);
    g_layer = {};
}

void console_and_log(std::string_view text) {
    BLZLVLN(0);
    CUZLVLN(0);
    plat::text_write(text);
    runlog(text);
}

}  // namespace mapbg

void PLOTMP(float X, float Y, int32_t IPEN) {
    int32_t pen = std::abs(IPEN);
    if (!g_layer.open) {
        mapbg::open_layer(IPEN > 0 ? 1 : IPEN == 0 ? 0 : 2);
        if (IPEN == 0) pen = 4;
    }
    if (pen == 3) {
        X += 1000.0f;
    } else if (pen == 4) {
        X += 4000.0f;
    } else if (pen == 999) {
        X = Y = kEndMark;
    }
    write_record(X, Y);
    if (pen == 999) {
        const bool written = io::close(kLayerUnit) == io::kOk;
        if (!written) report_lost_writes();
        mapcache::note_layer_written(kLayerFiles[std::size_t(g_layer.layer)], written);
        g_layer = {};
    }
}

void PLDGMP(float X, float Y, float DEG, float SIZE, int32_t MODE) {
    if (!std::isfinite(DEG)) return;  // no degree to show
    float v = std::fmod(DEG + 3600.0f, 360.0f);
    if (v < 0.0f) v += 360.0f;  // degrees below -3600
    if (v > 180.0f) v -= 360.0f;
    const int n = int(std::fabs(v) + 0.5f);

    std::string text;
    if (n == 0) {
        text = "        0";
    } else if (n == 180) {
        text = "      180";
    } else {
        text = std::to_string(n * 10);  // at most 4 digits: n is below 180
        text.insert(0, 9 - text.size(), ' ');
        text.back() = v < 0.0f ? (MODE == 2 ? 'E' : 'S') : (MODE == 2 ? 'W' : 'N');
    }

    const float h = std::max(SIZE, 0.005f);
    const float dx = 0.15f * h;
    const float dy = 1.1f * dx;
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t count = text.size() - first;
    float x = X - float(count) * h / 2.0f;
    const float y = Y - dy;
    for (std::size_t k = first; k < text.size(); ++k) {
        const char ch = text[k];
        // After the eighth position a letter stands a little apart.
        if (k == 8 && (ch < '0' || ch > '9')) x += 0.15f * dx;
        if (const Glyph* g = glyph_of(ch)) {
            for (int i = 0; i < g->count; ++i) {
                const int s = g->strokes[std::size_t(i)];
                const int a = std::abs(s);
                PLOTMP(x + float(a / 10) * dx, y + float(a % 10) * dy, s < 0 ? 3 : 2);
            }
        }
        x += h;
    }
}

void DMPMAP(int32_t LAYER, int16_t COLOR) {
    if (LAYER < 0 || LAYER > 2) return;
    if (io::open(kLayerUnit, {.file = kLayerFiles[std::size_t(LAYER)],
                              .status = io::Status::Old,
                              .access = io::Access::Sequential,
                              .form = io::Form::Unformatted}) != io::kOk) {
        io::close(kLayerUnit);
        return;
    }
    plat::gfx_set_color_index(COLOR & 15);
    std::vector<char> rec;
    while (io::read_unformatted(kLayerUnit, rec) == io::kOk) {
        if (rec.size() < 8) break;  // not a layer record
        const float x = le::get_r4(rec, 0);
        const float y = le::get_r4(rec, 4);
        if (!(x >= -190.0f) || !(y >= -190.0f)) continue;
        if (x > 9E20f && y > 9E20f) break;
        if (x <= 100.0f) {
            PLOT(x, y, 2);
        } else if (y > 1E20f) {
            break;
        } else if (x >= 4000.0f && x <= 5050.0f) {
            PLOT(x - 4000.0f, y, 4);
        } else {
            PLOT(x - 1000.0f, y, 3);
        }
    }
    io::close(kLayerUnit);
}

void XFERMAP() {
    SETCOLR(0);
    const auto& c = CLRSTY;
    if (SECTN.IDSPMD == 1) {
        plat::gfx_set_bk_color_rgb(plat::kStandardPalette[std::size_t(c.ICLRBK & 15)]);
        CLRSCRN();
        PLOTPX(0.0f, 0.0f, 18);
        // Each layer's pen goes into the page too, so that a page recorded
        // across this redraw replays the outlines in their own colours.
        set_map_layer_pen(1);
        plat::gfx_set_line_style(uint16_t(c.LSTYM[1]));
        DMPMAP(1, c.ICLRM1);
        set_map_layer_pen(0);
        plat::gfx_set_line_style(uint16_t(c.LSTYM[0]));
        DMPMAP(0, c.ICLRM0);
        set_map_layer_pen(2);
        plat::gfx_set_line_style(uint16_t(c.LSTYM[2]));
        DMPMAP(2, c.ICLRM2);
    }
    PLOT(0.0f, 0.0f, 3);
    SETCOLR(0);
    PLOT(1.0f, 0.0f, 2);
    const std::string_view name = background_bitmap();
    if (!name.empty() && !plat::img_save_bmp(plat::map_path(name), 0, 0, SCRNGEO.IWIDTH - 1, SCRNGEO.IHEIGT - 1))
        report_lost_writes();
    if (!DIAGSET.LAUTO) TWAIT(-2);
}

void DMPXYMAP() {
    const std::string_view name = background_bitmap();
    if (name.empty()) return;
    plat::img_load_bmp(plat::resolve_existing(name), 0, 0);
}

void DUMPMP() {
    PLOTPX(0.0f, 0.0f, 18);
    DMPXYMAP();
    CLRBAR();
}

void start_plot(char MODE) {
    auto& ps = PLTSTAT;
    if (RUNSET.IFRCLR == 1) ps.ICOLOR = RUNSET.IOVCLR;
    // An overlay on a display area set up since the last frame has no
    // picture to go on: it starts the frame with the new map background.
    if (ps.ICOLOR != 0 && RUNSET.IFRCLR != 1 && new_frame_requested()) ps.ICOLOR = 0;
    if (ps.ICOLOR != 0) {
        ++ps.NPLOT;
        return;
    }
    PLOTS();
    ps.NPLOT = 1;
    forget_contour_label_places();  // a new picture: no label placed on it yet
    if (MODE != 'M') {
        PLOTPX(0.0f, 0.0f, kPenFrame);
        CLRBAR();
    }
}

}  // namespace zlv
