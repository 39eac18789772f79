// Direct-key reading for the menus and the legacy message display.
#pragma once

#include <cstdint>

namespace zlv {

// Switches the window's direct-key mode on and reads one key: for an
// extended key (a 0 or 224 byte, then a second byte) K is the second byte
// and EXT 1; for any other key K is its character code and EXT 0.
void DIRIKEYS(int32_t& k, int16_t& ext);

}  // namespace zlv
