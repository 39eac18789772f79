// The graphics window: our stand-in for the desktop window library.
//
// One framebuffer of 32-bit pixels is the only truth of what is shown; a
// palette-index plane beside it records, per pixel, the standard-palette
// slot it was drawn with (an RGB colour that equals a palette colour
// counts as that slot, any other RGB colour as -1), so a pixel's slot can be
// read back. Presenters (SDL window, headless) only show this framebuffer.
//
// Coordinates: pixels, origin at the top left, x to the right, y down.
// Text grid: rows and columns of 8 x 14 character cells, numbered from 1
// at the top left as the window library counts them (row 1 = pixel rows
// 0..13). Colours are one value with red in the lowest byte, green in the
// next and blue in the third (0x00BBGGRR).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace zlv::plat {

inline constexpr int kCellW = 8;
inline constexpr int kCellH = 14;
inline constexpr int kMaxWidth = 1024;   // "the largest size"
inline constexpr int kMaxHeight = 768;

constexpr uint32_t rgb(int r, int g, int b) {
    return uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16);
}
constexpr int red_of(uint32_t c) { return int(c & 255); }
constexpr int green_of(uint32_t c) { return int((c >> 8) & 255); }
constexpr int blue_of(uint32_t c) { return int((c >> 16) & 255); }

// The standard 16-colour palette (slot 0 black ... 15 bright white).
extern const std::array<uint32_t, 16> kStandardPalette;

// Window configuration record; -1 in a numeric field asks for the largest.
struct WinConfig {
    int16_t numxpixels = -1;
    int16_t numypixels = -1;
    int16_t numtextcols = -1;
    int16_t numtextrows = -1;
    int16_t numcolors = -1;
    int32_t fontsize = -1;
    std::array<char, 80> title{};  // NUL-terminated, blank-padded
};
bool win_set_config(WinConfig& cfg);
bool win_get_config(WinConfig& cfg);
// 2: the window closes at once when the program stops.
void win_set_exit_mode(int mode);
// Name of the selected font (the 8 x 14 cell font); "h12w8" selects it.
bool win_select_font(std::string_view spec);
std::string_view win_font_face();

// ---- pixel graphics -------------------------------------------------------
void gfx_move_to(int x, int y);
void gfx_line_to(int x, int y);   // draws with the current colour and line style
void gfx_get_position(int& x, int& y);
void gfx_set_color_index(int slot);          // standard-palette slot 0..15
void gfx_set_color_rgb(uint32_t color);
uint32_t gfx_get_color_rgb();
// 16-bit line-style mask; bit 15 is the first pixel. The phase runs on
// across successive gfx_line_to calls and restarts when the mask is set.
void gfx_set_line_style(uint16_t mask);
uint16_t gfx_get_line_style();
// mode 3 filled, 2 outline; both corners included.
void gfx_rectangle(int mode, int x1, int y1, int x2, int y2);
void gfx_set_pixel(int x, int y);            // current colour
uint32_t gfx_get_pixel_rgb(int x, int y);    // 0 outside the window
int gfx_get_pixel_index(int x, int y);       // palette slot, -1 other RGB or outside
void gfx_set_bk_color_rgb(uint32_t color);
uint32_t gfx_get_bk_color_rgb();
void gfx_clear_screen();                     // whole window in the background colour
// Graphics text in the 8 x 14 font at the pen (top left of the first cell),
// current drawing colour, background left unchanged; the pen moves right.
void gfx_out_text(std::string_view text);

// ---- console text ---------------------------------------------------------
// Text window: rows r1..r2 and columns c1..c2 of the text grid (1-based).
void text_set_window(int r1, int c1, int r2, int c2);
// Cursor inside the current text window (1-based, relative to its corner).
void text_set_position(int row, int col);
void text_get_position(int& row, int& col);
void text_set_color_rgb(uint32_t color);
uint32_t text_get_color_rgb();
void text_set_bg_rgb(uint32_t color);
// Writes at the cursor in the text colour on the text background; the
// cursor moves on; '\n' goes to the next row of the window (scrolling it).
void text_write(std::string_view text);
// 0: the whole window, black; 1: the current text window in the text background.
void text_clear(int area);
// Echoes TEXT as a line of its own on the terminal of a headless run, as
// text_write's text is echoed, without drawing anything: for a text row
// drawn as graphics text (a listing, a frame's control row).
void text_echo(std::string_view text);

// ---- images ---------------------------------------------------------------
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // row-major, top row first
    std::vector<int8_t> slots;     // palette-index plane
};
// Saves the rectangle (both corners included) as a 24-bit BMP file.
bool img_save_bmp(const std::filesystem::path& file, int x1, int y1, int x2, int y2);
// Loads a BMP file (24-bit or 8-bit) with its top left at (x, y).
bool img_load_bmp(const std::filesystem::path& file, int x, int y);
// Reads a BMP file of the same kinds into IMG without touching the window.
bool img_read_bmp(const std::filesystem::path& file, Image& img);
Image img_get(int x1, int y1, int x2, int y2);
void img_put(const Image& img, int x, int y);

// ---- for presenters and tests --------------------------------------------
// Storage of the framebuffer planes. A full window's planes are a few MB
// that every picture writes all over: they start on 2 MB boundaries and are
// offered to the system as huge pages, so that their first use costs a few
// page faults instead of about a thousand. Small planes use the heap.
namespace detail {
void* plane_allocate(std::size_t bytes);
void plane_free(void* p, std::size_t bytes) noexcept;
}  // namespace detail
template <class T>
struct PlaneAllocator {
    using value_type = T;
    PlaneAllocator() = default;
    template <class U>
    PlaneAllocator(const PlaneAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(detail::plane_allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { detail::plane_free(p, n * sizeof(T)); }
    friend bool operator==(PlaneAllocator, PlaneAllocator) { return true; }
};
template <class T>
using Plane = std::vector<T, PlaneAllocator<T>>;

struct Framebuffer {
    int width = 0, height = 0;
    Plane<uint32_t> pixels;
    Plane<int8_t> slots;
};
const Framebuffer& framebuffer();
// Incremented on every change; presenters redraw when it moves.
uint64_t framebuffer_generation();
// Resets the window to its start state (tests).
void window_reset();

}  // namespace zlv::plat
