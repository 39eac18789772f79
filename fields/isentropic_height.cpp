// Height of an isentropic surface: a column of pressure, height and
// temperature (kelvin) for every level, and the height interpolated
// linearly in theta between the two levels that enclose the target.
//
// Notation: level l (0-based, bottom first) of the column is a plane of
// NX*NY values. At a point the column is walked upward from the ground:
// a level joins it only if it is not below the one before it, so a
// pressure level below the ground of the boundary layers is passed over
// there, and a level without temperature is passed over (the surface is
// then interpolated across the gap). A level without a stored height gets
// the hypsometric height over the level below it in that walk.
//
// Blocks: FLDSPEC (IFHR read, CLVL as the reads leave it).
#include "fields/isentropic_height.h"

#include <algorithm>
#include <cmath>

#include "common/blocks.h"
#include "diagnostics/thermo_functions.h"
#include "fields/field_request.h"
#include "gridfile/field_read.h"
#include "platform/listio.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr std::size_t kColumnLevels = 100;  // levels the column holds
constexpr float kMiss = 9.9e31f;
// Half the dry-air gas constant over gravity, metres per kelvin
// (287.04 / 9.80616 / 2): the hypsometric layer thickness is
// 14.635 (Tv1 + Tv2) ln(p1/p2) with the temperatures in kelvin. The
// column holds no humidity, so Tv is taken as T (under 1 % in height).
constexpr double kHalfRdOverG = 14.635;

bool missing(float v) { return !(std::fabs(v) < 1.0e30f); }

bool read_plane(const Word& name, const Word& level, int32_t hour, bool stored,
                std::span<float> buf, std::vector<float>& dst, int32_t nx, int32_t ny) {
    int32_t ier = 0;
    if (stored) {
        if (hour < -32768 || hour > 32767) return false;
        GETIT(name, buf, level, int16_t(hour), ier);
    } else {
        GETLVL(name, buf, nx, ny, level, hour, ier);
    }
    if (ier != 0) return false;
    std::copy(buf.begin(), buf.begin() + std::ptrdiff_t(dst.size()), dst.begin());
    return true;
}

}  // namespace

bool terrain_height(std::span<float> BUF, std::size_t N, int32_t HOUR, std::vector<float>& OUT) {
    OUT.assign(N, kMiss);
    if (N == 0 || BUF.size() < N) return false;
    return read_plane(Word("HGHT"), Word(" SFC"), 0, true, BUF, OUT, 0, 0) ||
           read_plane(Word("HGHT"), Word(" SFC"), HOUR, true, BUF, OUT, 0, 0);
}

bool THTAHGHT(std::span<float> ZOUT, const std::vector<Word>& CORD, int32_t NORD, int32_t THT,
              int32_t& NXY, int32_t NX, int32_t NY, std::span<float> BUF) {
    const auto& fs = FLDSPEC;
    const std::size_t n = (NX > 0 && NY > 0) ? std::size_t(NX) * std::size_t(NY) : 0;
    NXY = int32_t(n);
    if (n == 0 || ZOUT.size() < n || BUF.size() < n) return false;
    std::fill(ZOUT.begin(), ZOUT.begin() + std::ptrdiff_t(n), kMiss);
    const std::size_t nl =
        std::min({std::size_t(std::max(NORD, 0)), CORD.size(), kColumnLevels});
    const int32_t hour = fs.IFHR;

    std::vector<float> terrain;
    const bool have_terrain = terrain_height(BUF, n, hour, terrain);

    std::vector<std::vector<float>> p(nl, std::vector<float>(n, kMiss)), z = p, t = p;
    std::vector<bool> have_z(nl, false);
    bool gaps = false;
    bool any_level = false;  // a level with both a pressure and a temperature
    for (std::size_t l = 0; l < nl; ++l) {
        const Word& c = CORD[l];
        const bool have_p = read_plane(Word("PRES"), c, hour, false, BUF, p[l], NX, NY);
        if (!have_p) std::fill(p[l].begin(), p[l].end(), kMiss);
        have_z[l] = read_plane(Word("HGHT"), c, hour, true, BUF, z[l], NX, NY);
        if (!have_z[l] && c == " SFC" && have_terrain) {
            z[l] = terrain;
            have_z[l] = true;
        }
        if (!read_plane(Word("TEMP"), c, hour, true, BUF, t[l], NX, NY)) {
            std::fill(t[l].begin(), t[l].end(), kMiss);
            gaps = true;
        } else if (have_p) {
            any_level = true;
        }
    }
    if (gaps) runlog("THTAHGHT: FILLING DATA");

    const float tht = float(THT);
    for (std::size_t k = 0; k < n; ++k) {
        // The walk: the last level kept (pressure, height, temperature, theta).
        bool started = false, have_theta = false;
        float pl = 0, zl = kMiss, tl = kMiss, thl = 0, zth = 0;
        for (std::size_t l = 0; l < nl; ++l) {
            const float pp = p[l][k], tt = t[l][k];
            float zz = z[l][k];
            if (missing(pp) || pp <= 0.0f) continue;
            if (started && pp > pl) continue;  // below the level before it
            if (missing(zz) && started && !missing(zl)) {
                // Hypsometric step over the level below, in kelvin; the
                // temperature of whichever level has one where one lacks it.
                const double ta = missing(tl) ? tt : tl, tb = missing(tt) ? tl : tt;
                if (!missing(float(ta)) && !missing(float(tb)))
                    zz = float(zl + kHalfRdOverG * (ta + tb) * std::log(double(pl) / double(pp)));
            }
            if (!started && missing(zz)) continue;  // no ground to build on
            started = true;
            pl = pp;
            zl = zz;
            tl = tt;
            if (missing(tt) || tt <= 0.0f || missing(zz)) continue;
            const float th = THETAK(tt, pp);
            if (!have_theta) {
                have_theta = true;
                if (tht < th) {
                    ZOUT[k] = zz;  // below the lowest level: the ground
                    break;
                }
            } else if (tht < th) {
                ZOUT[k] = zth + (zz - zth) * (tht - thl) / (th - thl);
                break;
            } else if (tht == th) {
                ZOUT[k] = zz;
                break;
            }
            thl = th;
            zth = zz;
        }
    }
    return any_level;
}

}  // namespace zlv
