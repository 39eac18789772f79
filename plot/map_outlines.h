// Map outline files and the map list "USER\MAPFILE.DAT".
#pragma once

#include <array>
#include <cstdint>

#include "common/text.h"

namespace zlv {

// Reads "USER\MAPFILE.DAT": each line becomes "DATA\" + the trimmed line;
// IERR 0 read, 1 the list could not be opened.
void MAPFILEREAD(std::array<Text<80>, 20>& NAMES, int32_t& N, int32_t& IERR);

}  // namespace zlv
