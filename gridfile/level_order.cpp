// Vertical ordering of pressure-level codes.
//
// A level list of the grid file (or of a section) names its levels by
// four-character codes. The pressure levels among them are put from the
// highest pressure (the bottom of the atmosphere) upward; every other kind
// of code (surface, heights, boundary layers, sigma, isentropic) is left
// out. Pressures outside 1 .. 1000 hPa are not placed.
#include "gridfile/level_order.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/listio.h"

namespace zlv {

namespace {

constexpr std::string_view kNotPressure = "SIHUZBM";  // first letters of other kinds
constexpr int32_t kTopPressure = 1;       // smallest pressure placed (hPa)
constexpr int32_t kBottomPressure = 1000; // largest pressure placed (hPa)
constexpr int32_t kSectionLimit = 24;     // levels placed while a section is shown

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool pressure_of_level(const Word& code, int32_t& hpa) {
    if (kNotPressure.find(code[0]) != std::string_view::npos) return false;
    if (!is_digit(code[3])) return false;
    // NUL bytes of an empty field are not part of a number.
    if (code.view().find('\0') != std::string_view::npos) return false;
    return io::read_i(code.view(), hpa);
}

int32_t order_pressure_codes(std::span<const Word> clist, int32_t nlist, bool section,
                             std::span<Word> cord, std::span<int32_t> ipres) {
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(nlist, 0)), clist.size());

    // Candidates with their pressure, in list order; a stable sort by
    // descending pressure then gives the order of a scan from 1000 hPa
    // downward, equal pressures in list order.
    struct Entry {
        int32_t hpa;
        std::size_t index;
    };
    std::vector<Entry> found;
    found.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        int32_t p = 0;
        if (!pressure_of_level(clist[i], p)) continue;
        if (p < kTopPressure || p > kBottomPressure) continue;
        if (section && clist[i][2] != '0' && clist[i][2] != '5') continue;
        found.push_back({p, i});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Entry& a, const Entry& b) { return a.hpa > b.hpa; });

    const std::size_t room = std::min(cord.size(), ipres.size());
    int32_t placed = 0;
    for (const Entry& e : found) {
        if (std::size_t(placed) >= room) break;
        if (section && placed >= kSectionLimit) break;
        cord[std::size_t(placed)] = io::fmt_i(e.hpa, 4);
        ipres[std::size_t(placed)] = e.hpa;
        ++placed;
    }
    return placed;
}

void ORDERLEVELNONBL(std::span<const Word> clist, int32_t nlist, std::span<Word> cord,
                     std::span<int32_t> ipres, int32_t& nord, bool section) {
    std::fill(cord.begin(), cord.end(), Word::blanks());
    std::fill(ipres.begin(), ipres.end(), 0);
    nord = order_pressure_codes(clist, nlist, section, cord, ipres);
}

}  // namespace zlv
