// Selection sorts of the inventory lists (hours and four-character codes).
#include "gridfile/code_sort.h"

#include <algorithm>
#include <utility>

namespace zlv {

// Two in-place sorts with one scheme: clamp N to the list, find the smallest of the rest, swap it
// forward. ORDER2 compares the values directly, while ORDER4 compares byte keys built by sort_key.
// A negative N counts as 0, and an N past the end counts as the list size.
void ORDER2(std::span<int16_t> LIST, int32_t N) {
    auto n = std::size_t(std::clamp<int64_t>(N, 0, int64_t(LIST.size())));
    if (n < 2) return;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t m = i;
        for (std::size_t j = i + 1; j < n; ++j)
            if (LIST[j] < LIST[m]) m = j;
        if (m != i) std::swap(LIST[i], LIST[m]);
    }
}

namespace {
// Comparison key of one code: unsigned bytes, blanks as byte 0 in mode "C".
std::array<uint8_t, 4> sort_key(const Text<4>& t, bool blanks_low) {
    std::array<uint8_t, 4> k{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto b = uint8_t(t[i]);
        // With blanks_low a blank ties with a real zero byte; the unsigned key puts byte 0xE9
        // after 0x7A on every platform.
        k[i] = (blanks_low && b == uint8_t(' ')) ? uint8_t(0) : b;
    }
    return k;
}
}  // namespace

void ORDER4(std::span<Text<4>> LIST, int32_t N, char MODE) {
    auto n = std::size_t(std::clamp<int64_t>(N, 0, int64_t(LIST.size())));
    if (n < 2) return;
    const bool low = (MODE == 'C');
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t m = i;
        auto km = sort_key(LIST[m], low);
        for (std::size_t j = i + 1; j < n; ++j) {
            auto kj = sort_key(LIST[j], low);
            if (kj < km) {
                m = j;
                km = kj;
            }
        }
        if (m != i) std::swap(LIST[i], LIST[m]);
    }
}

}  // namespace zlv
