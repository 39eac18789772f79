// PSF console font parsing for the graphics window's 8 x 14 text.
//
// PSF1: 2-byte magic 36 04, mode byte (bit 0: 512 glyphs, bits 1/2: a
// Unicode table follows), glyph height byte; glyphs are 8 pixels wide.
// Its Unicode table holds, per glyph, 16-bit little-endian code points
// ended by FFFF, with FFFE opening combining sequences.
// PSF2: 4-byte magic 72 B5 4A 86, then seven 32-bit little-endian fields
// (version, header size, flags, glyph count, bytes per glyph, height,
// width); flag bit 0 says a UTF-8 Unicode table follows, each glyph's
// entry ended by FF, with FE opening sequences.
#include "platform/font.h"

#include <cstddef>
#include <iostream>
#include <mutex>
#include <vector>

namespace zlv::plat {

extern const std::uint8_t kFontPsf[];
extern const std::size_t kFontPsfSize;

namespace {

constexpr uint8_t kPsf1Magic0 = 0x36, kPsf1Magic1 = 0x04;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeTable = 0x02 | 0x04;
constexpr uint32_t kPsf2Magic = 0x864AB572;
constexpr uint32_t kPsf2FlagTable = 0x01;
constexpr uint32_t kNoGlyph = 0xFFFFFFFF;

uint32_t le32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}

std::optional<FontTable> fail(std::string* why, const char* text) {
    if (why) *why = text;
    return std::nullopt;
}

// Which glyph shows each Latin-1 code point, from the Unicode table.
struct Latin1Map {
    std::array<uint32_t, 256> glyph;
    Latin1Map() { glyph.fill(kNoGlyph); }
    void add(uint32_t code_point, uint32_t g) {
        if (code_point < 256 && glyph[code_point] == kNoGlyph) glyph[code_point] = g;
    }
};

void read_psf1_table(std::span<const uint8_t> t, uint32_t count, Latin1Map& map) {
    size_t i = 0;
    for (uint32_t g = 0; g < count && i + 1 < t.size(); ++g) {
        bool in_sequence = false;
        for (; i + 1 < t.size(); i += 2) {
            const uint32_t v = uint32_t(t[i]) | (uint32_t(t[i + 1]) << 8);
            if (v == 0xFFFF) { i += 2; break; }
            if (v == 0xFFFE) { in_sequence = true; continue; }
            if (!in_sequence) map.add(v, g);
        }
    }
}

// Decodes one UTF-8 sequence at t[i]; returns the code point (or kNoGlyph
// for a malformed byte) and moves i past it.
uint32_t next_utf8(std::span<const uint8_t> t, size_t& i) {
    const uint8_t b = t[i++];
    int extra = 0;
    uint32_t cp = 0;
    if (b < 0x80) return b;
    if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; }
    else return kNoGlyph;
    for (; extra > 0; --extra) {
        if (i >= t.size() || (t[i] & 0xC0) != 0x80) return kNoGlyph;
        cp = (cp << 6) | (t[i++] & 0x3F);
    }
    return cp;
}

void read_psf2_table(std::span<const uint8_t> t, uint32_t count, Latin1Map& map) {
    size_t i = 0;
    for (uint32_t g = 0; g < count && i < t.size(); ++g) {
        bool in_sequence = false;
        while (i < t.size()) {
            if (t[i] == 0xFF) { ++i; break; }
            if (t[i] == 0xFE) { in_sequence = true; ++i; continue; }
            const uint32_t cp = next_utf8(t, i);
            if (!in_sequence) map.add(cp, g);
        }
    }
}

FontTable build_table(std::span<const uint8_t> glyph_data, uint32_t count, const Latin1Map& map) {
    FontTable font;
    for (uint32_t c = 0; c < 256; ++c) {
        uint32_t g = map.glyph[c];
        if (g == kNoGlyph) g = c < count ? c : kNoGlyph;
        if (g == kNoGlyph) continue;  // stays blank
        for (int r = 0; r < kCellH; ++r) font.glyphs[c][size_t(r)] = glyph_data[size_t(g) * kCellH + size_t(r)];
    }
    return font;
}

FontTable box_font() {
    FontTable font;
    for (auto& g : font.glyphs) {
        g.fill(0x81);
        g[1] = g[size_t(kCellH) - 2] = 0xFF;
        g[0] = g[size_t(kCellH) - 1] = 0;
    }
    return font;
}

}  // namespace

std::optional<FontTable> parse_psf(std::span<const uint8_t> bytes, std::string* why) {
    Latin1Map map;
    if (bytes.size() >= 4 && bytes[0] == kPsf1Magic0 && bytes[1] == kPsf1Magic1) {
        const uint8_t mode = bytes[2];
        const uint32_t height = bytes[3];
        const uint32_t count = (mode & kPsf1Mode512) ? 512 : 256;
        if (height != uint32_t(kCellH)) return fail(why, "PSF font cells are not 14 pixels high");
        const size_t glyph_bytes = size_t(count) * height;
        if (bytes.size() < 4 + glyph_bytes) return fail(why, "PSF font is truncated");
        const auto glyphs = bytes.subspan(4, glyph_bytes);
        if (mode & kPsf1ModeTable) read_psf1_table(bytes.subspan(4 + glyph_bytes), count, map);
        return build_table(glyphs, count, map);
    }
    if (bytes.size() >= 32 && le32(bytes, 0) == kPsf2Magic) {
        const uint32_t header = le32(bytes, 8), flags = le32(bytes, 12), count = le32(bytes, 16);
        const uint32_t per_glyph = le32(bytes, 20), height = le32(bytes, 24), width = le32(bytes, 28);
        if (width != uint32_t(kCellW) || height != uint32_t(kCellH) || per_glyph != uint32_t(kCellH))
            return fail(why, "PSF font cells are not 8 x 14");
        if (count == 0 || count > 65536 || header < 32 || header > bytes.size())
            return fail(why, "PSF font header is damaged");
        const uint64_t glyph_bytes = uint64_t(count) * per_glyph;
        if (bytes.size() - header < glyph_bytes) return fail(why, "PSF font is truncated");
        const auto glyphs = bytes.subspan(header, size_t(glyph_bytes));
        if (flags & kPsf2FlagTable) read_psf2_table(bytes.subspan(header + size_t(glyph_bytes)), count, map);
        return build_table(glyphs, count, map);
    }
    return fail(why, "not a PSF font");
}

const FontTable& window_font() {
    static const FontTable font = [] {
        std::string why;
        auto parsed = parse_psf(std::span<const uint8_t>(kFontPsf, kFontPsfSize), &why);
        if (parsed) return *parsed;
        std::cerr << "ZELVAROX32: built-in console font unusable (" << why << ")\n";
        return box_font();
    }();
    return font;
}

}  // namespace zlv::plat
