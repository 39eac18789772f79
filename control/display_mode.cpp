// The display mode and thinning letters of the picture (GETDSRS) and their
// message (LSTDSRS).
//
// Blocks: SECTN (NLEV, NTIMES), GRDGEO (ISTRID).
#include <array>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "control/display_mode.h"
#include "fields/display_state.h"
#include "platform/listio.h"
#include "support/messages.h"
#include "support/plot_lists.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

struct Letters {
    bool fetched = false;
    std::array<char, 3> mode{' ', ' ', ' '};  // plan view, cross section, time section
};
Letters& letters() {
    static Letters l;
    return l;
}

// Message 230 split at its commas into three one-character words; false
// (message 16) when it does not split.
bool fetch_letters(Letters& l) {
    l.fetched = true;
    std::array<char, 77> text{};
    GETMSG(230, text);
    std::array<char, 3> words{' ', ' ', ' '};
    char ierr = '0';
    PARSE1(std::string_view(text.data(), text.size()), 77, 3, 1, words, ierr);
    if (ierr != '0') {
        WTZLVMSG(16, " ", 0, 1);
        return false;
    }
    l.mode = words;
    return true;
}

// Letter of a thinning stride, or 0 when it has none.
char thinning_letter(int32_t stride) {
    if (stride >= 0 && stride <= 9) return char('0' + stride);
    constexpr std::array<int32_t, 5> kLettered{16, 32, 64, 128, 256};
    for (std::size_t k = 0; k < kLettered.size(); ++k)
        if (stride == kLettered[k]) return char('A' + k);
    return 0;
}

}  // namespace

void reset_display_letters() { letters() = Letters{}; }

void GETDSRS(int16_t& mode, char& letter, char& thin) {
    auto& l = letters();
    if (!l.fetched && !fetch_letters(l)) return;
    mode = SECTN.NTIMES != 1 ? 3 : (SECTN.NLEV != 1 ? 2 : 1);
    letter = l.mode[std::size_t(mode - 1)];
    const char t = thinning_letter(GRDGEO.ISTRID);
    if (t == 0) {
        WTZLVMSG(324, io::fmt_i(GRDGEO.ISTRID, 5), 0, 1);
        return;
    }
    thin = t;
}

void LSTDSRS() {
    int16_t mode = 1;
    char letter = ' ', thin = ' ';
    GETDSRS(mode, letter, thin);
    const char insert[3] = {letter, '/', thin};
    WTZLVMSG(239, std::string_view(insert, 3), 0, 1);
}

}  // namespace zlv
