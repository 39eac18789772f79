// Parcel and layer thermodynamics. Sources of the formulas:
//   Poisson's equation with kappa = 0.2857143 (thermo_functions.h) for the
//     grid routines and LCLTP's dry adiabat.
//   LCLTP: a first-guess fit of the condensation temperature from T and
//     the depression D, TG = TD - (0.001571 TD - 0.000436 T + 0.212) D
//     (close to Barnes 1968 / Stipanuk 1973), corrected by one secant step
//     on the dew-point depression along the dry adiabat.
//   TPZLCL: the condensation temperature as the root of
//       f(x) = 1/x - 1/TDK + 0.001266 ln(x/TDK) - 0.000514 ln(TK/TDK),
//     the pressure on the dry adiabat with the moisture-dependent exponent
//     of Bolton (1980) eq. 7, and the height from the dry-adiabatic lapse
//     rate 9.75 K/km (102.55286 m per K).
//   TEMP_MIXRATIO: the logarithmic saturation vapour pressure of
//     thermo_moist.h solved for T (a quadratic in T).
//   LCL: Bolton (1980) eq. 21 (TCON) and PCON of thermo_moist.h.
// Grids: i along x fastest, NX*NY values; every point is independent.
#include "diagnostics/thermo_parcel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/constants.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_checks.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/thermo_moist.h"
#include "diagnostics/thermo_sounding.h"
#include "support/runlog.h"

namespace zlv {
namespace {

using thermo::bad_positive;
using thermo::missing;
using thermo::result;

constexpr double kC16 = 273.16;  // the offset of LCLTP, TPZLCL
// LCLTP: a temperature above this is kelvin.
constexpr float kLcltpKelvinAbove = 100.0f;
// LCLTP: at most this depression (K) the air counts as saturated.
constexpr double kLcltpSaturated = 0.05;
// LCLTP first guess TG = TD - (A TD - B T + C) D.
constexpr double kGuessA = 0.001571, kGuessB = 0.000436, kGuessC = 0.212;
constexpr float kLcltpStartP = 9999999.0f;

// TPZLCL Newton iteration.
constexpr double kNewtonA = 0.001266, kNewtonB = 0.000514;
constexpr double kNewtonStop = 1e-8;  // K
constexpr int kNewtonPasses = 20;
// Bolton (1980) eq. 7 exponent 0.2854 (1 - 0.28E-3 w), w in g/kg.
constexpr double kBoltonKappa = 0.2854, kBoltonKappaW = 7.9912e-5;
constexpr double kMetresPerK = 102.55286;  // 1 / (9.75 K/km)
constexpr float kNoLclT = -273.16f;  // TL of "no condensation level"

// TEMP_MIXRATIO: ln es = A - B T - C/T; 4 B C and 1/(2 B).
constexpr double kEpsKg = 0.622;
constexpr double kLogA = 26.66082;
constexpr double kLog4BC = 223.1986;
constexpr double kLogHalfPerB = 54.71715;

// TMPTHE: THOTHE's theta-e, theta exp(2.5 ws/T) with the Tetens mixing
// ratio (g/kg); a theta whose theta-e misses THE by more than this (K) did
// not converge.
constexpr double kThotLcp = 2.5;
constexpr double kThotResidual = 0.5;

constexpr double kPvalueSame = 0.1;  // hPa: P0 this close to P(1) takes V(1)

// A grid routine's point count: NX*NY, limited to the span lengths.
template <typename... Spans>
size_t points(int32_t nx, int32_t ny, const Spans&... s) {
    if (nx <= 0 || ny <= 0) return 0;
    size_t n = size_t(nx) * size_t(ny);
    ((n = std::min(n, s.size())), ...);
    return n;
}

// A temperature of the 120 rule as kelvin (0 or below when it is bad).
double kelvin120(float t) { return t < kCelsiusBelow ? t + double(kCelsiusToKelvinTheta) : t; }

bool bad_pressure(float p) { return bad_positive(p); }

// Celsius (offset 273.16) at or below absolute zero, or missing.
bool bad_celsius16(double t) { return missing(t) || !(t + kC16 > 0); }

// The pressure of LCLTP's previous call and (1000/P)^kappa for it.
struct KeptFactor {
    float p;
    double factor;
};
KeptFactor lcltp_kept{kLcltpStartP, std::pow(kThetaRefPressure / double(kLcltpStartP), double(kKappa))};

double lcltp_factor(float p) {
    if (p != lcltp_kept.p) {
        lcltp_kept.p = p;
        lcltp_kept.factor = std::pow(kThetaRefPressure / double(p), double(kKappa));
    }
    return lcltp_kept.factor;
}

// The "no condensation level" result of TPZLCL.
void no_lcl(float& tl, float& pl, float& zl, float& ws, float& tdl) {
    tl = kNoLclT;
    pl = 0.0f;
    zl = ws = tdl = kMissingField;
}

// Dew point (Celsius) of air saturated with the mixing ratio WS (g/kg) at P.
float dew_of_saturation(float ws, float p) {
    if (ws == kMissingField) return kMissingField;
    return DEWPNT(0.001f * ws, p);
}

void log_value(const char* label, float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%g", label, double(v));
    runlog(buf);
}

}  // namespace

void THTMPP(std::span<const float> t, std::span<const float> p, int32_t nx, int32_t ny,
            std::span<float> theta) {
    const size_t n = points(nx, ny, t, p, theta);
    for (size_t k = 0; k < n; ++k) {
        // THETAK takes whatever it is given; screen here.
        if (missing(t[k]) || bad_pressure(p[k]) || !(kelvin120(t[k]) > 0)) {
            theta[k] = kMissingField;
            continue;
        }
        theta[k] = result(THETAK(t[k], p[k]));
    }
}

void TMPTHE(std::span<const float> the, std::span<const float> p, int32_t nx, int32_t ny,
            std::span<float> t) {
    const size_t n = points(nx, ny, the, p, t);
    for (size_t k = 0; k < n; ++k) {
        // Inputs read before the output is written: T may share memory with
        // THE or P (the interpreter's "TTHE" hands P and T as one grid).
        const float thek = the[k], pk = p[k];
        t[k] = kMissingField;
        // THE and theta are kelvin; below 120 TEMPK would read them as Celsius.
        if (missing(thek) || bad_pressure(pk) || !(thek >= kCelsiusBelow)) continue;
        const float theta = THOTHE(pk, thek, 0.0f, 0.0f);  // tolerance raised to 0.01 K
        if (missing(theta) || !(theta >= kCelsiusBelow)) continue;
        const float tk = TEMPK(theta, pk);
        // THOTHE returns its last iterate when it does not converge (a THE
        // with no pseudo-adiabat at P): check that the point lies on THE.
        const float ws = AMIXR(static_cast<float>(tk - kC16), pk);  // Celsius
        if (missing(tk) || ws == kMissingField ||
            !(std::fabs(theta * std::exp(kThotLcp * ws / tk) - thek) <= kThotResidual))
            continue;
        t[k] = result(tk);
    }
}

void TMPTHP(std::span<const float> theta, std::span<const float> p, int32_t nx, int32_t ny,
            std::span<float> t) {
    const size_t n = points(nx, ny, theta, p, t);
    for (size_t k = 0; k < n; ++k) {
        if (missing(theta[k]) || bad_pressure(p[k]) || !(kelvin120(theta[k]) > 0)) {
            t[k] = kMissingField;
            continue;
        }
        t[k] = result(TEMPK(theta[k], p[k]));
    }
}

void TPLCL(std::span<const float> t, std::span<const float> td, std::span<const float> p,
           int32_t nx, int32_t ny, std::span<float> tl, std::span<float> pl) {
    const size_t n = points(nx, ny, t, td, p, tl, pl);
    for (size_t k = 0; k < n; ++k) LCLTP(t[k], td[k], p[k], tl[k], pl[k]);
}

void LCLTP(float t, float td, float p, float& tl, float& pl) {
    tl = pl = kMissingField;
    if (missing(t) || missing(td) || bad_pressure(p)) return;
    // Working copies in Celsius.
    const double tc = t > kLcltpKelvinAbove ? t - kC16 : t;
    const double tdc = td > kLcltpKelvinAbove ? td - kC16 : td;
    if (bad_celsius16(tc) || bad_celsius16(tdc)) return;
    const float th = static_cast<float>((tc + kC16) * lcltp_factor(p));
    const double d = tc - tdc;
    double tlc;
    if (d <= kLcltpSaturated) {
        // Saturated (or supersaturated) air condenses where it is.
        tlc = tdc >= tc ? tc : 0.5 * (tc + tdc);
    } else {
        const double tg = tdc - (kGuessA * tdc - kGuessB * tc + kGuessC) * d;
        if (bad_celsius16(tg)) return;
        const float tgf = static_cast<float>(tg);
        // TH2PRS, AMIXR and DEWPNT take these Celsius values (below 120).
        const float pg = TH2PRS(th, tgf);
        if (pg == kMissingField) return;
        const float tdg = dew_of_saturation(AMIXR(tgf, pg), pg);
        if (tdg == kMissingField) return;
        // Secant step on the depression T - TD between the start (D) and
        // the guess (TG - TDG), aiming at zero depression.
        const double den = tg + tdc - tdg - tc;
        tlc = std::fabs(den) > 0 ? tc - (tc - tg) * (tdc - tc) / den : tg;
        if (bad_celsius16(tlc)) return;
    }
    const float tlf = static_cast<float>(tlc);
    const float plf = TH2PRS(th, tlf);
    if (plf == kMissingField) return;
    tl = tlf;
    pl = plf;
}

void TPZLCL(float& t, float td, float p, int32_t ice, float& tl, float& pl, float& zl,
            float& ws, float& tdl, const ParcelSettings& settings) {
    no_lcl(tl, pl, zl, ws, tdl);
    if (bad_celsius16(t) || bad_celsius16(td) || bad_pressure(p) || td > t) return;
    if (settings.lvtmp) {
        const float tv = TMKC(TVRK(t, td, p));  // TVRK: Celsius in, K out
        if (tv == kMissingField) return;
        t = tv;
    }
    lifted_lcl(t, td, p, ice, tl, pl, zl, ws, tdl);
}

void lifted_lcl(float t, float td, float p, int32_t ice, float& tl, float& pl, float& zl,
                float& ws, float& tdl) {
    no_lcl(tl, pl, zl, ws, tdl);
    if (bad_celsius16(t) || bad_celsius16(td) || bad_pressure(p) || td > t) return;
    const double tk = t + kC16, tdk = td + kC16;
    const float th = POTTEMP(static_cast<float>(tk), static_cast<float>(tdk), p, ice);
    const float w = DMIXR(static_cast<float>(tdk), p, ice);  // g/kg
    if (th == kMissingField || w == kMissingField) return;

    // Newton steps from x = TDK: ends when a step is at most 1E-8 K; after
    // 20 steps, or at a step that leaves the physical range, there is no
    // condensation level.
    const double c = -1.0 / tdk - kNewtonB * std::log(tk / tdk);
    double x = tdk;
    bool converged = false;
    for (int pass = 0; pass < kNewtonPasses; ++pass) {
        const double f = 1.0 / x + kNewtonA * std::log(x / tdk) + c;
        const double fp = kNewtonA / x - 1.0 / (x * x);
        if (!(std::fabs(fp) > 0)) break;
        const double xn = x - f / fp;
        if (!std::isfinite(xn) || !(xn > 0)) break;
        const bool done = std::fabs(xn - x) <= kNewtonStop;
        x = xn;
        if (done) {
            converged = true;
            break;
        }
    }
    if (!converged) return;

    const double k = 1.0 / (kBoltonKappa - kBoltonKappaW * w);
    const float plf = static_cast<float>(kThetaRefPressure * std::pow(x / th, k));
    if (bad_pressure(plf)) return;
    pl = plf;
    tl = static_cast<float>(x - kC16);
    zl = static_cast<float>((tk - x) * kMetresPerK);
    ws = AMIXR(tl, pl);  // TL Celsius
    tdl = dew_of_saturation(ws, pl);
}

void TEMP_MIXRATIO(float w, float p, float& t) {
    t = kMissingField;
    if (bad_positive(w) || bad_pressure(p)) return;
    const double e = double(w) * p / (double(w) + kEpsKg);
    const double a = kLogA - std::log(e);
    const double disc = a * a - kLog4BC;
    if (!(disc >= 0) || !(a > 0)) return;  // no vapour pressure of this form
    const double tk = (a - std::sqrt(disc)) * kLogHalfPerB;
    if (tk > 0) t = result(tk);
}

void PVALUE(float p0, std::span<const float> p, int32_t n, std::span<const float> v,
            float& vout) {
    vout = kMissingField;
    const int32_t m = std::min<int64_t>({int64_t(n), int64_t(p.size()), int64_t(v.size())});
    if (m < 1 || missing(p0) || !(p[0] >= p0 && p0 >= p[m - 1])) return;
    if (std::fabs(p[0] - p0) < kPvalueSame) {
        vout = result(v[0]);
        return;
    }
    if (bad_pressure(p0)) return;
    for (int32_t i = 1; i < m; ++i) {
        if (!(p[i] <= p0)) continue;
        if (bad_pressure(p[i - 1]) || bad_pressure(p[i])) return;
        vout = INTERP(v[i - 1], v[i], std::log(p[i - 1]), std::log(p0), std::log(p[i]));
        return;
    }
}

void LCL(std::span<const float> p, std::span<const float> z, int32_t n, float t, float td,
         float p0, float& tc, float& pc, float& zc, float& wc, float& tdc,
         const ParcelSettings& settings) {
    tc = pc = zc = wc = tdc = kMissingField;
    if (bad_celsius16(t) || bad_celsius16(td) || bad_pressure(p0) || td > t) return;
    float tw = t;
    if (settings.lvtmp) {
        tw = TMKC(TVRK(t, td, p0));  // TVRK: Celsius in, K out
        if (tw == kMissingField) return;
    }
    // TCON converts its arguments to kelvin in place: give it copies, so
    // PCON gets the Celsius temperature it expects.
    float tk = tw, tdk = td;
    const float tcon = TCON(tk, tdk);
    if (tcon == kMissingField) return;
    const float pcon = PCON(p0, tw, tcon);
    if (pcon == kMissingField) return;
    tc = tcon;
    pc = pcon;
    PVALUE(pc, p, n, z, zc);
    wc = AMIXR(tc, pc);
    tdc = dew_of_saturation(wc, pc);

    // The sounding level at or above the condensation level, as PVALUE
    // interpolates from it.
    const int32_t m = std::min<int64_t>({int64_t(n), int64_t(p.size()), int64_t(z.size())});
    float p_level = kMissingField, z_level = kMissingField;
    for (int32_t i = 0; i < m; ++i) {
        if (p[i] <= pc) {
            p_level = p[i];
            z_level = z[i];
            break;
        }
    }
    log_value("LCL: PL 1 = ", p0);
    log_value("LCL: TCB 2 = ", tc);
    log_value("LCL: PCB 1 = ", pc);
    log_value("LCL: P 1 = ", m > 0 ? p[0] : kMissingField);
    log_value("LCL: PLCL  = ", pc);
    log_value("LCL: PLCL1 = ", p_level);
    log_value("LCL: ZLCL  = ", zc);
    log_value("LCL: ZLCL1 = ", z_level);
}

}  // namespace zlv
