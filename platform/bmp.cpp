// Window rectangles as BMP files and as images in memory.
//
// Written files are standard 24-bit bottom-up BMPs: a 14-byte file header
// ("BM", file size, two reserved words, pixel offset 54), a 40-byte
// BITMAPINFOHEADER, then the rows from the bottom up, each pixel as blue,
// green, red bytes and each row padded to a multiple of 4 bytes. Loading
// takes 24-bit and 32-bit uncompressed files and 8-bit palettized ones,
// bottom-up or top-down; anything else, or a file too short for what its
// header claims, is refused without touching the window.
#include <algorithm>
#include <fstream>
#include <limits>

#include "platform/units.h"
#include "platform/whole_file.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace zlv::plat {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre = 2835;   // 72 dots per inch
constexpr int64_t kMaxSide = 32768;          // largest image side we make or accept
constexpr int64_t kMaxPixels = int64_t(1) << 26;
constexpr uint32_t kBiRgb = 0;               // no compression

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
uint32_t get16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8); }
uint32_t get32(const std::vector<uint8_t>& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

// Normalised rectangle, both corners included; false when it is too large.
bool rect_size(int& x1, int& y1, int& x2, int& y2, int64_t& w, int64_t& h) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    w = int64_t(x2) - x1 + 1;
    h = int64_t(y2) - y1 + 1;
    return w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

// Copies the rectangle at (x, y) of size w x h; parts outside the window
// read as black with no palette slot.
void copy_out(const Framebuffer& fb, int x, int y, Image& img) {
    img.pixels.assign(size_t(img.width) * size_t(img.height), 0);
    img.slots.assign(img.pixels.size(), -1);
    for (int64_t r = 0; r < img.height; ++r) {
        const int64_t fy = y + r;
        if (fy < 0 || fy >= fb.height) continue;
        const int64_t c0 = std::max<int64_t>(0, -int64_t(x));
        const int64_t c1 = std::min<int64_t>(img.width, int64_t(fb.width) - x);
        if (c0 >= c1) continue;
        const size_t from = size_t(fy) * size_t(fb.width) + size_t(x + c0);
        const size_t to = size_t(r) * size_t(img.width) + size_t(c0);
        std::copy_n(fb.pixels.begin() + ptrdiff_t(from), size_t(c1 - c0), img.pixels.begin() + ptrdiff_t(to));
        std::copy_n(fb.slots.begin() + ptrdiff_t(from), size_t(c1 - c0), img.slots.begin() + ptrdiff_t(to));
    }
}

// Puts the image with its top left at (x, y), clipped to the window.
void copy_in(Framebuffer& fb, const Image& img, int x, int y) {
    for (int64_t r = 0; r < img.height; ++r) {
        const int64_t fy = y + r;
        if (fy < 0 || fy >= fb.height) continue;
        const int64_t c0 = std::max<int64_t>(0, -int64_t(x));
        const int64_t c1 = std::min<int64_t>(img.width, int64_t(fb.width) - x);
        if (c0 >= c1) continue;
        const size_t to = size_t(fy) * size_t(fb.width) + size_t(x + c0);
        const size_t from = size_t(r) * size_t(img.width) + size_t(c0);
        std::copy_n(img.pixels.begin() + ptrdiff_t(from), size_t(c1 - c0), fb.pixels.begin() + ptrdiff_t(to));
        std::copy_n(img.slots.begin() + ptrdiff_t(from), size_t(c1 - c0), fb.slots.begin() + ptrdiff_t(to));
    }
}

// Pixel rows go to and from files through one kept block of about this
// many bytes, so that neither a save nor a load holds a whole picture.
constexpr size_t kBlockBytes = size_t(1) << 16;
constexpr uint64_t kLargestFile = uint64_t(kMaxPixels) * 4 + (1 << 20);

// The two headers of a saved width x height picture.
void encode_header(uint32_t width, uint32_t height, std::vector<uint8_t>& b) {
    const uint32_t stride = (width * 3 + 3) & ~3u;
    const uint32_t data = stride * height;
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
    b.clear();
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + data);
    put32(b, 0);  // two reserved words
    put32(b, offset);
    put32(b, kInfoHeaderSize);
    put32(b, width);
    put32(b, height);  // positive: bottom row first
    put16(b, 1);       // planes
    put16(b, 24);      // bits per pixel
    put32(b, kBiRgb);
    put32(b, data);
    put32(b, uint32_t(kPixelsPerMetre));
    put32(b, uint32_t(kPixelsPerMetre));
    put32(b, 0);  // colours used
    put32(b, 0);  // important colours
}

// Encodes `count` file rows of the width-wide rectangle at (x, y), starting
// with rectangle row `row` and going up, each as `stride` bytes; parts
// outside the window are black.
void encode_rows(const Framebuffer& fb, int64_t x, int64_t y, int64_t width, int64_t row, int64_t count,
                 size_t stride, uint8_t* out) {
    const int64_t c0 = std::clamp<int64_t>(-x, 0, width);
    const int64_t c1 = std::clamp<int64_t>(int64_t(fb.width) - x, c0, width);
    for (int64_t k = 0; k < count; ++k, out += stride) {
        const int64_t fy = y + row - k;
        std::fill(out, out + stride, uint8_t(0));
        if (fy < 0 || fy >= fb.height || c0 == c1) continue;
        const uint32_t* px = fb.pixels.data() + size_t(fy) * size_t(fb.width) + size_t(x + c0);
        uint8_t* o = out + size_t(c0) * 3;
        for (int64_t c = c0; c < c1; ++c, o += 3) {
            const uint32_t p = *px++;
            o[0] = uint8_t(blue_of(p));
            o[1] = uint8_t(green_of(p));
            o[2] = uint8_t(red_of(p));
        }
    }
}

// What the headers of a file to load say about its pixel rows.
struct BmpLayout {
    int64_t width = 0, height = 0;
    bool top_down = false;
    uint32_t bpp = 0;
    uint32_t colours = 0;  // palette entries (8 bits per pixel)
    uint64_t offset = 0;   // first byte of the pixel rows
    uint64_t stride = 0;   // bytes per stored row
    std::array<uint32_t, 256> palette{};
};

bool read_at(std::istream& in, uint64_t at, uint8_t* to, uint64_t n) {
    in.seekg(std::streamoff(at));
    in.read(reinterpret_cast<char*>(to), std::streamsize(n));
    return in && uint64_t(in.gcount()) == n;
}

// Reads and checks the headers (and palette) of a file of `size` bytes;
// false for anything unsupported or damaged, or a file too short for the
// rows its header claims.
bool read_layout(std::istream& in, uint64_t size, BmpLayout& l) {
    std::vector<uint8_t> b(kFileHeaderSize + kInfoHeaderSize);
    if (size < b.size() || !read_at(in, 0, b.data(), b.size()) || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t offset = get32(b, 10), info = get32(b, 14);
    if (info < kInfoHeaderSize || info > size - kFileHeaderSize) return false;
    const int64_t width = int32_t(get32(b, 18));
    const int64_t height_field = int32_t(get32(b, 22));
    const uint32_t planes = get16(b, 26), bpp = get16(b, 28), compression = get32(b, 30);
    uint32_t colours = get32(b, 46);
    l.top_down = height_field < 0;
    const int64_t height = l.top_down ? -height_field : height_field;
    if (planes != 1 || compression != kBiRgb) return false;
    if (bpp != 8 && bpp != 24 && bpp != 32) return false;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) return false;

    if (bpp == 8) {
        if (colours == 0) colours = 256;
        if (colours > 256) return false;
        const uint64_t at = uint64_t(kFileHeaderSize) + info;
        if (at + uint64_t(colours) * 4 > size) return false;
        std::array<uint8_t, 256 * 4> entries{};
        if (!read_at(in, at, entries.data(), uint64_t(colours) * 4)) return false;
        for (uint32_t i = 0; i < colours; ++i) {
            const size_t e = size_t(i) * 4;
            l.palette[i] = rgb(entries[e + 2], entries[e + 1], entries[e]);
        }
    }
    const uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
    if (uint64_t(offset) + stride * uint64_t(height) > size) return false;
    l.width = width;
    l.height = height;
    l.bpp = bpp;
    l.colours = colours;
    l.offset = offset;
    l.stride = stride;
    return true;
}

// Reads the stored rows in file order, whole rows at a time into `block`,
// and calls fn(first file row, rows, bytes) for each read; false when a
// read fails or fn says so.
template <class Fn>
bool for_each_block(std::istream& in, const BmpLayout& l, std::vector<uint8_t>& block, Fn fn) {
    const int64_t per_block = std::max<int64_t>(1, int64_t(kBlockBytes / l.stride));
    block.resize(size_t(std::min(per_block, l.height) * int64_t(l.stride)));
    for (int64_t first = 0; first < l.height; first += per_block) {
        const int64_t rows = std::min(per_block, l.height - first);
        const uint64_t n = uint64_t(rows) * l.stride;
        if (!read_at(in, l.offset + uint64_t(first) * l.stride, block.data(), n)) return false;
        if (!fn(first, rows, block.data())) return false;
    }
    return true;
}

// Decodes stored rows into the window with the image's top left at (x, y),
// clipped to the window. Pictures are long runs of one colour: the slot of
// the last colour seen saves the palette search for most pixels.
struct RowDecoder {
    const BmpLayout& l;
    int64_t x, y;
    uint32_t last = 0;
    int8_t last_slot = detail::palette_slot_of(0);

    void decode(Framebuffer& fb, int64_t first, int64_t rows, const uint8_t* bytes) {
        const int64_t c0 = std::clamp<int64_t>(-x, 0, l.width);
        const int64_t c1 = std::clamp<int64_t>(int64_t(fb.width) - x, c0, l.width);
        if (c0 == c1) return;
        const size_t step = l.bpp / 8;  // bytes per stored pixel
        for (int64_t k = 0; k < rows; ++k) {
            const int64_t r = l.top_down ? first + k : l.height - 1 - (first + k);
            const int64_t fy = y + r;
            if (fy < 0 || fy >= fb.height) continue;
            const size_t at = size_t(fy * int64_t(fb.width) + x + c0);
            uint32_t* px = fb.pixels.data() + at;
            int8_t* slot = fb.slots.data() + at;
            const uint8_t* src = bytes + size_t(k) * size_t(l.stride) + size_t(c0) * step;
            for (int64_t c = c0; c < c1; ++c, src += step) {
                const uint32_t p = step == 1 ? l.palette[*src] : rgb(src[2], src[1], src[0]);
                if (p != last) {
                    last = p;
                    last_slot = detail::palette_slot_of(p);
                }
                *px++ = p;
                *slot++ = last_slot;
            }
        }
    }
};

}  // namespace

Image img_get(int x1, int y1, int x2, int y2) {
    Image img;
    int64_t w = 0, h = 0;
    if (!rect_size(x1, y1, x2, y2, w, h)) return img;
    img.width = int(w);
    img.height = int(h);
    detail::read_framebuffer([&](const Framebuffer& fb) { copy_out(fb, x1, y1, img); });
    return img;
}

void img_put(const Image& img, int x, int y) {
    if (img.width <= 0 || img.height <= 0) return;
    const size_t n = size_t(img.width) * size_t(img.height);
    if (img.pixels.size() != n) return;
    if (img.slots.size() == n) {
        detail::modify_framebuffer([&](Framebuffer& fb) { copy_in(fb, img, x, y); });
        return;
    }
    // An image built without its palette plane: slots follow the colours.
    Image full = img;
    full.slots.resize(n);
    std::transform(full.pixels.begin(), full.pixels.end(), full.slots.begin(), detail::palette_slot_of);
    detail::modify_framebuffer([&](Framebuffer& fb) { copy_in(fb, full, x, y); });
}

bool img_save_bmp(const std::filesystem::path& file, int x1, int y1, int x2, int y2) {
    // Rows go from the window to the file a block at a time; the block is
    // kept, as the picture of every statement is saved.
    thread_local std::vector<uint8_t> block;
    int64_t w = 0, h = 0;
    if (!rect_size(x1, y1, x2, y2, w, h)) return false;
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    const int64_t per_block = std::max<int64_t>(1, int64_t(kBlockBytes / stride));
    // The file is written by name: a unit open on it writes out first and
    // reads it again after. The picture replaces the file only once all of
    // it is written (whole_file.h).
    io::flush_files(file);
    WholeFile out(file);
    auto put = [&](size_t n) { return out.write({reinterpret_cast<const char*>(block.data()), n}); };
    encode_header(uint32_t(w), uint32_t(h), block);
    put(block.size());
    block.resize(size_t(std::min(per_block, h)) * stride);
    // Bottom row first.
    for (int64_t row = h - 1; row >= 0 && out.ok(); row -= per_block) {
        const int64_t rows = std::min(per_block, row + 1);
        detail::read_framebuffer(
            [&](const Framebuffer& fb) { encode_rows(fb, x1, y1, w, row, rows, stride, block.data()); });
        put(size_t(rows) * stride);
    }
    const bool written = out.commit();
    io::files_changed(file);
    return written;
}

namespace {

// Opens FILE and reads its headers, checking every colour index of an
// 8-bit file, so that decoding cannot fail half-way through.
bool open_checked(const std::filesystem::path& file, std::ifstream& in, BmpLayout& l,
                  std::vector<uint8_t>& block) {
    io::flush_files(file);  // what a unit wrote to the file is read too
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kLargestFile) return false;
    in.open(file, std::ios::binary);
    if (!in || !read_layout(in, size, l)) return false;
    return l.bpp != 8 || for_each_block(in, l, block, [&](int64_t, int64_t rows, const uint8_t* bytes) {
               for (int64_t k = 0; k < rows; ++k) {
                   const uint8_t* src = bytes + size_t(k) * size_t(l.stride);
                   if (std::any_of(src, src + l.width, [&](uint8_t i) { return i >= l.colours; })) return false;
               }
               return true;
           });
}

}  // namespace

bool img_read_bmp(const std::filesystem::path& file, Image& img) {
    std::vector<uint8_t> block;
    std::ifstream in;
    BmpLayout l;
    if (!open_checked(file, in, l, block)) return false;
    Framebuffer fb;
    fb.width = int(l.width);
    fb.height = int(l.height);
    fb.pixels.assign(size_t(l.width) * size_t(l.height), 0);
    fb.slots.assign(fb.pixels.size(), -1);
    RowDecoder dec{l, 0, 0};
    if (!for_each_block(in, l, block, [&](int64_t first, int64_t rows, const uint8_t* bytes) {
            dec.decode(fb, first, rows, bytes);
            return true;
        }))
        return false;
    img.width = fb.width;
    img.height = fb.height;
    img.pixels.assign(fb.pixels.begin(), fb.pixels.end());
    img.slots.assign(fb.slots.begin(), fb.slots.end());
    return true;
}

bool img_load_bmp(const std::filesystem::path& file, int x, int y) {
    // Every new frame loads the same background: the block is kept.
    thread_local std::vector<uint8_t> block;
    std::ifstream in;
    BmpLayout l;
    if (!open_checked(file, in, l, block)) return false;
    RowDecoder dec{l, x, y};
    return for_each_block(in, l, block, [&](int64_t first, int64_t rows, const uint8_t* bytes) {
        detail::modify_framebuffer([&](Framebuffer& fb) { dec.decode(fb, first, rows, bytes); });
        return true;
    });
}

}  // namespace zlv::plat
