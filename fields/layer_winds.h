// The layer wind words: layer mean wind, shear, bulk and total shear, the
// storm motion of right- and left-moving storms, storm-relative winds and
// storm-relative helicity at every point of the display window.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/text.h"

namespace zlv {

// The word's result into slot NSTK of G (a two-grid word: NSTK and
// NSTK + 1; the slots above are the work space). The layer: a kilometre
// layer word of the statement (ISHEARFLG, ISHRBT, ISHRTP of DIAGSET, metres
// above the ground), else the level codes CGL1X (bottom) and CGL2X (top):
// two isentropic codes, two "H" codes (10 x the digits, metres above sea
// level) or two pressure codes (hPa). The storm words ("RM", "LM", "SR")
// use the whole column and keep the user's layer for the storm-relative
// wind and the helicity depth. Points without a defined result hold
// 9.9E31. KIND is not used; IRET is 0, or kFieldAbsent where the sounding
// holds no wind at any level and point (every result then missing).
void GETSHEAR(const Word& WORD, std::span<float> G, int32_t NSTK, int32_t KIND, const Word& CGL1X,
              const Word& CGL2X, int32_t NX, int32_t NY, int32_t& IRET);

// The isentropic levels (kelvin) of the layer TB..TT: every 5 K from TB
// and TT itself, bottom first.
std::vector<int32_t> isentropic_layer_levels(int32_t tb, int32_t tt);

// ---- one column ---------------------------------------------------------------
// A column of N levels bottom up: pressure (hPa), height (m, of the kind
// the layer uses), wind (m/s).
struct WindColumn {
    std::span<const float> p, z, u, v;
    int32_t n = 0;
};

// Pressure-weighted mean wind over the layers of the column; false with
// fewer than two levels or no pressure depth.
bool layer_mean_wind(const WindColumn& c, float& um, float& vm);

// The height ladder: winds at 500, 1000, ..., 16500 m above the ground,
// linear in height between the column levels, the ground (entry 0) calm.
inline constexpr int32_t kLadderSteps = 33;
inline constexpr float kLadderStep = 500.0f;  // m
struct Ladder {
    std::array<float, kLadderSteps + 1> u{}, v{};
    int32_t reach = 0;  // the ladder holds winds at entries 0..reach
};
// Z of the column in metres above the ground.
Ladder height_ladder(const WindColumn& c);

// Storm motion from the ladder: 7.5 m/s to the right (left) of the mean
// wind of 500..6000 m, at right angles to the shear vector (mean of 1500 m
// up to the ladder's reach minus the mean of 500 and 1000 m). False where
// the ladder does not reach 6000 m or the shear vector is zero.
struct StormMotion {
    float ru = 0, rv = 0, lu = 0, lv = 0;
};
bool storm_motion(const Ladder& l, StormMotion& s);

// Storm-relative helicity (m2/s2) of the ladder from the ground to DEPTH
// metres (whole kilometres) for the storm motion (CU, CV); false where the
// ladder does not reach that depth.
bool storm_helicity(const Ladder& l, float cu, float cv, float depth, float& srh);

}  // namespace zlv
