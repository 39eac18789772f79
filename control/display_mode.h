// The display mode and thinning letters.
#pragma once

#include <cstdint>

namespace zlv {

// The display mode in force: MODE 1 plan view, 2 cross section, 3 time
// section, with its letter (the first three words of message 230, fetched
// at the first call), and the letter of the thinning stride ISTRID ("1",
// "2", "4", "8", then "A".."E" for 16..256). A stride without a letter
// shows message 324 and leaves THIN as it was.
void GETDSRS(int16_t& mode, char& letter, char& thin);

// Shows the display mode and thinning letters (message 239).
void LSTDSRS();

// GETDSRS fetches its letters again at its next call (tests).
void reset_display_letters();

}  // namespace zlv
