// Lambert conformal conic projection with one tangent latitude TRULAT on a
// sphere of 6371.2 km (Snyder 1987, USGS PP 1395, eqs. 15-1 to 15-5 with
// n = sin TRULAT). Grid coordinates count from the first grid point
// (ALAT1, ALON1) at (1, 1); longitudes west positive at the interface, east
// positive (0..360) inside.
//
// Cone constants, H = +1 for a northern cone, -1 for a southern one:
//   AN = H sin TRULAT,  K = (R / XMESH) cos(TRULAT)^(1-AN) (1+AN)^AN / AN,
//   RM(phi) = K (cos phi / (1 + H sin phi))^AN   (grid lengths from the pole).
// Both directions recompute their constants only when a parameter changes.
#include <algorithm>
#include <cmath>

#include "gridfile/proj_internal.h"
#include "gridfile/proj_lambert.h"
#include "gridfile/projections.h"

namespace zlv {
namespace {

constexpr float kEarthKm = 6371.2f;
constexpr float kRad = 0.01745329f;
constexpr float kPiC5 = 3.14159f;
constexpr float kDegC5 = 57.29583f;
constexpr float kQuarterPi = 0.7853975f;
constexpr float kTwoDeg = 114.59166f;   // 2 * 180 / pi
constexpr float kMinDenominator = 5e-7f;  // keeps the far pole finite
constexpr float kOutside = 999.0f;
constexpr int32_t kStatusOutside = 11;
constexpr int32_t kStatusOutsideNew = 2;
constexpr float kUnset = 99999.0f;

struct Params {
    float trulat = kUnset, orient = kUnset, xmesh = kUnset, alat1 = kUnset, alon1 = kUnset;
    bool operator==(const Params&) const = default;
};

struct Cone {
    Params p;
    float h = 1, an = 0, k = 0, ev = 0, polei = 0, polej = 0;
    float theta = 0, t = 0;  // grid-to-earth only: sector limit, inverse factor
};
Cone mem_c4, mem_c5;

float rm(const Cone& c, float lat) {
    const float num = std::max(std::cos(lat * kRad), 0.0f);
    const float den = std::max(1.0f + c.h * std::sin(lat * kRad), kMinDenominator);
    return c.k * std::pow(num / den, c.an);
}

// Brings e within -180..180 of ev, a turn at a time (at most a few turns;
// larger values are reduced first so the loop always ends).
float near_turn(float e, float ev) {
    if (!(std::fabs(e - ev) <= 1080.0f)) e = ev + proj_detail::fmodr(e - ev, 360.0f);
    for (int pass = 0; pass < 8 && e - ev > 180.0f; ++pass) e -= 360.0f;
    for (int pass = 0; pass < 8 && e - ev < -180.0f; ++pass) e += 360.0f;
    return e;
}

// Recomputes the cone when a parameter differs; true when it did.
bool setup(Cone& c, const Params& p, bool inverse) {
    if (p == c.p) return false;
    c.p = p;
    c.h = p.trulat > 0.0f ? 1.0f : -1.0f;
    c.an = c.h * std::sin(p.trulat * kRad);
    const float ct = std::cos(p.trulat * kRad);
    c.k = (kEarthKm / p.xmesh) * std::pow(ct, 1.0f - c.an) * std::pow(1.0f + c.an, c.an) / c.an;
    c.ev = 360.0f - p.orient;
    const float e1 = near_turn(360.0f - p.alon1, c.ev);
    const float a1 = c.an * (e1 * kRad - c.ev * kRad);
    const float r1 = rm(c, p.alat1);
    c.polei = 1.0f - c.h * r1 * std::sin(a1);
    c.polej = 1.0f + r1 * std::cos(a1);
    if (inverse) {
        c.theta = kPiC5 - c.an * kPiC5;
        c.t = std::pow(c.an * p.xmesh / kEarthKm, 1.0f / c.an) /
              (std::pow(ct, (1.0f - c.an) / c.an) * (1.0f + c.an));
    }
    return true;
}

}  // namespace

namespace proj_detail {
void reset_lambert_memory() {
    mem_c4 = Cone{};
    mem_c5 = Cone{};
}
}  // namespace proj_detail

namespace {

void earth_to_grid(Cone& c, float ALAT, float ALON, float& XI, float& XJ) {
    const float lat = std::clamp(ALAT, -90.0f, 90.0f);
    const float e = near_turn(360.0f - ALON, c.ev);
    const float a = c.an * (e * kRad - c.ev * kRad);
    const float r = rm(c, lat);
    XI = c.polei + c.h * r * std::sin(a);
    XJ = c.polej - r * std::cos(a);
}

void grid_to_earth(Cone& c, bool recomputed, float XI, float XJ, float& ALAT, float& ALON,
                   int32_t& STATUS) {
    STATUS = 0;
    const float dx = XI - c.polei;
    const float dy = c.polej - XJ;
    const float r2 = dx * dx + dy * dy;
    // The sector the cone does not cover, around the upward direction.
    if (std::fabs(std::atan2(dx, -dy)) <= c.theta) {
        STATUS = kStatusOutside;
        ALAT = ALON = kOutside;
        if (!recomputed) return;
    }
    float e = 0.0f;
    if (r2 == 0.0f) {
        ALAT = c.h * 90.0f;
        e = c.ev;
    } else {
        e = proj_detail::fmodr(c.ev + std::atan2(c.h * dx, dy) * kDegC5 / c.an + 360.0f, 360.0f);
        ALAT = c.h * (kQuarterPi - std::atan(c.t * std::pow(r2, 0.5f / c.an))) * kTwoDeg;
    }
    ALON = 360.0f - e;
    if (STATUS != 0) {
        ALAT = ALON = kOutside;
        STATUS = kStatusOutsideNew;
    }
}

}  // namespace

void W3FBC4(float ALAT, float ALON, float ALAT1, float ALON1, float XMESH, float ORIENT,
            float TRULAT, float& XI, float& XJ) {
    Cone& c = mem_c4;
    setup(c, Params{TRULAT, ORIENT, XMESH, ALAT1, ALON1}, false);
    earth_to_grid(c, ALAT, ALON, XI, XJ);
}

void W3FBC5(float XI, float XJ, float ALAT1, float ALON1, float XMESH, float ORIENT,
            float TRULAT, float& ALAT, float& ALON, int32_t& STATUS) {
    Cone& c = mem_c5;
    const bool recomputed = setup(c, Params{TRULAT, ORIENT, XMESH, ALAT1, ALON1}, true);
    grid_to_earth(c, recomputed, XI, XJ, ALAT, ALON, STATUS);
}

bool lambert_cone_sound(float ALAT1, float ALON1, float XMESH, float ORIENT, float TRULAT,
                        int32_t NX, int32_t NY) {
    if (!(XMESH > 0.0f) || TRULAT == 0.0f || !std::isfinite(TRULAT)) return false;
    Cone c;
    setup(c, Params{TRULAT, ORIENT, XMESH, ALAT1, ALON1}, true);
    if (!std::isnormal(c.an) || !std::isnormal(c.k) || !std::isnormal(c.t)) return false;
    // The corners and the middle there and back: within a tenth of a grid length.
    constexpr float kRoundTrip = 0.1f;
    const float nx = float(NX), ny = float(NY);
    const float points[][2] = {{1, 1}, {nx, 1}, {1, ny}, {nx, ny}, {0.5f * (nx + 1), 0.5f * (ny + 1)}};
    for (const auto& p : points) {
        float lat = 0, lon = 0, xi = 0, xj = 0;
        int32_t st = 0;
        grid_to_earth(c, false, p[0], p[1], lat, lon, st);
        if (st != 0) continue;  // outside the cone's opening: no position, by design
        earth_to_grid(c, lat, lon, xi, xj);
        if (!(std::fabs(xi - p[0]) <= kRoundTrip && std::fabs(xj - p[1]) <= kRoundTrip)) return false;
    }
    return true;
}

}  // namespace zlv
