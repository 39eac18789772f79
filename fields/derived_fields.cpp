// The pressure of any level, the potential temperature and the moisture
// family, derived from stored fields. Poisson's equation through THETAK
// (diagnostics/thermo_functions.h); the inverse form 1000 (T / THTA)^3.5
// uses the rounded exponent 1/0.2857 of the same relation. The moisture
// routines share one saturation vapour pressure fit,
// es(x) = exp(26.66082 - 0.009137902 x - 6106.396 / x) (x in K, hPa), and
// its inverse for the dewpoint of a relative humidity.
//
// Notation: plane 1 of G is G[0 .. NX*NY-1], plane 2 the NX*NY values
// after it; a read into plane 2 is handed the rest of G, whose storage
// after the plane the reader uses as its record buffer.
#include "fields/derived_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/blocks.h"
#include "common/constants.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/thermo_moist.h"
#include "fields/display_state.h"
#include "fields/field_request.h"
#include "gridfile/field_read.h"
#include "gridfile/level_hour_lists.h"
#include "gridfile/level_order.h"
#include "platform/units.h"
#include "support/console.h"
#include "support/console_log.h"
#include "support/runlog.h"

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

// ---- moisture ---------------------------------------------------------------

namespace {

constexpr double kC0 = 273.15;         // kelvin of 0 C in the moisture formulas
constexpr double kEsA = 26.66082, kEsB = 0.009137902, kEsC = 6106.396;
constexpr double kDewDisc = 223.1986;  // 4 kEsB kEsC: the discriminant of the inverse
constexpr double kDewScale = 54.71715; // 1 / (2 kEsB)
constexpr float kDryDepression = 30.0f;  // dewpoint depression assumed without humidity

constexpr std::array<std::string_view, 11> kMoistureNames = {
    "SPFH", "LVAP", "DPDP", "WBPT", "SVPR", "MIXR", "SMIX", "SDEF", "DWPT", "RELH", "VAPR"};

// The moisture quantities, in the order of kMoistureNames.
enum class Moisture { SPFH, LVAP, DPDP, WBPT, SVPR, MIXR, SMIX, SDEF, DWPT, RELH, VAPR, None };
static_assert(std::size_t(Moisture::None) == kMoistureNames.size());

// The quantity a name asks for, worked out once for a whole plane.
Moisture moisture_kind(const Word& w) {
    for (std::size_t i = 0; i < kMoistureNames.size(); ++i)
        if (w == kMoistureNames[i]) return Moisture(i);
    return Moisture::None;
}

bool moisture_name(const Word& w) { return moisture_kind(w) != Moisture::None; }

// Saturation vapour pressure (hPa) of x (K); x must be above 0.
double es(double x) { return std::exp(kEsA - kEsB * x - kEsC / x); }

// Dewpoint (K) of temperature T (K) at relative humidity R (%), R limited
// to 1..100; missing for a missing input or T at or below 0 K.
float dewpoint_of(float t, float r) {
    if (missing(t) || missing(r) || !(t > 0.0f)) return kMissingField;
    const double rh = std::clamp(double(r), 1.0, 100.0);
    const double c = kEsB * t + kEsC / t - std::log(rh / 100.0);
    // c*c >= 223.1986 holds exactly; rounding must not make the root NaN.
    return float((c - std::sqrt(std::max(0.0, c * c - kDewDisc))) * kDewScale);
}

// Relative humidity (%) of temperature T and dewpoint TD (K), not limited.
float humidity_of(float t, float td) {
    if (missing(t) || missing(td) || !(t > 0.0f) || !(td > 0.0f)) return kMissingField;
    return float(100.0 * es(td) / es(t));
}

// A library value that may itself be missing, as a result.
float checked(double v) {
    return std::isfinite(v) && std::fabs(v) < kInputMissing ? float(v) : kMissingField;
}

// An input of a derivation: CODE at LEVEL and HOUR as a fetch of its own,
// with no level or time operator (those act once, on the derived result),
// and "TEMP" and "DWPT" in degrees Celsius as the request layer hands them
// out. PLANE starts at the input's plane; the storage after it is scratch.
void fetch_input(std::string_view code, std::span<float> g, int32_t nx, int32_t ny,
                 const Word& level, int32_t hour, int32_t& ier) {
    const Word w(code);
    ier = 0;
    if (moisture_name(w)) {
        MIXR(g, nx, ny, level, hour, w, ier);
    } else {
        GETLVL(w, g, nx, ny, level, hour, ier);
    }
    if (ier != 0 || !(w == "TEMP" || w == "DWPT")) return;
    const std::size_t n = plane(nx, ny);
    for (std::size_t k = 0; k < n; ++k)
        g[k] = missing(g[k]) ? kMissingField : g[k] - 273.16f;
}

// The debug trace lines "<name> start" and "<name> end" of one call.
class TraceCall {
public:
    explicit TraceCall(std::string_view name) : name_(name) { trace(name_, "start"); }
    ~TraceCall() { trace(name_, "end"); }
    TraceCall(const TraceCall&) = delete;
    TraceCall& operator=(const TraceCall&) = delete;

private:
    std::string_view name_;
};

// One point of the moisture family; T, P, RH, TD in K, hPa, %, K.
float moisture_value(Moisture kind, float t, float p, float rh, float td) {
    const bool bad_t = missing(t) || !(t > 0.0f);
    const bool bad_p = missing(p) || !(p > 0.0f);
    switch (kind) {
        case Moisture::RELH: return missing(rh) ? kMissingField : rh;
        case Moisture::DWPT: return missing(td) ? kMissingField : td;
        case Moisture::VAPR: return missing(td) ? kMissingField : checked(VAPRP(td - float(kC0)));
        case Moisture::LVAP: return bad_t ? kMissingField : float(2.5e6 - 2370.0 * (t - kC0));
        case Moisture::DPDP: return bad_t || missing(td) ? kMissingField : t - td;
        default: break;
    }
    if (bad_t) return kMissingField;
    if (kind == Moisture::SVPR) return float(es(t));
    if (bad_p) return kMissingField;
    switch (kind) {
        case Moisture::MIXR: {
            const float ws = AMIXR(t, p);
            if (missing(ws) || missing(rh)) return kMissingField;
            return float(double(ws) * rh * 1.0e-5);
        }
        case Moisture::SMIX: {
            const double e = es(t);
            return p > e ? float(0.622 * e / (p - e)) : kMissingField;
        }
        case Moisture::SPFH: {
            double tw = std::trunc(double(t));
            if (tw < 80.0) tw = std::trunc(tw) + kC0;  // a Celsius value
            if (!(tw > 0.0)) return kMissingField;
            const double e7 = std::exp(33.09376 - kEsB * tw - kEsC / tw);
            const double d = p - 0.000607717 * e7;
            return d > 0.0 ? float(e7 / d) : kMissingField;
        }
        case Moisture::SDEF: {
            const float tc = t - float(kC0);
            const float ow = OW(tc, tc, p), os = OS(tc, p);
            return missing(ow) || missing(os) ? kMissingField : ow - os;
        }
        case Moisture::WBPT: return missing(td) ? kMissingField : checked(THW(t, p, td));
        default: return kMissingField;
    }
}

}  // namespace

void MIXR(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
          const Word& NAME, int32_t& IER) {
    const TraceCall traced("mixr");
    IER = 0;
    const std::size_t n = plane(NX, NY);
    if (n == 0 || G.size() < 4 * n) {
        IER = kFieldAbsent;
        return;
    }
    GETLVL(NAME, G, NX, NY, LEVEL, HOUR, IER);
    if (IER == 0) return;
    const Moisture kind = moisture_kind(NAME);
    if (kind == Moisture::None) return;
    IER = 0;
    GETLVL("TEMP", G, NX, NY, LEVEL, HOUR, IER);
    if (IER != 0) return;
    std::span<float> p = G.subspan(n), rh = G.subspan(2 * n), td = G.subspan(3 * n);
    GETLVL("PRES", p, NX, NY, LEVEL, HOUR, IER);
    if (IER != 0) return;
    int32_t st_rh = 0, st_td = 0;
    GETLVL("RELH", rh, NX, NY, LEVEL, HOUR, st_rh);
    GETLVL("DWPT", td, NX, NY, LEVEL, HOUR, st_td);
    IER = 0;

    for (std::size_t k = 0; k < n; ++k) {
        const float t = G[k];
        if (st_rh == 0 && st_td != 0) {
            td[k] = dewpoint_of(t, rh[k]);
        } else if (st_rh != 0 && st_td == 0) {
            rh[k] = humidity_of(t, td[k]);
        } else if (st_rh != 0 && st_td != 0) {
            td[k] = missing(t) ? kMissingField : t - kDryDepression;
            rh[k] = humidity_of(t, td[k]);
        }
        G[k] = moisture_value(kind, t, p[k], rh[k], td[k]);
    }
}

void CALCVTEMP(std::span<float> TV, std::span<const float> T, std::span<const float> P,
               int32_t NX, int32_t NY, int32_t& IER, std::span<const float> TD) {
    const TraceCall traced("calcvtemp");
    IER = 0;
    const bool moist = !TD.empty();
    std::size_t n = std::min({plane(NX, NY), TV.size(), T.size(), P.size()});
    if (moist) n = std::min(n, TD.size());
    for (std::size_t k = 0; k < n; ++k) {
        const float t = T[k], p = P[k];
        // The vapour of the air is that of its dew point; AMIXR takes
        // either unit, as the temperature.
        const float v = moist ? TD[k] : t;
        float w = missing(t) || missing(v) || missing(p) || !(p > 0.0f) ? kMissingField
                                                                          : AMIXR(v, p);
        if (missing(w)) {
            TV[k] = kMissingField;
            continue;
        }
        const double tk = t < 120.0f ? double(t) + 273.16 : double(t);
        TV[k] = tk > 0.0 ? float(tk * (1.0 + 0.001 * w * 1.6077946) / (1.0 + 0.001 * w))
                         : kMissingField;
    }
}

namespace {

// Pressure, temperature and relative humidity of LEVEL at HOUR into planes
// 2, 3 and 4 of G (each handed the rest of G); false with IER set when G is
// too short or an input is absent.
bool fetch_p_t_rh(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
                  std::span<float>& p, std::span<float>& t, std::span<float>& rh, int32_t& IER) {
    IER = 0;
    const std::size_t n = plane(NX, NY);
    if (n == 0 || G.size() < 4 * n) {
        IER = kFieldAbsent;
        return false;
    }
    p = G.subspan(n);
    t = G.subspan(2 * n);
    rh = G.subspan(3 * n);
    for (auto [code, grid] : {std::pair{"PRES", p}, std::pair{"TEMP", t}, std::pair{"RELH", rh}}) {
        fetch_input(code, grid, NX, NY, LEVEL, HOUR, IER);
        if (IER != 0) return false;
    }
    return true;
}

}  // namespace

void CONDPR(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
            int32_t MODE, int32_t& IER) {
    const TraceCall traced("condpr");
    const std::size_t n = plane(NX, NY);
    std::span<float> p, t, rh;
    if (!fetch_p_t_rh(G, NX, NY, LEVEL, HOUR, p, t, rh, IER)) return;
    for (std::size_t k = 0; k < n; ++k) {
        if (missing(p[k]) || !(p[k] > 0.0f) || missing(t[k])) {
            G[k] = kMissingField;
            continue;
        }
        const double tk = double(t[k]) + kC0;
        const float tdf = dewpoint_of(float(tk), rh[k]);
        if (missing(tdf)) {
            G[k] = kMissingField;
            continue;
        }
        const double td = tdf;
        const double tl = td - (tk - td) * (41.178204 / tk + 0.0015945203 * td - 0.37329638);
        if (!(tl > 0.0)) {
            G[k] = kMissingField;
            continue;
        }
        const double pc = p[k] * std::pow(tl / tk, 3.4982569);
        G[k] = float(MODE == 2 ? p[k] - pc : pc);
    }
}

void CWBT(std::span<const float> P, std::span<const float> T, std::span<const float> RH,
          int32_t NX, int32_t NY, int32_t MODE, std::span<float> W) {
    const std::size_t n = std::min({plane(NX, NY), P.size(), T.size(), RH.size(), W.size()});
    for (std::size_t k = 0; k < n; ++k) {
        const float p = P[k];
        if (missing(T[k]) || missing(p) || !(p > 0.0f)) {
            W[k] = kMissingField;
            continue;
        }
        const float tk = float(double(T[k]) + kC0);
        const float td = dewpoint_of(tk, RH[k]);
        const float w = missing(td) ? kMissingField : MYTW(tk, td, p);
        if (missing(w) || !std::isfinite(w)) {
            W[k] = kMissingField;
            continue;
        }
        W[k] = MODE == 2 ? float(w - kC0) : MODE == 3 ? float(w * 1.8 - 459.67) : w;
    }
}

void CALCWBT(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
             int32_t MODE, int32_t& IER) {
    const TraceCall traced("calcwbt");
    std::span<float> p, t, rh;
    if (!fetch_p_t_rh(G, NX, NY, LEVEL, HOUR, p, t, rh, IER)) return;
    CWBT(p, t, rh, NX, NY, MODE, G);
}

void WBZERO(float ZSFC, std::span<const float> P, std::span<const float> Z,
            std::span<const float> T, std::span<const float> TD, int32_t N, float& POUT,
            float& ZOUT, float& TOUT) {
    const std::size_t nl = std::min({std::size_t(std::max(N, 0)), P.size(), Z.size(), T.size(),
                                     TD.size()});
    POUT = ZOUT = TOUT = kMissingField;
    if (nl == 0) return;
    const float freeze = float(kC0);
    const float tw = TW(T[0] - freeze, TD[0] - freeze, P[0]);
    if (missing(tw)) return;
    POUT = P[0];
    ZOUT = ZSFC;
    TOUT = T[0];
    // The wet-bulb temperature of the level below, from the bottom up.
    float e = tw + freeze;
    if (e <= freeze) return;
    for (std::size_t l = 1; l < nl; ++l) {
        const float ept = EPT(T[l] - freeze, TD[l] - freeze, P[l]);
        const float tsa = missing(ept) ? kMissingField : TSA(ept, P[l]);
        if (missing(tsa)) {
            POUT = ZOUT = TOUT = kMissingField;
            return;
        }
        const float g = tsa + freeze;
        if (g > freeze) {
            e = g;
            continue;
        }
        const float f = (freeze - e) / (g - e);
        ZOUT = Z[l - 1] + f * (Z[l] - Z[l - 1]);
        POUT = P[l - 1] + f * (P[l] - P[l - 1]);
        TOUT = T[l - 1] + f * (T[l] - T[l - 1]);
        return;
    }
}

void CALCWBZ(std::span<float> G, int32_t NX, int32_t NY, const Word&, int32_t HOUR,
             int32_t MODE, int32_t& IER) {
    static constexpr char kProgress[] = " CALCULATING WBZ PARAMETERS - PLEASE WAIT --";
    constexpr std::size_t kMaxColumnLevels = 100;
    const TraceCall traced("CALCWBZ");
    IER = 0;
    const std::size_t n = plane(NX, NY);
    if (n == 0 || G.size() < 4 * n) {
        IER = kFieldAbsent;
        return;
    }
    BLZLVLN(0);
    show_progress(0, kProgress);

    std::vector<Word> listed;
    if (read_level_list(HOUR, listed) != io::kOk) {
        runlog(" ****ERROR OPENING CURRLEV.DSP");
        BLZLVLN(0);
        WTZLVLN(0, " ****ERROR OPENING CURRLEV.DSP");
        IER = 1;
        return;
    }
    std::vector<Word> ordered(kCurrListCapacity);
    int32_t nord = 0;
    ORDERLEVELSFC(listed, int32_t(listed.size()), ordered, nord);
    for (int32_t l = 0; l < nord; ++l) runlog("CALCWBZ: LEVEL = " + ordered[std::size_t(l)].str());

    // Reads land in plane 2 (the rest of G is the reader's buffer) and are
    // kept in work storage of their own.
    std::span<float> read = G.subspan(n);
    int32_t st = 0;
    GETIT("HGHT", read, Word(" SFC"), 0, st);
    if (st != 0 && HOUR != 0) {
        // A run that stores its terrain with the forecasts only.
        st = 0;
        GETIT("HGHT", read, Word(" SFC"), int16_t(HOUR), st);
    }
    const bool terrain = st == 0;
    std::vector<float> zsfc(n, 0.0f);
    if (terrain) std::copy_n(read.begin(), n, zsfc.begin());

    constexpr std::array<std::string_view, 4> kInputs = {"PRES", "TEMP", "DWPT", "HGHT"};
    std::vector<float> store;  // level-major: 4 grids per kept level
    std::size_t kept = 0;
    for (int32_t l = 0; l < nord && kept < kMaxColumnLevels; ++l) {
        const Word level = ordered[std::size_t(l)];
        FLDSPEC.CLVL = level;
        std::vector<float> grids(4 * n);
        bool ok = true;
        for (std::size_t q = 0; q < kInputs.size() && ok; ++q) {
            fetch_input(kInputs[q], read, NX, NY, level, HOUR, st);
            ok = st == 0;
            if (ok) std::copy_n(read.begin(), n, grids.begin() + std::ptrdiff_t(q * n));
        }
        if (!ok) continue;
        store.insert(store.end(), grids.begin(), grids.end());
        ++kept;
    }

    std::vector<float> cp(kept), cz(kept), ct(kept), ctd(kept);
    int shown = -1;
    std::size_t done = 0;
    for (int32_t i = 0; i < NX; ++i) {
        for (int32_t j = 0; j < NY; ++j) {
            const std::size_t k = std::size_t(j) * std::size_t(NX) + std::size_t(i);
            const int pct = int(double(done++) * 100.0 / double(n) + 0.1);
            if (pct != shown) {
                shown = pct;
                show_progress(0, std::string(kProgress) + " " + std::to_string(pct) + "% COMPLETED");
            }
            const float ground = terrain ? zsfc[k] : 0.0f;
            if (terrain && missing(ground)) {
                G[k] = kMissingField;
                continue;
            }
            int32_t nc = 0;
            for (std::size_t l = 0; l < kept; ++l) {
                const float* g = store.data() + l * 4 * n;
                const float p = g[k], t = g[n + k], td = g[2 * n + k], z = g[3 * n + k];
                if (missing(p) || missing(t) || missing(td) || missing(z)) continue;
                if (terrain && z < ground) {
                    runlog("CALCWBZ: BELOW GROUND LEVEL ************");
                    continue;
                }
                cp[std::size_t(nc)] = p;
                cz[std::size_t(nc)] = z;
                ct[std::size_t(nc)] = float(double(t) + kC0);
                ctd[std::size_t(nc)] = float(double(td) + kC0);
                ++nc;
            }
            float pout = 0.0f, zout = 0.0f, tout = 0.0f;
            WBZERO(ground, cp, cz, ct, ctd, nc, pout, zout, tout);
            if (MODE == 1) G[k] = pout;
            else if (MODE == 2) G[k] = missing(tout) ? kMissingField : float(tout - kC0);
            else G[k] = missing(zout) ? kMissingField : zout - ground;
        }
    }
}

// ---- constant-height levels ----------------------------------------------------

namespace {

constexpr float kFeetPerMetre = 3.28f;

enum class HeightState : unsigned char { Open, BelowGround, AboveTop, Bracketed };

// "HGHT" of LEVEL at HOUR into G (the storage after the plane is the
// reader's buffer), in feet while heights are shown in feet.
void read_height(std::span<float> g, std::size_t n, const Word& level, int32_t hour,
                 int32_t& ier) {
    ier = 0;
    GETIT("HGHT", g, level, int16_t(hour), ier);
    if (ier != 0 || !RUNSET.LFEET) return;
    for (std::size_t k = 0; k < n; ++k)
        if (!missing(g[k])) g[k] *= kFeetPerMetre;
}

// NAME at the pressure level LEVEL into G (plane and scratch after it).
void level_field(const Word& name, std::span<float> g, int32_t nx, int32_t ny,
                 const Word& level, int32_t pressure, int32_t hour, int32_t& ier) {
    const std::size_t n = plane(nx, ny);
    ier = 0;
    if (name == "PRES") {
        std::fill_n(g.begin(), n, float(pressure));
    } else if (name == "THTA") {
        THETA(g, nx, ny, level, hour, ier);
    } else if (moisture_name(name)) {
        MIXR(g, nx, ny, level, hour, name, ier);
    } else if (name == "HGHT") {
        read_height(g, n, level, hour, ier);
    } else {
        GETIT(name, g, level, int16_t(hour), ier);
    }
}

}  // namespace

void GETCONSTHGHT(const Word& NAME, std::span<float> G, int32_t K, int32_t NX, int32_t NY,
                  const Word& LEVEL, int32_t HOUR, int32_t& IER) {
    const TraceCall traced("getconsthght");
    IER = 0;
    const std::size_t n = plane(NX, NY);
    if (n == 0 || K < 1 || G.size() < (std::size_t(K) + 5) * n) {
        IER = kFieldAbsent;
        return;
    }
    if (HOUR < -32768 || HOUR > 32767) {  // no such hour in a grid file
        IER = kFieldAbsent;
        return;
    }
    std::span<float> out = G.subspan(std::size_t(K - 1) * n);
    std::span<float> s2 = G.subspan(std::size_t(K + 1) * n);  // plane K+2 and on

    float hnum = 0.0f;
    if (LEVEL[0] != 'H' || !level_number(LEVEL, 1, 3, hnum) || LEVEL[1] == ' ' ||
        LEVEL[2] == ' ' || LEVEL[3] == ' ') {
        IER = kMalformedLevel;
        return;
    }
    const float h = 100.0f * hnum;

    std::vector<Word> listed;
    if (read_level_list(HOUR, listed) != io::kOk) {
        console_and_log(" ****ERROR OPENING CURRLEV.DSP");
        IER = 1;
        return;
    }
    std::vector<Word> lv(kCurrListCapacity);
    std::vector<int32_t> pr(kCurrListCapacity);
    int32_t q = 0;
    ORDERLEVELNONBL(listed, int32_t(listed.size()), lv, pr, q, SECTN.IDSPMD > 1);
    std::fill_n(out.begin(), n, kMissingField);
    // With fewer than two pressure levels nothing can be bracketed.
    if (q < 2) return;

    std::vector<HeightState> state(n, HeightState::Open);
    std::vector<int32_t> pair(n, 0);
    std::vector<float> z1(n, 0.0f), dz(n, 0.0f);

    // Surface: a point whose ground is above the height is below ground.
    read_height(s2, n, Word(" SFC"), HOUR, IER);
    if (IER != 0) read_height(s2, n, lv[1], HOUR, IER);
    if (IER != 0) return;
    for (std::size_t k = 0; k < n; ++k)
        if (missing(s2[k]) || s2[k] > h) state[k] = HeightState::BelowGround;
    // Top: a height above the highest level.
    read_height(s2, n, lv[std::size_t(q - 1)], HOUR, IER);
    if (IER != 0) return;
    for (std::size_t k = 0; k < n; ++k)
        if (state[k] == HeightState::Open && (missing(s2[k]) || h > s2[k]))
            state[k] = HeightState::AboveTop;

    std::vector<float> lower(n);
    std::vector<int32_t> used;
    std::size_t open = std::size_t(std::count(state.begin(), state.end(), HeightState::Open));
    for (int32_t l = 0; l + 1 < q && open > 0; ++l) {
        read_height(s2, n, lv[std::size_t(l)], HOUR, IER);
        if (IER != 0) return;
        std::copy_n(s2.begin(), n, lower.begin());
        read_height(s2, n, lv[std::size_t(l + 1)], HOUR, IER);
        if (IER != 0) return;
        bool any = false;
        for (std::size_t k = 0; k < n; ++k) {
            if (state[k] != HeightState::Open || missing(lower[k]) || missing(s2[k])) continue;
            if (lower[k] < h && h < s2[k]) {
                state[k] = HeightState::Bracketed;
                pair[k] = l;
                z1[k] = lower[k];
                dz[k] = s2[k] - lower[k];
                any = true;
                --open;
            }
        }
        if (any) used.push_back(l);
    }

    // The field at both levels of every used pair, interpolated in height.
    for (const int32_t l : used) {
        const std::size_t a = std::size_t(l), b = std::size_t(l + 1);
        level_field(NAME, s2, NX, NY, lv[a], pr[a], HOUR, IER);
        if (IER != 0) return;
        std::copy_n(s2.begin(), n, lower.begin());
        level_field(NAME, s2, NX, NY, lv[b], pr[b], HOUR, IER);
        if (IER != 0) return;
        for (std::size_t k = 0; k < n; ++k) {
            if (state[k] != HeightState::Bracketed || pair[k] != l) continue;
            const float fa = lower[k], fb = s2[k];
            out[k] = missing(fa) || missing(fb) ? kMissingField
                                                : fa + (fb - fa) * (h - z1[k]) / dz[k];
        }
    }
}

void DPTEMP(std::span<const float> W, std::span<const float> P, int32_t NX, int32_t NY,
            std::span<float> TD) {
    const TraceCall traced("dptemp");
    const std::size_t n = std::min({plane(NX, NY), W.size(), P.size(), TD.size()});
    for (std::size_t k = 0; k < n; ++k) {
        const float w = W[k], p = P[k];
        TD[k] = missing(w) || missing(p) || !(p > 0.0f) ? kMissingField : checked(DEWPNT(w, p));
    }
}

void THETAE(std::span<float> G, int32_t NX, int32_t NY, int32_t K, int32_t MODE, int32_t& IER) {
    const TraceCall traced("thetae");
    const std::size_t n = plane(NX, NY);
    auto at = [&](int32_t k) -> std::span<float> {
        const std::size_t off = std::size_t(k - 1) * n;
        return off + n <= G.size() ? G.subspan(off) : std::span<float>{};
    };
    if (n == 0 || K < 1 || at(K + 3).empty()) {
        IER = kFieldAbsent;
        return;
    }
    auto request = [&](const char* code, int32_t k) {
        IER = kQuietRequest;
        GRDGET(Word(code), at(k), NX, NY, IER);
        return IER == 0;
    };
    std::span<float> th = at(K), td = at(K + 1), t = at(K + 2), p = at(K + 3);
    if (request("THTE", K)) return;
    if (MODE == 2) {
        if (!request("TEMP", K + 1)) return;
    } else if (!request("DWPT", K + 1)) {
        if (!request("MIXR", K + 2) || !request("PRES", K + 3)) return;
        DPTEMP(t, p, NX, NY, td);
    }
    if (!request("TMPK", K + 2) || !request("PRES", K + 3)) return;
    IER = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double tdc = td[k], tk = t[k], pk = p[k];
        if (missing(td[k]) || missing(t[k]) || missing(p[k]) || !(pk > 0.0) || !(tk > 0.0)) {
            th[k] = kMissingField;
            td[k] = kMissingField;
            continue;
        }
        const double e =
            6.112 * std::exp(17.67 * tdc / (tdc + 243.5)) * (1.0006223 + 3.777778e-6 * pk);
        const double tdk = tdc + kC0;
        td[k] = float(tdk);
        const double inv = tdk > 56.0 ? 1.0 / (tdk - 56.0) + 0.00125 * std::log(tk / tdk) : 0.0;
        if (!(pk > e) || !(inv > 0.0)) {
            th[k] = kMissingField;  // no mixing ratio or no condensation level
            continue;
        }
        const double r = std::max(621.97 * e / (pk - e), 1.0e-5);
        const double tl = 1.0 / inv + 56.0;
        th[k] = checked(tk * std::pow(1000.0 / pk, 0.2857143 - 8.0e-5 * r) *
                        std::exp((3.376 / tl - 0.00254) * r * (1.0 + 0.00081 * r)));
    }
}

}  // namespace zlv
