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

void encode_bmp(const Image& img, std::vector<uint8_t>& b) {
    const uint32_t stride = (uint32_t(img.width) * 3 + 3) & ~3u;
    const uint32_t data = stride * uint32_t(img.height);
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
    b.clear();
    b.reserve(offset + data);
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + data);
    put32(b, 0);  // two reserved words
    put32(b, offset);
    put32(b, kInfoHeaderSize);
    put32(b, uint32_t(img.width));
    put32(b, uint32_t(img.height));  // positive: bottom row first
    put16(b, 1);                     // planes
    put16(b, 24);                    // bits per pixel
    put32(b, kBiRgb);
    put32(b, data);
    put32(b, uint32_t(kPixelsPerMetre));
    put32(b, uint32_t(kPixelsPerMetre));
    put32(b, 0);  // colours used
    put32(b, 0);  // important colours
    b.resize(size_t(offset) + data);
    uint8_t* out = b.data() + offset;
    for (int r = img.height - 1; r >= 0; --r, out += stride) {
        const uint32_t* row = img.pixels.data() + size_t(r) * size_t(img.width);
        for (int c = 0; c < img.width; ++c) {
            const uint32_t p = row[c];
            out[3 * c] = uint8_t(blue_of(p));
            out[3 * c + 1] = uint8_t(green_of(p));
            out[3 * c + 2] = uint8_t(red_of(p));
        }
        std::fill(out + size_t(img.width) * 3, out + stride, uint8_t(0));
    }
}

bool read_file(const std::filesystem::path& file, std::vector<uint8_t>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    constexpr std::streamoff kLargest = kMaxPixels * 4 + (1 << 20);
    if (size < 0 || size > kLargest) return false;
    in.seekg(0);
    bytes.resize(size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    return in.gcount() == size;
}

// Decodes a BMP file; false for anything unsupported or damaged.
bool decode_bmp(const std::vector<uint8_t>& b, Image& img) {
    if (b.size() < kFileHeaderSize + kInfoHeaderSize || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t offset = get32(b, 10), info = get32(b, 14);
    if (info < kInfoHeaderSize || info > b.size() - kFileHeaderSize) return false;
    const int64_t width = int32_t(get32(b, 18));
    const int64_t height_field = int32_t(get32(b, 22));
    const uint32_t planes = get16(b, 26), bpp = get16(b, 28), compression = get32(b, 30);
    uint32_t colours = get32(b, 46);
    const bool top_down = height_field < 0;
    const int64_t height = top_down ? -height_field : height_field;
    if (planes != 1 || compression != kBiRgb) return false;
    if (bpp != 8 && bpp != 24 && bpp != 32) return false;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) return false;

    std::array<uint32_t, 256> palette{};
    if (bpp == 8) {
        if (colours == 0) colours = 256;
        if (colours > 256) return false;
        const uint64_t at = uint64_t(kFileHeaderSize) + info;
        if (at + uint64_t(colours) * 4 > b.size()) return false;
        for (uint32_t i = 0; i < colours; ++i) {
            const size_t e = size_t(at) + size_t(i) * 4;
            palette[i] = rgb(b[e + 2], b[e + 1], b[e]);
        }
    }
    const uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
    if (uint64_t(offset) + stride * uint64_t(height) > b.size()) return false;

    img.width = int(width);
    img.height = int(height);
    img.pixels.assign(size_t(width) * size_t(height), 0);
    img.slots.assign(img.pixels.size(), -1);
    // Pictures are long runs of one colour: the slot of the last colour
    // seen saves the palette search for most pixels.
    uint32_t last = 0;
    int8_t last_slot = detail::palette_slot_of(0);
    for (int64_t r = 0; r < height; ++r) {
        const size_t src = size_t(offset) + size_t(top_down ? r : height - 1 - r) * size_t(stride);
        const size_t dst = size_t(r) * size_t(width);
        for (int64_t c = 0; c < width; ++c) {
            uint32_t p = 0;
            if (bpp == 8) {
                const uint8_t index = b[src + size_t(c)];
                if (index >= colours) return false;
                p = palette[index];
            } else {
                const size_t e = src + size_t(c) * (bpp / 8);
                p = rgb(b[e + 2], b[e + 1], b[e]);
            }
            if (p != last) {
                last = p;
                last_slot = detail::palette_slot_of(p);
            }
            img.pixels[dst + size_t(c)] = p;
            img.slots[dst + size_t(c)] = last_slot;
        }
    }
    return true;
}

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
    // The picture of every statement is saved: buffers kept between calls.
    thread_local Image img;
    thread_local std::vector<uint8_t> bytes;
    int64_t w = 0, h = 0;
    if (!rect_size(x1, y1, x2, y2, w, h)) return false;
    img.width = int(w);
    img.height = int(h);
    detail::read_framebuffer([&](const Framebuffer& fb) { copy_out(fb, x1, y1, img); });
    encode_bmp(img, bytes);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

bool img_load_bmp(const std::filesystem::path& file, int x, int y) {
    // Every new frame loads the same background: the buffers are kept so
    // that a load does not fault in fresh pages each time.
    thread_local std::vector<uint8_t> bytes;
    thread_local Image img;
    if (!read_file(file, bytes) || !decode_bmp(bytes, img)) return false;
    img_put(img, x, y);
    return true;
}

}  // namespace zlv::plat
