// Sorts of the inventory lists: 2-byte hours and four-character codes.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// Sorts the first N values ascending (selection sort: the smallest of the
// rest is swapped to the front). N below 2 leaves the list as it is.
void ORDER2(std::span<int16_t> LIST, int32_t N);

// Sorts the first N codes ascending by unsigned byte comparison from the
// first byte. With MODE "C" a blank counts as below every other character.
void ORDER4(std::span<Text<4>> LIST, int32_t N, char MODE);

}  // namespace zlv
