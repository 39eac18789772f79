// The section grid to "GRIDS.OUT" (see section_dump.h).
//
// Blocks: XSCOM (XSDAT, XSPTX, XSPTY), RUNSET (PLVL, TIM, NTIM) are read;
// FLDSPEC (CLVL1, CLVL2, LVLOP, IFHR1, IFHR2, TIMOP) is set for the dump's
// header lines and put back.
#include "sections/section_dump.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/blocks.h"
#include "fields/display_state.h"
#include "plot/grid_dump.h"
#include "sections/section_grid.h"

namespace zlv {

namespace {

constexpr int16_t kBothLevels = 3;  // LVLOP and TIMOP above 2: both of the pair in line 3

// The values of HALF at the section points (columns) and levels (rows).
std::vector<float> section_values(std::span<const float> half, const SectionGridSize& n) {
    const int32_t off = section_axis_column(n.xsncol, n.xsnuse);  // 1-based axis column
    const int32_t levels = n.xsnrow - 1;
    std::vector<float> out;
    out.reserve(std::size_t(std::max(0, n.xsnuse * levels)));
    for (int32_t r = 2; r <= n.xsnrow; ++r)
        for (int32_t p = 1; p <= n.xsnuse; ++p) {
            const int32_t c = off + p;
            const std::size_t at = std::size_t(c - 1) + std::size_t(r - 1) * std::size_t(n.xsncol);
            out.push_back(c <= n.xsncol && at < half.size() ? half[at] : kSectionMissing);
        }
    return out;
}

// A dump of its own for the positions of the columns, named NAME.
void dump_positions(std::span<const float> values, const char* name) {
    const std::array<Word, 2> words{Word("DUMP"), Word(name)};
    const std::array<Delim, 2> delims{Delim::blanks(), Delim::blanks()};
    FILDMP(values, int32_t(values.size()), 1, words, delims, 2, 1);
}

// The map grid NAME ("ALAT", "ALON") at the section points.
std::vector<float> along_section(const char* name, const SectionGridSize& n, int32_t nx,
                                 int32_t ny) {
    std::vector<float> out(std::size_t(std::max(0, n.xsnuse)), kSectionMissing);
    if (nx < 1 || ny < 1) return out;
    std::vector<float> grid(std::size_t(nx) * std::size_t(ny));
    int32_t count = nx * ny, st = 0;
    section_map_grid(grid, count, Word(name), st);
    if (st != 0) return out;
    for (int32_t p = 0; p < n.xsnuse && p < kMaxSectionPoints; ++p)
        section_point_value(grid, nx, ny, XSCOM.XSPTX[std::size_t(p)],
                            XSCOM.XSPTY[std::size_t(p)], out[std::size_t(p)]);
    return out;
}

}  // namespace

namespace {
bool g_dumps_held = false;
}  // namespace

void hold_section_dumps(bool held) { g_dumps_held = held; }

void dump_section(std::span<const Word> words, std::span<const Delim> delims, int32_t nw,
                  int32_t ngrids, const SectionGridSize& n, char mode, int32_t nx, int32_t ny) {
    if (g_dumps_held) return;
    nw = std::clamp<int32_t>(nw, 0, int32_t(words.size()));
    int32_t k = 0;
    for (int32_t i = 1; i <= nw && k == 0; ++i)
        if (words[std::size_t(i - 1)] == "DUMP") k = i;
    if (k == 0 || ngrids < 1 || n.xsnuse < 1 || n.xsnrow < 2 || n.xsncol < 1) return;

    auto& fs = FLDSPEC;
    const auto& rs = RUNSET;
    const FldSpec kept = fs;
    const int32_t levels = std::min<int32_t>(n.xsnrow - 1, int32_t(rs.PLVL.size()));
    fs.CLVL1 = rs.PLVL[0];
    fs.CLVL2 = rs.PLVL[std::size_t(levels - 1)];
    fs.LVLOP = kBothLevels;
    if (mode == 'T') {
        const int32_t times = std::clamp<int32_t>(n.xsnuse, 1, int32_t(rs.TIM.size()));
        fs.IFHR1 = rs.TIM[0];
        fs.IFHR2 = rs.TIM[std::size_t(times - 1)];
        fs.TIMOP = kBothLevels;
    }
    for (int half = 1; half <= std::min(ngrids, 2); ++half)
        FILDMP(section_values(section_half(half), n), n.xsnuse, levels, words, delims, nw, k);
    if (mode == 'T') {
        std::vector<float> hours;
        for (int32_t t = 0; t < n.xsnuse && t < int32_t(rs.TIM.size()); ++t)
            hours.push_back(float(rs.TIM[std::size_t(t)]));
        dump_positions(hours, "HOUR");
    } else {
        dump_positions(along_section("ALAT", n, nx, ny), "ALAT");
        dump_positions(along_section("ALON", n, nx, ny), "ALON");
    }
    fs = kept;
}

}  // namespace zlv
