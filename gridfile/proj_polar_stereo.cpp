// Polar stereographic projection on a sphere of 6371.2 km, true at the
// latitude TRULAT (60 for the GRIB grids): W3FBA4 / W3FBA5 with positions
// as offsets from the pole, and GDSWIZ05 on grid description words.
//
// Radius of a point at latitude phi from the pole (Snyder 1987, USGS PP 1395,
// eq. 21-4 with the scale set true at TRULAT):
//   r = R (1 + sin TRULAT) cos phi / (1 + sin phi).
// Northern grids: the orientation meridian ORIENT runs straight down from
// the pole (XI = 0, XJ < 0), west to the left. Southern grids (negative
// XMESH, or projection centre flag 128) are seen the same way up: ORIENT
// again runs down from the pole.
#include <algorithm>
#include <cmath>
#include <string>

#include "gridfile/proj_internal.h"
#include "gridfile/proj_polar_stereo.h"
#include "gridfile/projections.h"
#include "platform/listio.h"
#include "platform/window.h"

namespace zlv {
namespace {

constexpr float kEarthKm = 6371.2f;
constexpr float kRadA = 0.017453292f;     // degrees to radians, W3FBA4/5
constexpr float kDegA = 57.29578f;        // radians to degrees, W3FBA5
constexpr float kPiA = 3.1415927f;
constexpr float kMinDenominator = 5e-7f;  // keeps the far pole finite

constexpr float kRadZ = 0.017453294f;     // GDSWIZ05
constexpr float kDegZ = 57.295776f;
constexpr float kDE = 11888821.0f;        // 6371200 (1 + sin 60) metres
constexpr float kMissing = 9999.0f;

// Remembered by W3FBA4: the last TRULAT and XMESH and their scale.
struct PolarMemory {
    float trulat = 9876.0f;
    float xmesh = 0.0f;
    float g = 0.0f;
};
PolarMemory mem_a4;

// GDSWIZ05 setup: everything that depends on KGDS only.
struct Gds05 {
    float h = 1, dxs = 0, dys = 0, orient = 0, xp = 0, yp = 0, xmax = 0, ymax = 0;
};

Gds05 setup05(const Kgds& k) {
    Gds05 s;
    const float rlat1 = static_cast<float>(k[3]) * 0.001f;
    const float rlon1 = static_cast<float>(k[4]) * 0.001f;
    s.orient = static_cast<float>(k[6]) * 0.001f;
    const float dx = static_cast<float>(k[7]);
    const float dy = static_cast<float>(k[8]);
    s.h = ((k[9] / 128) % 2 == 1) ? -1.0f : 1.0f;
    const float hi = ((k[10] / 128) % 2 == 1) ? -1.0f : 1.0f;
    const float hj = ((k[10] / 64) % 2 == 1) ? 1.0f : -1.0f;
    s.dxs = dx * hi;
    s.dys = dy * hj;
    const float dr = kDE * std::cos(rlat1 * kRadZ) / (1.0f + s.h * std::sin(rlat1 * kRadZ));
    s.xp = 1.0f - s.h * std::sin((rlon1 - s.orient) * kRadZ) * dr / s.dxs;
    s.yp = 1.0f + std::cos((rlon1 - s.orient) * kRadZ) * dr / s.dys;
    // In single precision: a damaged word may be the largest integer.
    s.xmax = static_cast<float>(k[1]) + 1.0f;
    s.ymax = static_cast<float>(k[2]) + 1.0f;
    return s;
}

// The progress line of a long grid-to-earth conversion.
void progress_line(int32_t p) {
    io::ListLine line;
    line << p << "% COMPLETED";
    plat::text_write(line.str() + "\n");
}

}  // namespace

namespace proj_detail {
void reset_polar_memory() { mem_a4 = PolarMemory{}; }
}  // namespace proj_detail

void W3FBA4(float ALAT, float ALON, float XMESH, float ORIENT, float TRULAT, float& XI, float& XJ) {
    auto& m = mem_a4;
    if (TRULAT != m.trulat || XMESH != m.xmesh) {
        m.trulat = TRULAT;
        m.xmesh = XMESH;
        m.g = kEarthKm * (1.0f + std::sin(TRULAT * kRadA)) / XMESH;
    }
    const bool north = XMESH >= 0.0f;
    const float phi = north ? ALAT * kRadA : -ALAT * kRadA;
    const float beta = north ? (ALON - ORIENT) * kRadA + kPiA : (ALON - ORIENT) * kRadA;
    const float s = north ? m.g : -m.g;
    const float e = std::max(1.0f + std::sin(phi), kMinDenominator);
    const float r = s * std::cos(phi) / e;
    XI = r * std::sin(beta);
    XJ = r * std::cos(beta);
    if (!north) XJ = -XJ;
}

void W3FBA5(float XI, float XJ, float XMESH, float ORIENT, float TRULAT, float& ALAT, float& ALON) {
    const float gi = kEarthKm * (1.0f + std::sin(TRULAT * kRadA)) / XMESH;
    const float g2 = gi * gi;
    const float r2 = XI * XI + XJ * XJ;
    if (r2 <= 1e-20f) {
        ALAT = XMESH < 0.0f ? -90.0f : 90.0f;
        ALON = 0.0f;
        return;
    }
    ALAT = std::asin((g2 - r2) / (g2 + r2)) * kDegA;
    float c = std::atan2(XJ, XI) * kDegA;
    if (c < 0.0f) c += 360.0f;
    if (XMESH >= 0.0f) {
        ALON = ORIENT - c + 270.0f;
    } else {
        ALON = c + ORIENT - 270.0f;
        ALAT = -ALAT;
    }
    if (ALON < 0.0f) ALON += 360.0f;
    if (ALON >= 360.0f) ALON -= 360.0f;
}

void GDSWIZ05(const Kgds& KGDS, int32_t IOPT, int32_t NPTS, std::span<float> XPTS,
              std::span<float> YPTS, int32_t& NRET, std::span<float> RLAT, std::span<float> RLON) {
    // Never beyond the arrays the caller gave.
    const auto n = static_cast<std::size_t>(std::max<int32_t>(NPTS, 0));
    const std::size_t npts =
        std::min({n, XPTS.size(), YPTS.size(), RLAT.size(), RLON.size()});
    // A grid of another type, or with no grid length, converts nothing.
    if (KGDS[0] != 5 || KGDS[7] == 0 || KGDS[8] == 0) {
        for (std::size_t i = 0; i < npts; ++i) {
            if (IOPT >= 0) RLON[i] = RLAT[i] = kMissing;
            if (IOPT <= 0) XPTS[i] = YPTS[i] = kMissing;
        }
        return;
    }
    const Gds05 s = setup05(KGDS);
    const float de2 = kDE * kDE;
    NRET = 0;
    if (IOPT == 0 || IOPT == 1) {
        bool in_run = false;  // inside a run of points whose P mod 10 < 5
        for (std::size_t i = 0; i < npts; ++i) {
            const auto p = static_cast<int32_t>(static_cast<float>(i + 1) * 100.0f /
                                                    static_cast<float>(npts) + 0.1f);
            if (p % 10 < 5) {
                if (!in_run) progress_line(p);
                in_run = true;
            } else {
                in_run = false;
            }
            const float x = XPTS[i], y = YPTS[i];
            if (x >= 0.0f && x <= s.xmax && y >= 0.0f && y <= s.ymax) {
                const float di = (x - s.xp) * s.dxs;
                const float dj = (y - s.yp) * s.dys;
                const float dr2 = di * di + dj * dj;
                float lon = 0.0f, lat = 0.0f;
                if (dr2 < de2 * 1e-6f) {
                    lon = 0.0f;
                    lat = s.h * 90.0f;
                } else {
                    lon = proj_detail::fmodr(s.orient + s.h * kDegZ * std::atan2(di, -dj) + 3600.0f,
                                             360.0f);
                    lat = s.h * kDegZ * std::asin((de2 - dr2) / (de2 + dr2));
                }
                if (lon > 180.0f) lon -= 360.0f;
                RLON[i] = -lon;
                RLAT[i] = lat;
                ++NRET;
            } else {
                RLON[i] = RLAT[i] = kMissing;
            }
        }
    } else if (IOPT == -1) {
        for (std::size_t i = 0; i < npts; ++i) {
            const float lat = RLAT[i], lon = RLON[i];
            if (s.h * lat == -90.0f || !(std::fabs(lon) <= 360.0f) || !(std::fabs(lat) <= 90.0f)) {
                XPTS[i] = YPTS[i] = kMissing;
                continue;
            }
            const float dr = kDE * std::tan((45.0f - s.h * lat / 2.0f) * kRadZ);
            XPTS[i] = s.xp + s.h * std::sin((lon - s.orient) * kRadZ) * dr / s.dxs;
            YPTS[i] = s.yp - std::cos((lon - s.orient) * kRadZ) * dr / s.dys;
        }
    }
}

}  // namespace zlv
