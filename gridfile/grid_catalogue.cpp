// The built-in catalogue of GRIB edition 1 grid numbers (W3FI71): the grid
// description words of the predefined grids of the same numbers, from the
// published NCEP grid definitions (Office Note 388, Table B).
//
// Word layout by data representation type (word 1); angles in millidegrees,
// longitudes east positive, lengths in metres:
//   0 lat/lon:   2 columns (65535 thinned), 3 rows, 4 first lat, 5 first lon,
//                6 resolution flags, 7 last lat, 8 last lon, 9, 10 increments,
//                11 scanning mode; thinned grids: words 17.. points per row.
//   1 Mercator:  ..., 7 last lat, 8 last lon, 9, 10 grid lengths,
//                11 latitude where the cylinder cuts the earth, 12 scanning mode.
//   3 Lambert:   ..., 7 orientation, 8, 9 grid lengths, 10 projection centre,
//                11 scanning mode, 12, 13 tangent latitudes.
//   4 Gaussian:  ..., 7 last lat, 8 last lon, 9 rows pole to equator,
//                10 increment, 11 scanning mode.
//   5 polar:     ..., 7 orientation, 8, 9 grid lengths, 10 projection centre
//                (0 north, 128 south), 11 scanning mode.
//   201-203 (Eta E-grids and their staggered form) are carried, never read;
//                their corner words are nominal.
// The first points of the polar stereographic grids agree with the pole
// positions of GETPOLE to a hundredth of a grid length.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "gridfile/grid_catalogue.h"
#include "gridfile/projections.h"
#include "support/runlog.h"

namespace zlv {
namespace {

struct Entry {
    int32_t grid;
    std::vector<int32_t> words;  // words 1.. as copied into KGDS
};

// A 14-word entry (most grids).
Entry e14(int32_t grid, std::initializer_list<int32_t> w) {
    Entry e{grid, std::vector<int32_t>(w)};
    e.words.resize(14, 0);
    return e;
}
// An 18-word entry (Lambert grids).
Entry e18(int32_t grid, std::initializer_list<int32_t> w) {
    Entry e{grid, std::vector<int32_t>(w)};
    e.words.resize(18, 0);
    return e;
}
// A thinned lat/lon entry: words 1 to 11, zeros to word 16, the points of
// each row from word 17, then two zero words.
Entry thinned(int32_t grid, std::initializer_list<int32_t> w, const std::vector<int32_t>& rows) {
    Entry e{grid, std::vector<int32_t>(w)};
    e.words.resize(16, 0);
    e.words.insert(e.words.end(), rows.begin(), rows.end());
    e.words.push_back(0);
    e.words.push_back(0);
    return e;
}

std::vector<int32_t> rows_of(int n_full, int32_t full, bool pole_last) {
    std::vector<int32_t> r(static_cast<std::size_t>(n_full), full);
    if (pole_last) r.push_back(1); else r.insert(r.begin(), 1);
    return r;
}

// Row lengths of the 1.25-degree thinned octants, equator to pole.
const std::vector<int32_t> kRows37 = {
    73, 73, 73, 73, 73, 73, 73, 73, 72, 72, 72, 71, 71, 71, 70, 70, 69, 69, 68,
    67, 67, 66, 65, 65, 64, 63, 62, 61, 60, 60, 59, 58, 57, 56, 55, 54, 52, 51,
    50, 49, 48, 47, 45, 44, 43, 42, 40, 39, 38, 36, 35, 33, 32, 30, 29, 28, 26,
    25, 23, 22, 20, 19, 17, 16, 14, 12, 11, 9, 8, 6, 5, 3, 2};

std::vector<int32_t> reversed(std::vector<int32_t> v) {
    std::reverse(v.begin(), v.end());
    return v;
}

const std::vector<Entry>& catalogue() {
    static const std::vector<Entry> k = [] {
        std::vector<Entry> c;
        auto add = [&](Entry e) { c.push_back(std::move(e)); };
        // --- Mercator and global latitude/longitude -----------------------
        add(e14(1, {1, 73, 23, -48090, 0, 128, 48090, 0, 513669, 513669, 22500, 64}));
        add(e14(2, {0, 144, 73, 90000, 0, 128, -90000, -2500, 2500, 2500, 0}));
        add(e14(3, {0, 360, 181, 90000, 0, 128, -90000, -1000, 1000, 1000, 0}));
        add(e14(4, {0, 720, 361, 90000, 0, 128, -90000, -500, 500, 500, 0}));
        add(e14(5, {5, 53, 57, 7647, -133443, 8, -105000, 190500, 190500, 0, 64}));
        add(e14(6, {5, 53, 45, 7647, -133443, 8, -105000, 190500, 190500, 0, 64}));
        add(e14(8, {1, 116, 44, -48670, 3104, 128, 61050, 0, 318830, 318830, 22500, 64}));
        // --- thinned 2.5 x 5 degree octants (37 rows) ----------------------
        add(thinned(21, {0, 65535, 37, 0, 0, 128, 90000, 180000, 2500, 5000, 64}, rows_of(36, 37, true)));
        add(thinned(22, {0, 65535, 37, 0, -180000, 128, 90000, 0, 2500, 5000, 64}, rows_of(36, 37, true)));
        add(thinned(23, {0, 65535, 37, -90000, 0, 128, 0, 180000, 2500, 5000, 64}, rows_of(36, 37, false)));
        add(thinned(24, {0, 65535, 37, -90000, -180000, 128, 0, 0, 2500, 5000, 64}, rows_of(36, 37, false)));
        // --- thinned 5 degree hemispheres (19 rows) ------------------------
        add(thinned(25, {0, 65535, 19, 0, 0, 128, 90000, 355000, 5000, 5000, 64}, rows_of(18, 72, true)));
        add(thinned(26, {0, 65535, 19, -90000, 0, 128, 0, 355000, 5000, 5000, 64}, rows_of(18, 72, false)));
        add(e14(27, {5, 65, 65, -20826, -125000, 8, -80000, 381000, 381000, 0, 64}));
        add(e14(28, {5, 65, 65, 20826, 145000, 8, 100000, 381000, 381000, 128, 64}));
        add(e14(29, {0, 145, 37, 0, 0, 128, 90000, 360000, 2500, 2500, 64}));
        add(e14(30, {0, 145, 37, -90000, 0, 128, 0, 360000, 2500, 2500, 64}));
        add(e14(33, {0, 181, 46, 0, 0, 128, 90000, 360000, 2000, 2000, 64}));
        add(e14(34, {0, 181, 46, -90000, 0, 128, 0, 360000, 2000, 2000, 64}));
        // --- thinned 1.25 degree octants (73 rows) -------------------------
        add(thinned(37, {0, 65535, 73, 0, -30000, 128, 90000, 60000, 1250, 65535, 64}, kRows37));
        add(thinned(38, {0, 65535, 73, 0, 60000, 128, 90000, 150000, 1250, 65535, 64}, kRows37));
        add(thinned(39, {0, 65535, 73, 0, 150000, 128, 90000, -120000, 1250, 65535, 64}, kRows37));
        add(thinned(40, {0, 65535, 73, 0, -120000, 128, 90000, -30000, 1250, 65535, 64}, kRows37));
        add(thinned(41, {0, 65535, 73, -90000, -30000, 128, 0, 60000, 1250, 65535, 64}, reversed(kRows37)));
        add(thinned(42, {0, 65535, 73, -90000, 60000, 128, 0, 150000, 1250, 65535, 64}, reversed(kRows37)));
        add(thinned(43, {0, 65535, 73, -90000, 150000, 128, 0, -120000, 1250, 65535, 64}, reversed(kRows37)));
        add(thinned(44, {0, 65535, 73, -90000, -120000, 128, 0, -30000, 1250, 65535, 64}, reversed(kRows37)));
        add(e14(45, {0, 288, 145, 90000, 0, 128, -90000, -1250, 1250, 1250, 0}));
        add(e14(53, {1, 117, 51, -61050, 0, 128, 61050, 0, 318830, 318830, 22500, 64}));
        add(e14(55, {5, 87, 71, -10947, -154289, 8, -105000, 254000, 254000, 0, 64}));
        add(e14(56, {5, 87, 71, 7647, -133443, 8, -105000, 127000, 127000, 0, 64}));
        // --- thinned 2 degree octants (46 rows) ----------------------------
        add(thinned(61, {0, 65535, 46, 0, 0, 128, 90000, 180000, 2000, 2000, 64}, rows_of(45, 91, true)));
        add(thinned(62, {0, 65535, 46, 0, -180000, 128, 90000, 0, 2000, 2000, 64}, rows_of(45, 91, true)));
        add(thinned(63, {0, 65535, 46, -90000, 0, 128, 0, 180000, 2000, 2000, 64}, rows_of(45, 91, false)));
        add(thinned(64, {0, 65535, 46, -90000, -180000, 128, 0, 0, 2000, 2000, 64}, rows_of(45, 91, false)));
        add(e14(85, {0, 360, 90, 500, 500, 128, 89500, 359500, 1000, 1000, 64}));
        add(e14(86, {0, 360, 90, -89500, 500, 128, -500, 359500, 1000, 1000, 64}));
        add(e14(87, {5, 81, 62, 22876, -120491, 8, -105000, 68153, 68153, 0, 64}));
        // --- Eta E-grids (carried only) ------------------------------------
        add(e14(90, {201, 12902, 1, 182, -149887, 136, 92, 141, 577, 538, 64}));
        add(e14(91, {202, 25803, 1, 182, -149887, 136, 92, 141, 577, 538, 64}));
        add(e14(92, {201, 27071, 3, 9678, -128826, 136, 127, 214, 288, 268, 64}));
        add(e14(93, {202, 32485, 5, 9678, -128826, 136, 183, 89, 288, 268, 64}));
        add(e14(94, {201, 48916, 1, 9678, -128826, 136, 181, 271, 222, 205, 64}));
        add(e14(95, {202, 97831, 1, 9678, -128826, 136, 181, 271, 222, 205, 64}));
        add(e14(96, {201, 41630, 1, 9678, -128826, 136, 160, 261, 333, 308, 64}));
        add(e14(97, {202, 83259, 1, 9678, -128826, 136, 160, 261, 333, 308, 64}));
        // --- Gaussian and the NGM / regional polar grids --------------------
        add(e14(98, {4, 192, 94, 88542, 0, 128, -88542, -1875, 47, 1875, 0}));
        add(e14(100, {5, 83, 83, 17108, -129296, 8, -105000, 91452, 91452, 0, 64}));
        add(e14(101, {5, 113, 91, 10528, -137146, 8, -105000, 91452, 91452, 0, 64}));
        add(e14(103, {5, 65, 56, 22405, -121352, 8, -105000, 91452, 91452, 0, 64}));
        add(e14(104, {5, 147, 110, -268, -139475, 8, -105000, 90755, 90755, 0, 64}));
        add(e14(105, {5, 83, 83, 17529, -129296, 8, -105000, 90755, 90755, 0, 64}));
        add(e14(106, {5, 165, 117, 17533, -129296, 8, -105000, 45373, 45373, 0, 64}));
        add(e14(107, {5, 120, 92, 23439, -120167, 8, -105000, 45373, 45373, 0, 64}));
        add(e14(126, {4, 384, 190, 89277, 0, 128, -89277, -938, 95, 938, 0}));
        add(e14(170, {4, 512, 256, 89463, 0, 128, -89463, -703, 128, 703, 0}));
        add(e14(190, {203, 92, 141, 182, -149887, 136, 52000, -111000, 577, 538, 64}));
        add(e14(192, {203, 223, 365, -3441, -148799, 136, 50000, -111000, 225, 207, 64}));
        add(e14(196, {201, 45903, 1, 23476, -162500, 136, 151, 305, 27, 25, 64}));
        // --- AWIPS grids -----------------------------------------------------
        add(e14(201, {5, 65, 65, -20826, -150000, 8, -105000, 381000, 381000, 0, 64}));
        add(e14(202, {5, 65, 43, 7838, -141028, 8, -105000, 190500, 190500, 0, 64}));
        add(e14(203, {5, 45, 39, 19132, -185837, 8, -150000, 190500, 190500, 0, 64}));
        add(e14(204, {1, 93, 68, -25000, 110000, 128, 60644, -109129, 160000, 160000, 20000, 64}));
        add(e14(205, {5, 45, 39, 616, -84904, 8, -60000, 190500, 190500, 0, 64}));
        add(e18(206, {3, 51, 41, 22289, -117991, 8, -95000, 81271, 81271, 0, 64, 25000, 25000}));
        add(e14(207, {5, 49, 35, 42085, -175641, 8, -150000, 95250, 95250, 0, 64}));
        add(e14(208, {1, 29, 27, 9343, -167315, 128, 28092, -145878, 80000, 80000, 20000, 64}));
        add(e18(209, {3, 101, 81, 22289, -117991, 8, -95000, 40635, 40635, 0, 64, 25000, 25000}));
        add(e14(210, {1, 25, 25, 9000, -77000, 128, 26422, -58625, 80000, 80000, 20000, 64}));
        add(e18(211, {3, 93, 65, 12190, -133459, 8, -95000, 81271, 81271, 0, 64, 25000, 25000}));
        add(e18(212, {3, 185, 129, 12190, -133459, 8, -95000, 40635, 40635, 0, 64, 25000, 25000}));
        add(e14(213, {5, 129, 85, 7838, -141028, 8, -105000, 95250, 95250, 0, 64}));
        add(e14(214, {5, 97, 69, 42085, -175641, 8, -150000, 47625, 47625, 0, 64}));
        add(e18(215, {3, 369, 257, 12190, -133459, 8, -95000, 20318, 20318, 0, 64, 25000, 25000}));
        add(e14(216, {5, 139, 107, 30000, -173000, 8, -135000, 45000, 45000, 0, 64}));
        add(e14(217, {5, 289, 205, 30000, -173000, 8, -135000, 22500, 22500, 0, 64}));
        add(e18(218, {3, 737, 513, 12190, -133459, 8, -95000, 12191, 12191, 0, 64, 25000, 25000}));
        add(e14(219, {5, 385, 465, 24976, -119560, 8, -80000, 25400, 25400, 0, 64}));
        add(e14(220, {5, 345, 355, -36816, 139806, 8, 100000, 25400, 25400, 128, 64}));
        add(e18(221, {3, 349, 277, 1000, -145500, 8, -107000, 32463, 32463, 0, 64, 50000, 50000}));
        add(e18(222, {3, 59, 47, 27405, -131380, 8, -107000, 88000, 88000, 0, 64, 50000, 50000}));
        add(e14(223, {5, 129, 129, 18105, -150000, 8, -105000, 95250, 95250, 0, 64}));
        add(e14(224, {5, 65, 65, 20826, -60000, 8, -105000, 381000, 381000, 128, 64}));
        add(e14(225, {1, 185, 135, -25000, 110000, 128, 60644, -109129, 80000, 80000, 20000, 64}));
        add(e18(226, {3, 737, 513, 12190, -133459, 8, -95000, 10159, 10159, 0, 64, 25000, 25000}));
        add(e18(227, {3, 1473, 1025, 12190, -133459, 8, -95000, 5079, 5079, 0, 64, 25000, 25000}));
        add(e14(228, {0, 144, 73, 90000, 0, 128, -90000, -2500, 2500, 2500, 0}));
        add(e14(229, {0, 360, 181, 90000, 0, 128, -90000, -1000, 1000, 1000, 0}));
        add(e14(230, {0, 720, 361, 90000, 0, 128, -90000, -500, 500, 500, 0}));
        add(e14(231, {0, 720, 181, 0, 0, 128, 90000, -500, 500, 500, 64}));
        add(e14(232, {0, 360, 91, 0, 0, 128, 90000, -1000, 1000, 1000, 64}));
        add(e14(233, {0, 288, 157, -78000, 0, 128, 78000, -1250, 1000, 1250, 64}));
        add(e14(234, {0, 133, 121, 15000, -98000, 128, -45000, -65000, 250, 250, 64}));
        add(e14(235, {0, 720, 360, 89750, 250, 128, -89750, 359750, 500, 500, 0}));
        add(e18(236, {3, 151, 113, 16281, -126138, 8, -95000, 40635, 40635, 0, 64, 25000, 25000}));
        add(e18(237, {3, 54, 47, 16201, -74280, 8, -107000, 32463, 32463, 0, 64, 50000, 50000}));
        return c;
    }();
    return k;
}

const Entry* find_entry(int32_t grid) {
    const auto& c = catalogue();
    auto it = std::find_if(c.begin(), c.end(), [&](const Entry& e) { return e.grid == grid; });
    return it == c.end() ? nullptr : &*it;
}

// Words cleared before the copy: 18, and the row lists of the thinned grids.
std::size_t cleared_words(int32_t grid) {
    if (grid >= 37 && grid <= 44) return 91;
    if (grid >= 21 && grid <= 24) return 55;
    if (grid == 25 || grid == 26) return 37;
    if (grid >= 61 && grid <= 64) return 64;
    return 18;
}

}  // namespace

void W3FI71(int32_t GRIDNUM, Kgds& KGDS, int32_t& IER) {
    trace("W3FI71", "START");
    IER = 0;
    std::fill_n(KGDS.begin(), cleared_words(GRIDNUM), 0);
    if (const Entry* e = find_entry(GRIDNUM)) {
        std::copy(e->words.begin(), e->words.end(), KGDS.begin());
    } else {
        IER = 1;
    }
    trace("W3FI71", "END");
}

int grid_catalogue_size() { return static_cast<int>(catalogue().size()); }

int32_t grid_catalogue_number(int k) {
    const auto& c = catalogue();
    if (k < 0 || k >= static_cast<int>(c.size())) return 0;
    return c[static_cast<std::size_t>(k)].grid;
}

}  // namespace zlv
