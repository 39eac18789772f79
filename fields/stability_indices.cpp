// The fixed-level stability indices and the stability-code entry GETSTAB.
//
// Sources: lifted index (Galway 1956) and Showalter index (Showalter 1953)
// as the temperature of the environment minus that of a parcel lifted
// along its saturated adiabat from the equivalent potential temperature of
// its start (Bolton 1980 eq. 43, EPT, and the saturated-adiabat search
// TSA); K index (George 1960); Total, Cross and Vertical Totals (Miller
// 1972); SWEAT (Miller 1972), speeds in knots, the shear term under the
// conditions of the point's hemisphere.
//
// Notation: plane k of GRID is GRID[(k-1)*N .. k*N-1], N = NX*NY; a read
// into plane k is handed the rest of GRID (the reader keeps its record
// buffer behind the plane).
#include "fields/stability_indices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/blocks.h"
#include "common/constants.h"
#include "common/temperature_scale.h"
#include "diagnostics/cape_cin.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/thermo_moist.h"
#include "fields/bulk_richardson.h"
#include "fields/derived_fields.h"
#include "fields/field_request.h"
#include "fields/sounding_assembly.h"
#include "gridfile/field_read.h"
#include "gridfile/map_aux_grids.h"

namespace zlv {

namespace {

constexpr float kInputMissing = 1.0e25f;   // inputs at or above this (or NaN) are missing
constexpr float kKelvinOffset = 273.16f;
constexpr float kKnotsPerMs = 1.9425f;
constexpr float kDegPerRad = 57.295776f;
constexpr float kRadPerDeg = 0.017453292f;
constexpr int32_t kBadSize = 303;          // the grid cannot hold the planes used

bool missing(float v) { return !(std::fabs(v) < kInputMissing); }

struct Planes {
    std::span<float> g;
    std::size_t n;
    std::span<float> plane(int k) const { return g.subspan(std::size_t(k - 1) * n, n); }
    std::span<float> from(int k) const { return g.subspan(std::size_t(k - 1) * n); }
};

// The planes of GRID for a routine that uses PLANES of them; IRET 0, or
// kBadSize (false) when GRID cannot hold them and the reader's buffer.
bool start(std::span<float> grid, int32_t nx, int32_t ny, int planes, Planes& p, int32_t& iret) {
    iret = 0;
    if (nx > 0 && ny > 0) {
        p = {grid, std::size_t(nx) * std::size_t(ny)};
        if (grid.size() >= p.n * std::size_t(planes + 1)) return true;
    }
    iret = kBadSize;
    return false;
}

// A temperature read straight from the grid file into plane k, in Celsius.
void read_temperature(const Planes& p, int k, const char* level, int32_t hour, int32_t& iret) {
    int32_t st = 0;
    GETIT("TEMP", p.from(k), Word(level), int16_t(hour), st);
    if (st != 0) {
        iret = st;
        return;
    }
    for (float& t : p.plane(k))
        if (!missing(t)) t = TMKC(t);
}

// A field at a fixed level through the field request layer (the request's
// level is put back when the whole request returns).
void request_at(const char* code, const Planes& p, int k, const char* level, int32_t nx,
                int32_t ny, int32_t& st) {
    FLDSPEC.CLVL = Word(level);
    st = 0;
    GRDGET(Word(code), p.from(k), nx, ny, st);
}

// The dew point at a fixed level into plane k (Celsius): the stored or
// derived "DWPT", else from the mixing ratio and the pressure (plane k+1
// is scratch).
void read_dewpoint(const Planes& p, int k, const char* level, int32_t nx, int32_t ny,
                   int32_t& iret) {
    int32_t st = 0;
    request_at("DWPT", p, k, level, nx, ny, st);
    if (st == 0) return;
    request_at("MIXR", p, k, level, nx, ny, st);
    if (st == 0) request_at("PRES", p, k + 1, level, nx, ny, st);
    if (st != 0) {
        iret = st;
        return;
    }
    DPTEMP(p.plane(k), p.plane(k + 1), nx, ny, p.plane(k));
}

// T850, T500 and TD850 (Celsius) into planes 2, 3 and 4; false when a
// read failed (its status in IRET).
bool read_850_500(const Planes& p, int32_t nx, int32_t ny, int32_t hour, int32_t& iret) {
    read_temperature(p, 2, " 850", hour, iret);
    read_temperature(p, 3, " 500", hour, iret);
    read_dewpoint(p, 4, " 850", nx, ny, iret);
    return iret == 0;
}

// Grid-relative wind (u, v) as a meteorological direction: where it comes
// from, 360 for calm.
float direction(float u, float v) {
    float d = (u == 0.0f && v == 0.0f) ? 0.0f : std::atan2(-u, -v) * kDegPerRad;
    if (d <= 0.0f) d += 360.0f;
    return d;
}

// Per point: OUT = f(inputs...), missing where any input is.
template <typename F, typename... Spans>
void per_point(std::span<float> out, F f, Spans... in) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        if ((missing(in[i]) || ...)) {
            out[i] = kMissingField;
            continue;
        }
        const float v = f(in[i]...);
        out[i] = std::isfinite(v) ? v : kMissingField;
    }
}

// What the parcel codes keep between calls: the option of the last one
// (the bulk Richardson number starts from it), the sounding's level count
// and its ordered level codes.
struct ParcelState {
    int32_t iopt = 0;
    int32_t nsnd = 0;
    std::vector<Word> levels = std::vector<Word>(1000, Word::blanks());
};
ParcelState parcel_state;

// The sounding of the window, then the parcel quantity or the bulk
// Richardson number of CODE into GRID; any other code only assembles.
void parcel_code(const Word& code, std::span<float> grid, int32_t nx, int32_t ny,
                 int32_t& iret) {
    auto& ps = parcel_state;
    std::vector<float> snd, terrain;
    GETPARCEL(snd, ps.nsnd, ps.levels, terrain, nx, ny, 1, iret);
    if (iret != 0) return;  // no level list or no sounding at the hour: nothing to work on
    if (code == "BRCH") {
        CALCBRCH(grid, snd, ps.nsnd, nx, ny, ps.iopt, iret);
        return;
    }
    if (const auto q = parcel_quantity_of(code.view())) {
        ps.iopt = int32_t(*q);
        CALCCAPE(grid, snd, ps.nsnd, nx, ny, ps.iopt, parcel_settings(ps.nsnd));
    }
}

// The parcel lifted from (T, TD, P1) to P2 along its saturated adiabat,
// Celsius.
float lifted_parcel(float t, float td, float p1, float p2) { return TSA(EPT(t, td, p1), p2); }

}  // namespace

float sweat_index(float t850, float td850, float u850, float v850, float t500, float u500,
                  float v500, float lat) {
    if (is_kelvin(t850)) t850 -= kKelvinOffset;
    if (is_kelvin(td850)) td850 -= kKelvinOffset;
    if (is_kelvin(t500)) t500 -= kKelvinOffset;
    const float s850 = std::sqrt(u850 * u850 + v850 * v850) * kKnotsPerMs;
    const float s500 = std::sqrt(u500 * u500 + v500 * v500) * kKnotsPerMs;
    const float d850 = direction(u850, v850), d500 = direction(u500, v500);
    const float tt = (td850 - t500) + (t850 - t500);
    const float a = tt >= 49.0f ? 20.0f * (tt - 49.0f) : 0.0f;
    const float b = 12.0f * std::max(td850, 0.0f);
    const float c = 2.0f * s850 + s500;
    // The shear term counts for winds veering with height from the warm
    // sector only: 850 hPa from 130..250 and 500 hPa from 210..310 in the
    // northern hemisphere, 850 hPa from 310..70 and 500 hPa from 230..330
    // in the southern; both at least 15 knots.
    bool shear = s850 >= 15.0f && s500 >= 15.0f;
    if (lat >= 0.0f) {
        shear = shear && d850 >= 130.0f && d850 <= 250.0f && d500 >= 210.0f && d500 <= 310.0f &&
                d500 - d850 > 0.0f;
    } else {
        shear = shear && (d850 >= 310.0f || d850 <= 70.0f) && d500 >= 230.0f && d500 <= 330.0f &&
                d500 - d850 > 0.0f;
    }
    const float s = shear ? 125.0f * (std::sin((d500 - d850) * kRadPerDeg) + 0.2f) : 0.0f;
    return a + b + c + s;
}

void CALCLIFT(std::span<float> GRID, int32_t NX, int32_t NY, const Word&, int32_t,
              int32_t& IRET) {
    Planes p;
    if (!start(GRID, NX, NY, 6, p, IRET)) return;
    auto& fs = FLDSPEC;
    const int16_t lvlop = fs.LVLOP;
    int32_t st = 0;
    auto get = [&](const char* code, int k) {
        int32_t s = 0;
        GRDGET(Word(code), p.from(k), NX, NY, s);
        if (s != 0) st = s;
    };
    fs.LVLOP = 1;
    get("PRES", 2);
    get("TEMP", 3);
    get("DWPT", 4);
    fs.LVLOP = 2;
    get("PRES", 5);
    get("TEMP", 6);
    fs.LVLOP = lvlop;
    if (st != 0) {
        IRET = st;
        return;
    }
    const bool virt = DIAGSET.LVTMP;
    per_point(
        p.plane(1),
        [virt](float p1, float t1, float td1, float p2, float t2) {
            if (virt) {
                t1 = TMKC(TVRK(t1, t1, p1));
                t2 = TMKC(TVRK(t2, t2, p2));
            }
            return t2 - lifted_parcel(t1, td1, p1, p2);
        },
        p.plane(2), p.plane(3), p.plane(4), p.plane(5), p.plane(6));
}

void CALCSHOW(std::span<float> GRID, int32_t NX, int32_t NY, const Word&, int32_t HOUR,
              int32_t& IRET) {
    Planes p;
    if (!start(GRID, NX, NY, 5, p, IRET)) return;
    if (!read_850_500(p, NX, NY, HOUR, IRET)) return;
    // The 850 hPa parcel lifted from its dew point, not as if saturated.
    per_point(
        p.plane(1),
        [](float t850, float t500, float td850) {
            return t500 - lifted_parcel(t850, td850, 850.0f, 500.0f);
        },
        p.plane(2), p.plane(3), p.plane(4));
}

void CALCKINDX(std::span<float> GRID, int32_t NX, int32_t NY, const Word&, int32_t HOUR,
               int32_t& IRET) {
    Planes p;
    if (!start(GRID, NX, NY, 6, p, IRET)) return;
    read_temperature(p, 2, " 850", HOUR, IRET);
    read_temperature(p, 3, " 700", HOUR, IRET);
    read_temperature(p, 4, " 500", HOUR, IRET);
    read_dewpoint(p, 5, " 850", NX, NY, IRET);
    read_dewpoint(p, 6, " 700", NX, NY, IRET);
    if (IRET != 0) return;
    per_point(
        p.plane(1),
        [](float t850, float t700, float t500, float td850, float td700) {
            return (t850 - t500) + td850 - (t700 - td700);
        },
        p.plane(2), p.plane(3), p.plane(4), p.plane(5), p.plane(6));
}

void CALCTOTL(std::span<float> GRID, int32_t NX, int32_t NY, const Word&, int32_t HOUR,
              int32_t& IRET) {
    Planes p;
    if (!start(GRID, NX, NY, 5, p, IRET)) return;
    if (!read_850_500(p, NX, NY, HOUR, IRET)) return;
    per_point(
        p.plane(1),
        [](float t850, float t500, float td850) { return (td850 - t500) + (t850 - t500); },
        p.plane(2), p.plane(3), p.plane(4));
}

void CALCVTOTL(std::span<float> GRID, int32_t NX, int32_t NY, const Word&, int32_t HOUR,
               int32_t& IRET) {
    Planes p;
    if (!start(GRID, NX, NY, 3, p, IRET)) return;
    read_temperature(p, 2, " 850", HOUR, IRET);
    read_temperature(p, 3, " 500", HOUR, IRET);
    if (IRET != 0) return;
    per_point(p.plane(1), [](float t850, float t500) { return t850 - t500; }, p.plane(2),
              p.plane(3));
}

void CALCCTOTL(std::span<float> GRID, int32_t NX, int32_t NY, const Word&, int32_t HOUR,
               int32_t& IRET) {
    Planes p;
    if (!start(GRID, NX, NY, 4, p, IRET)) return;
    read_temperature(p, 2, " 500", HOUR, IRET);
    read_dewpoint(p, 3, " 850", NX, NY, IRET);
    if (IRET != 0) return;
    per_point(p.plane(1), [](float t500, float td850) { return td850 - t500; }, p.plane(2),
              p.plane(3));
}

void CALCSWET(std::span<float> GRID, int32_t NX, int32_t NY, const Word&, int32_t HOUR,
              int32_t& IRET) {
    Planes p;
    if (!start(GRID, NX, NY, 10, p, IRET)) return;
    int32_t n = NX * NY, st = 0;
    MPFLTN(p.plane(2), n, "ALAT", st);
    if (st != 0) {
        IRET = st;
        return;
    }
    auto wind = [&](const char* code, int k, const char* level) {
        int32_t s = 0;
        GETIT(Word(code), p.from(k), Word(level), int16_t(HOUR), s);
        if (s != 0) IRET = s;
    };
    GETIT("TEMP", p.from(3), Word(" 850"), int16_t(HOUR), st);
    if (st != 0) IRET = st;
    read_dewpoint(p, 4, " 850", NX, NY, IRET);
    wind("UGRD", 5, " 850");
    wind("VGRD", 6, " 850");
    GETIT("TEMP", p.from(7), Word(" 500"), int16_t(HOUR), st);
    if (st != 0) IRET = st;
    wind("UGRD", 8, " 500");
    wind("VGRD", 9, " 500");
    if (IRET != 0) return;
    const auto lat = p.plane(2), t850 = p.plane(3), td850 = p.plane(4), u850 = p.plane(5),
               v850 = p.plane(6), t500 = p.plane(7), u500 = p.plane(8), v500 = p.plane(9);
    auto out = p.plane(1);
    for (std::size_t i = 0; i < p.n; ++i) {
        const float in[] = {lat[i], t850[i], td850[i], u850[i], v850[i], t500[i], u500[i], v500[i]};
        bool bad = false;
        for (float v : in) bad = bad || missing(v);
        out[i] = bad ? kMissingField
                     : sweat_index(t850[i], td850[i], u850[i], v850[i], t500[i], u500[i],
                                   v500[i], lat[i]);
    }
}

void GETSTAB(const Word& CODE, std::span<float> GRID, int32_t NX, int32_t NY,
             const Word& LEVEL, int32_t HOUR, int32_t& IRET) {
    auto& ds = DIAGSET;
    ds.ISTBOK = 0;
    IRET = 0;
    const Word level_saved = FLDSPEC.CLVL;
    if (CODE == "LIFT" || CODE == "LNDX")
        CALCLIFT(GRID, NX, NY, LEVEL, HOUR, IRET);
    else if (CODE == "SHOW")
        CALCSHOW(GRID, NX, NY, LEVEL, HOUR, IRET);
    else if (CODE == "SWET")
        CALCSWET(GRID, NX, NY, LEVEL, HOUR, IRET);
    else if (CODE == "KINX")
        CALCKINDX(GRID, NX, NY, LEVEL, HOUR, IRET);
    else if (CODE == "TOTL")
        CALCTOTL(GRID, NX, NY, LEVEL, HOUR, IRET);
    else if (CODE == "CTOT")
        CALCCTOTL(GRID, NX, NY, LEVEL, HOUR, IRET);
    else if (CODE == "VTOT")
        CALCVTOTL(GRID, NX, NY, LEVEL, HOUR, IRET);
    else if (NX > 0 && NY > 0)
        parcel_code(CODE, GRID, NX, NY, IRET);
    FLDSPEC.CLVL = level_saved;
    ds.ISTBOK = 1;
}

}  // namespace zlv
