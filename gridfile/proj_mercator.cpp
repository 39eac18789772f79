// Mercator projection on grid description words (GDSWIZ01), sphere of
// 6371200 m, true at the latitude RLATI (Snyder 1987, USGS PP 1395, eqs. 7-1
// to 7-4): y = ln tan(45 + lat/2) in units of DY / (R cos RLATI).
//
// Words read (iplib layout of the version-2 files): 2 columns, 4 first
// latitude, 5 first longitude, 8 last longitude, 9 RLATI (millidegrees),
// 11 scanning mode, 13 DY (m). Longitudes at the interface are west
// positive in both directions; the two directions are exact inverses.
#include <cmath>

#include "gridfile/proj_internal.h"
#include "gridfile/proj_mercator.h"
#include "gridfile/projections.h"

namespace zlv {
namespace {

constexpr float kEarthM = 6371200.0f;
constexpr float kRad = 0.017453293f;
constexpr float kHalfRad = 0.008726647f;   // half a degree in radians
constexpr float kQuarterPi = 0.7853982f;   // 45 degrees
constexpr float kTwoDeg = 114.59155f;      // 2 * 180 / pi
constexpr float kMissing = 9999.0f;

struct Merc {
    float rlon1 = 0, dlon = 0, dlat = 0, ye = 0, hi = 1;
};

// False when the words describe no usable grid (fewer than two columns,
// no grid length, or a true latitude at a pole).
bool setup01(const Kgds& k, Merc& m) {
    const int32_t im = k[1];
    const float rlat1 = static_cast<float>(k[3]) * 0.001f;
    m.rlon1 = static_cast<float>(k[4]) * 0.001f;
    const float rlon2 = static_cast<float>(k[7]) * 0.001f;
    const float rlati = static_cast<float>(k[8]) * 0.001f;
    const int32_t iscan = (k[10] / 128) % 2;
    const int32_t jscan = (k[10] / 64) % 2;
    const float dy = static_cast<float>(k[12]);
    m.hi = iscan == 1 ? -1.0f : 1.0f;
    const float hj = jscan == 1 ? 1.0f : -1.0f;
    const float coslati = std::cos(rlati * kRad);
    if (im < 2 || dy == 0.0f || !(std::fabs(coslati) > 1e-6f)) return false;
    m.dlon = m.hi * (proj_detail::fmodr(m.hi * (rlon2 - m.rlon1) + 3599.0f, 360.0f) + 1.0f) /
             static_cast<float>(im - 1);
    m.dlat = hj * dy / (kEarthM * coslati);
    m.ye = 1.0f - std::log(std::tan((rlat1 / 2.0f + 45.0f) * kRad)) / m.dlat;
    return true;
}

}  // namespace

void GDSWIZ01(const Kgds& KGDS, int32_t IOPT, float& X, float& Y, float& RLAT, float& RLON) {
    if (KGDS[0] != 1) return;
    Merc m;
    if (!setup01(KGDS, m)) return;
    if (IOPT == 0 || IOPT == 1) {
        float lon = proj_detail::fmodr(m.rlon1 + m.dlon * (X - 1.0f) + 3600.0f, 360.0f);
        if (lon > 180.0f) lon -= 360.0f;
        RLON = -lon;
        RLAT = kTwoDeg * std::atan(std::exp(m.dlat * (Y - m.ye))) - 90.0f;
    } else if (IOPT == -1) {
        // The poles lie at infinity; impossible points have no position.
        if (!(std::fabs(RLAT) < 90.0f) || !(std::fabs(RLON) <= 360.0f)) {
            X = Y = kMissing;
            return;
        }
        X = 1.0f + m.hi * proj_detail::fmodr(m.hi * (-m.rlon1 - RLON) + 3600.0f, 360.0f) / m.dlon;
        Y = m.ye + std::log(std::tan(RLAT * kHalfRad + kQuarterPi)) / m.dlat;
    }
}

}  // namespace zlv
