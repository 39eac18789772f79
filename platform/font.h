// The 8 x 14 bitmap font of the graphics window (private to platform/).
//
// The glyphs come from a PSF console font compiled into the program
// (kFontPsf). Character codes 0..255 are taken as Latin-1: a code is drawn
// with the glyph whose Unicode table entry holds that code point, and with
// the glyph at the same position of the font when the table has none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/window.h"

namespace zlv::plat {

// One glyph: kCellH rows of 8 pixels, bit 7 the leftmost pixel.
using Glyph = std::array<uint8_t, kCellH>;

struct FontTable {
    std::array<Glyph, 256> glyphs{};  // indexed by the Latin-1 character code
};

// Parses PSF1 or PSF2 bytes; nullopt with the reason in *why when the data
// is no PSF font, is truncated, or its cells are not 8 x 14.
std::optional<FontTable> parse_psf(std::span<const uint8_t> bytes, std::string* why = nullptr);

// The compiled-in font, parsed on first use. When it cannot be parsed, every
// glyph is a hollow box and the reason is written once to standard error.
const FontTable& window_font();

}  // namespace zlv::plat
