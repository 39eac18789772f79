// Start-up, the window set-up and the end-of-run record.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {
void GRAPHICSMODE();
void ISENT_SV(int32_t& ier);

// The screen geometry of a window whose largest pixel column and row are
// IXPIX and IYPIX, as the start-up sets it: 8 x 14-pixel text cells.
void set_screen_geometry(int16_t ixpix, int16_t iypix);

void WRITMTH(int16_t n, int16_t nh, const Text<90>& path, const Text<4>& text,
             const std::array<Text<3>, 3>& items, std::span<const Text<3>> hours, int32_t& ier);

// The program as the platform runs it (reads the arguments itself).
void ZELVAROX32();

}  // namespace zlv
