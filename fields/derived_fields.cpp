// The pressure of any level and the potential temperature, derived from
// stored fields. Poisson's equation through THETAK (diagnostics/
// thermo_functions.h); the inverse form 1000 (T / THTA)^3.5 uses the
// rounded exponent 1/0.2857 of the same relation.
//
// Notation: plane 1 of G is G[0 .. NX*NY-1], plane 2 the NX*NY values
// after it; a read into plane 2 is handed the rest of G, whose storage
// after the plane the reader uses as its record buffer.
#include "fields/derived_fields.h"

#include <cmath>
#include <cstddef>

#include "common/blocks.h"
#include "common/constants.h"
#include "diagnostics/thermo_functions.h"
#include "fields/field_request.h"
#include "gridfile/field_read.h"

namespace zlv {

namespace {

constexpr int32_t kMalformedLevel = 99;
constexpr float kInputMissing = 1.0e25f;      // inputs at or above this (or NaN) are missing
constexpr float kMinPressure = 1.0e-15f;      // a level value below this is no pressure
constexpr float kDepthPerUnit = 0.13333334f;  // hPa per metre of height above ground (1/7.5)
constexpr float kSigmaScale = 0.001f;         // "S" levels in thousandths
constexpr float kPoissonInverse = 3.5f;       // 1/kappa, rounded

bool missing(float v) { return !(std::fabs(v) < kInputMissing); }

std::size_t plane(int32_t nx, int32_t ny) {
    return nx > 0 && ny > 0 ? std::size_t(nx) * std::size_t(ny) : 0;
}

// The number written in characters [from, from + n) of LEVEL (blanks
// ignored); false when they are not all digits or blanks, or all blank.
bool level_number(const Word& level, std::size_t from, std::size_t n, float& value) {
    float v = 0.0f;
    bool any = false;
    for (std::size_t k = from; k < from + n; ++k) {
        const char c = level[k];
        if (c == ' ') continue;
        if (c < '0' || c > '9') return false;
        v = 10.0f * v + float(c - '0');
        any = true;
    }
    value = v;
    return any;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Pressure from the stored potential temperature and temperature.
void pressure_from_theta(std::span<float> g, std::size_t n, const Word& level, int16_t hour,
                         int32_t& ier) {
    ier = 0;
    GETIT("THTA", g, level, hour, ier);
    if (ier != 0) return;
    std::span<float> t = g.subspan(n);
    GETIT("TEMP", t, level, hour, ier);
    if (ier != 0) return;
    for (std::size_t k = 0; k < n; ++k)
        g[k] = (missing(g[k]) || missing(t[k]) || g[k] <= 0.0f)
                   ? kMissingField
                   : 1000.0f * std::pow(t[k] / g[k], kPoissonInverse);
}

// Pressure at DEPTH hPa above the surface ("B") or the sigma DEPTH of it
// ("S"); false when the surface pressure is not stored.
bool pressure_from_surface(std::span<float> g, std::size_t n, char kind, float depth,
                           int16_t hour, int32_t& ier) {
    int32_t st = 0;
    GETIT("PRES", g, Word(" SFC"), hour, st);
    if (st != 0) return false;
    for (std::size_t k = 0; k < n; ++k)
        g[k] = missing(g[k]) ? kMissingField : kind == 'S' ? depth * g[k] : g[k] - depth;
    ier = 0;
    return true;
}

}  // namespace

void PRES(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
          int32_t& IER) {
    IER = kMalformedLevel;
    const std::size_t n = plane(NX, NY);
    if (n == 0 || G.size() < 2 * n) return;
    const int16_t hour = int16_t(HOUR);
    const char c1 = LEVEL[0], c4 = LEVEL[3];
    const bool first_number = c1 == ' ' || (c1 >= '0' && c1 <= '9');

    char kind = c1;
    float depth = 0.0f;
    if (first_number && is_letter(c4)) {
        if (c4 != 'M' && c4 != 'U') {
            pressure_from_theta(G, n, LEVEL, hour, IER);
            return;
        }
        // A height above ground: one hPa per 7.5 metres, rounded.
        float h = 0.0f;
        if (!level_number(LEVEL, 0, 3, h)) return;
        if (c4 == 'U') h *= 0.01f;
        depth = std::floor(h * kDepthPerUnit + 0.5f);
        kind = 'B';
    } else if (first_number) {
        if (is_letter(LEVEL[1]) || is_letter(LEVEL[2])) return;
        float v = 0.0f;
        if (!level_number(LEVEL, 0, 4, v)) return;
        // In a cross section the ends of the level list are nudged inwards.
        const auto& rs = RUNSET;
        if (SECTN.NLEV != 1 && rs.NPLVL >= 1) {
            if (LEVEL == rs.PLVL[std::size_t(rs.NPLVL - 1)]) v -= 0.01f;
            if (LEVEL == rs.PLVL[0]) v += 0.02f;
        }
        if (v >= kMinPressure) {
            for (std::size_t k = 0; k < n; ++k) G[k] = v;
            IER = 0;
            return;
        }
        pressure_from_theta(G, n, LEVEL, hour, IER);
        return;
    } else if (c1 == 'B' || c1 == 'S') {
        if (!level_number(LEVEL, 1, 3, depth) || LEVEL[1] == ' ' || LEVEL[2] == ' ' ||
            LEVEL[3] == ' ')
            return;
        if (c1 == 'S') depth *= kSigmaScale;
    } else {
        pressure_from_theta(G, n, LEVEL, hour, IER);
        return;
    }
    if (pressure_from_surface(G, n, kind, depth, hour, IER)) return;
    pressure_from_theta(G, n, LEVEL, hour, IER);
}

void THETA(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
           int32_t& IER) {
    IER = 0;
    const std::size_t n = plane(NX, NY);
    if (n == 0 || G.size() < 2 * n) {
        IER = kMalformedLevel;
        return;
    }
    if (LEVEL[0] == 'I') {
        // The isentropic surface itself.
        float th = 0.0f;
        for (std::size_t k = 1; k < 4; ++k) {
            if (LEVEL[k] < '0' || LEVEL[k] > '9') {
                IER = kMalformedLevel;
                return;
            }
            th = 10.0f * th + float(LEVEL[k] - '0');
        }
        for (std::size_t k = 0; k < n; ++k) G[k] = th;
        return;
    }
    GETLVL("THTA", G, NX, NY, LEVEL, HOUR, IER);
    if (IER == 0) return;
    IER = 0;
    GETLVL("TEMP", G, NX, NY, LEVEL, HOUR, IER);
    if (IER != 0) return;
    std::span<float> p = G.subspan(n);
    GETLVL("PRES", p, NX, NY, LEVEL, HOUR, IER);
    if (IER != 0) return;
    for (std::size_t k = 0; k < n; ++k)
        G[k] = (missing(G[k]) || missing(p[k]) || p[k] <= 0.0f) ? kMissingField
                                                                : THETAK(G[k], p[k]);
}

}  // namespace zlv
