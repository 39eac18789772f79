// Moisture point functions. Sources of the formulas:
//   Nordquist (1973), "Numerical approximations of selected meteorological
//     parameters related to cloud physics", ASL-TR-0010: saturation vapour
//     pressure over water and its enhancement factor; agrees with Bolton
//     to 0.2 % from -30 to 35 C.
//   Tetens (1930) with Murray (1967) constants: 6.1078 exp(17.26939 t /
//     (t + 237.3)); within 0.4 % of Bolton from -20 to 35 C, 1.7 % low at
//     -30 C.
//   Bolton (1980), Mon. Wea. Rev. 108, 1046-1053: eq. 10 vapour pressure
//     (0.1 % from -30 to 35 C), eq. 21 condensation temperature (0.1 K),
//     eq. 7 moist Poisson exponent, eq. 43 equivalent potential temperature.
//   Sonntag (1990), Z. Meteorol. 40, 340-344: vapour pressure over water
//     and ice, for -100 to 100 C and -100 to 0 C.
//   Stipanuk (1973), ECOM-5515: mixing ratio with epsilon 0.622, the
//     mixing-ratio-line temperature fit, the dew-point depression fit.
// Pressure in hPa, mixing ratio in g/kg, unless an entry says otherwise.
#include "diagnostics/thermo_moist.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>

#include "common/constants.h"
#include "common/temperature_scale.h"
#include "diagnostics/bounded_math.h"
#include "diagnostics/thermo_checks.h"
#include "diagnostics/thermo_functions.h"

namespace zlv {
namespace {

// Nordquist (1973) coefficients.
constexpr double kNqA = 23.832241, kNqB = 5.02808, kNqC = 1.3816e-7, kNqD = 11.344,
                 kNqE = 0.0303998, kNqF = 0.0081328, kNqG = 3.49149, kNqH = 1302.8844,
                 kNqI = 2949.076;
// Tetens / Murray, Bolton eq. 10.
constexpr double kTetensE0 = 6.1078, kTetensA = 17.26939, kTetensB = 237.3;
constexpr double kBoltonE0 = 6.112, kBoltonA = 17.67, kBoltonB = 243.5;
// Logarithmic fit of ln es.
constexpr double kLogA = 26.66082, kLogB = 0.009137902, kLogC = 6106.396;
// Enhancement factors.
constexpr double kEnhTetens = 5e-7;
constexpr double kEnhNqP = 4.5e-6, kEnhNqX = 0.0014, kEnhNqScale = 0.02, kEnhNqT0 = 12.5,
                 kEnhNqPP = 7500.0;
// Bolton eq. 21: TL = 1/(1/(TD - 56) + ln(T/TD)/800) + 56.
constexpr double kTconA = 800.0, kTconB = 56.0;

}  // namespace

namespace thermo {

double es_nordquist(double tk) {
    if (bad_positive(tk)) return kMissingField;
    const double e = std::pow(10.0, kNqA - kNqB * std::log10(tk) -
                                        kNqC * std::pow(10.0, kNqD - kNqE * tk) +
                                        kNqF * std::pow(10.0, kNqG - kNqH / tk) - kNqI / tk);
    return missing(e) ? kMissingField : e;
}

// The same sum with the bounded exp and log (bounded_math.h). The
// library's log10 and pow are within 2 and 1 ulp of the true values; the
// sums of the two ways differ by their roundings (terms up to 24, five
// operations each) and by B = 5.03 times the logarithms' errors: below
// 8E-14 in all over [150, 345] K, where the C term stays below 1 and the F
// term below 0.004. The exponent 10^S then differs by ln 10 times that,
// plus the exp's and pow's own errors: below 2E-13 relative, inside
// kEsBoundedError with a margin of five.
double es_nordquist_bounded(double tk) {
    if (!(tk >= kEsBoundedLow && tk <= kEsBoundedHigh)) return std::numeric_limits<double>::quiet_NaN();
    constexpr double kLn10 = std::numbers::ln10, kPerLn10 = 1 / std::numbers::ln10;
    // Every exponent lies within [-35, 36] there, far inside exp_near's range.
    const double s = kNqA - kNqB * (bounded::log(tk) * kPerLn10) -
                     kNqC * bounded::exp_near(kLn10 * (kNqD - kNqE * tk)) +
                     kNqF * bounded::exp_near(kLn10 * (kNqG - kNqH / tk)) - kNqI / tk;
    return bounded::exp_near(kLn10 * s);
}

// The cubic between nodes h apart that takes f and f' at both is off by at
// most h^4/384 max|f''''| (f = ln es): f'''' falls from 1.26E-5 at 170 K to
// 1.7E-8 at 390 K (40-digit arithmetic every 0.5 K), so by 8E-12 at most.
// The nodes hold the library's ln 10 times the sum (within 1E-13 of the
// logarithm of its es, as es_nordquist_bounded's note shows) and its
// derivative; the cubic's sums, with terms below 15, round by less than
// 2E-14 more: 8.2E-12 in all, inside kLnEsNearError.
namespace {

using thermo::Cubic;

// The cubic between two nodes H apart that takes the values F0, F1 and the
// slopes D0, D1 there, by its coefficients in S = (X - X0) / H, for
// Horner's form; their own roundings are below 1E-15 of the values' size.
Cubic hermite_cubic(double f0, double d0, double f1, double d1, double h) {
    return {f0, h * d0, 3 * (f1 - f0) - h * (2 * d0 + d1), 2 * (f0 - f1) + h * (d0 + d1)};
}

constexpr double kLnEsNearPerK = 8.0;
constexpr int kLnEsNearSpans = int((kLnEsNearHi - kLnEsNearLo) * kLnEsNearPerK) + 1;

struct LnEsNode {
    double f, slope;  // ln es and its derivative in TK, per K
};

LnEsNode ln_es_node(double tk) {
    constexpr double kLn10 = std::numbers::ln10;
    const double c = kNqC * std::pow(10.0, kNqD - kNqE * tk);
    const double g = kNqF * std::pow(10.0, kNqG - kNqH / tk);
    const double y = kNqA - kNqB * std::log10(tk) - c + g - kNqI / tk;
    const double dy = -kNqB / (kLn10 * tk) + kNqE * kLn10 * c + g * kLn10 * kNqH / (tk * tk) +
                      kNqI / (tk * tk);
    return {kLn10 * y, kLn10 * dy};
}

}  // namespace

const CubicSpans& ln_es_near_spans() {
    static const std::array<Cubic, kLnEsNearSpans> spans = [] {
        std::array<Cubic, kLnEsNearSpans> c{};
        LnEsNode a = ln_es_node(kLnEsNearLo);
        for (int i = 0; i < kLnEsNearSpans; ++i) {
            const LnEsNode b = ln_es_node(kLnEsNearLo + double(i + 1) / kLnEsNearPerK);
            c[std::size_t(i)] = hermite_cubic(a.f, a.slope, b.f, b.slope, 1.0 / kLnEsNearPerK);
            a = b;
        }
        return c;
    }();
    static const CubicSpans table{spans.data(), kLnEsNearLo, kLnEsNearHi, kLnEsNearPerK,
                                  kLnEsNearSpans};
    return table;
}

double ln_es_nordquist_near(double tk) { return ln_es_near_spans().at(tk); }

double es_tetens(double t) {
    if (missing(t) || !(t + kTetensB > 0)) return kMissingField;
    return kTetensE0 * std::exp(kTetensA * t / (t + kTetensB));
}

double es_bolton(double t) {
    if (missing(t) || !(t + kBoltonB > 0)) return kMissingField;
    return kBoltonE0 * std::exp(kBoltonA * t / (t + kBoltonB));
}

double ln_es_log(double tk) { return kLogA - kLogB * tk - kLogC / tk; }

double enhance_tetens(double p) { return 1 + kEnhTetens * p; }

double enhance_nordquist(double t, double p) {
    const double x = kEnhNqScale * (t - kEnhNqT0 + kEnhNqPP / p);
    return 1 + kEnhNqP * p + kEnhNqX * x * x;
}

double tcon_fit(double tk, double tdk) {
    const double d = tdk - kTconB;
    const double den = kTconA + d * std::log(tk / tdk);
    if (!(den > 0) || !(d > 0)) return kMissingField;
    return kTconA * d / den;
}

}  // namespace thermo

namespace {

using thermo::bad_humidity;
using thermo::bad_positive;
using thermo::missing;
using thermo::result;

constexpr double kC16 = kCelsiusToKelvinTheta;  // 273.16
constexpr double kC15 = kCelsiusToKelvin;       // 273.15
constexpr float kKelvinAbove = 120.0f;          // the 120 rule
constexpr float kDwptKelvinAbove = 200.0f;
constexpr double kTconOffset = 217.16;  // 273.16 - 56: TCON's fit back to Celsius
constexpr double kTconToKelvin = 56.0;  // the fit plus 56 is the temperature in K

// Epsilon (Mw/Md) as the different sources round it.
constexpr double kEpsG = 621.97;         // g/kg
constexpr double kEpsStipanuk = 622.0;   // g/kg
constexpr double kEpsKg = 0.62197;       // kg/kg
constexpr double kEpsSonntag = 621.9784357;  // g/kg, with es in Pa
constexpr double kVirtual = 1.6077946;   // 1/epsilon
constexpr double kDpmixrEnh0 = 1.0006223, kDpmixrEnhP = 3.777778e-6;
constexpr double kDewpntMin = 1e-5;      // kg/kg
constexpr double kPerTetensE0 = 0.16372508;  // 1/6.1078
constexpr double kHPaToPa = 100.0;
// Bolton (1980) eq. 43 and eq. 7.
constexpr double kBoltonKappa = 0.2854, kBoltonKappaW = 7.9912e-5;
constexpr double kThtaeKappa = 0.2857143, kThtaeKappaW = 8e-5;
constexpr double kEq43A = 3.376, kEq43B = 0.00254, kEq43C = 0.00081;
constexpr double kPconExp = 3.5037, kPrlclExp = 3.4999998;
constexpr double kEquivA = 2740.0;  // L/cp-like factor of ADIABATIC_TE, K
constexpr double kEpsUnit = 0.622;

// Sonntag (1990) coefficients: over water, over ice.
constexpr double kSwA = -6096.9385, kSwB = 21.2409642, kSwC = -0.02711193, kSwD = 1.673952e-5,
                 kSwE = 2.433502;
constexpr double kSiA = -6024.5283, kSiB = 29.32707, kSiC = 0.010613868, kSiD = -1.3198825e-5,
                 kSiE = -0.49382577;

// Stipanuk (1973) dew-point depression fit and mixing-ratio-line fit.
constexpr double kDpA = 14.55, kDpB = 0.114, kDpC = 2.5, kDpD = 0.007, kDpE = 15.9,
                 kDpF = 0.117;
constexpr double kTmrA = 0.049864646, kTmrB = 2.4082966, kTmrC = 280.23474, kTmrD = 38.9114,
                 kTmrE = 0.0915, kTmrF = 1.2035;

// Celsius value (offset given) at or below absolute zero, or missing.
bool bad_celsius(double t, double offset) { return missing(t) || !(t + offset > 0); }

// Mixing ratio eps e/(p - e); missing when e is missing or reaches p.
double mixing(double eps, double e, double p) {
    if (missing(e) || !(p - e > 0)) return kMissingField;
    return eps * e / (p - e);
}

// Celsius by the 120 rule.
double rule120(double t) { return t > kKelvinAbove ? t - kC16 : t; }

}  // namespace

float ESUBS(float t) {
    if (missing(t)) return kMissingField;
    const double tc = rule120(t);
    if (bad_celsius(tc, kC16)) return kMissingField;
    return result(thermo::es_tetens(tc));
}

float ESAT(float t) {
    if (bad_celsius(t, kC16)) return kMissingField;
    return result(thermo::es_nordquist(t + kC16));
}

float VAPRP(float td) {
    if (bad_celsius(td, kC15)) return kMissingField;
    return result(thermo::es_bolton(td));
}

float VP(float t, int32_t ice) {
    if (bad_positive(t)) return kMissingField;
    const double tk = t;
    const double ln_es = ice < 0 ? kSiA / tk + kSiB + kSiC * tk + kSiD * tk * tk + kSiE * std::log(tk)
                                 : kSwA / tk + kSwB + kSwC * tk + kSwD * tk * tk + kSwE * std::log(tk);
    return result(std::exp(ln_es));
}

float AMIXR(float t, float p) {
    if (missing(t) || bad_positive(p)) return kMissingField;
    const double tc = rule120(t);
    if (bad_celsius(tc, kC16)) return kMissingField;
    return result(mixing(kEpsG, thermo::es_tetens(tc) * thermo::enhance_tetens(p), p));
}

float DPMIXR(float& td, float p) {
    if (missing(td) || bad_positive(p)) return kMissingField;
    if (td > kKelvinAbove) td = static_cast<float>(td - kC16);
    if (bad_celsius(td, kC16)) return kMissingField;
    const double e = thermo::es_bolton(td) * (kDpmixrEnh0 + kDpmixrEnhP * p);
    return result(mixing(kEpsKg, e, p));
}

float W(float t, float p) {
    if (bad_celsius(t, kC16) || bad_positive(p)) return kMissingField;
    return thermo::w_of_es(thermo::es_nordquist(t + kC16), p);
}

float WMR(float p, float t) {
    if (bad_celsius(t, kC16) || bad_positive(p)) return kMissingField;
    const double fe = thermo::enhance_nordquist(t, p) * thermo::es_nordquist(t + kC16);
    return result(mixing(1000 * kEpsKg, fe, p));
}

float DMIXR(float t, float p, int32_t ice) {
    if (bad_positive(t) || bad_positive(p)) return kMissingField;
    const float es = VP(t, ice);
    return result(mixing(kEpsSonntag, es, kHPaToPa * p));
}

float DEWPNT(float w, float p) {
    if (missing(w) || bad_positive(p)) return kMissingField;
    const double wk = std::max(double(w), kDewpntMin);
    const double e = 1000 * wk * p / (1000 * wk + kEpsG);
    const double x = std::log(kPerTetensE0 * e);
    if (!(kTetensA - x > 0)) return kMissingField;
    return result(kTetensB * x / (kTetensA - x));
}

float DWPTD(float t, float rh) {
    if (bad_celsius(t, kC16) || bad_humidity(rh)) return kMissingField;
    const double x = 1 - 0.01 * rh;
    const double c = (kDpC + kDpD * t) * x;
    return result((kDpA + kDpB * t) * x + c * c * c + (kDpE + kDpF * t) * std::pow(x, 14));
}

float DWPT(float& t, float rh) {
    if (missing(t)) return kMissingField;
    if (t > kDwptKelvinAbove) t = static_cast<float>(t - kC16);
    const float d = DWPTD(t, rh);
    if (d == kMissingField) return kMissingField;
    return result(t - double(d) + kC16);
}

// HUM's ratio e/es from the table logarithms of both vapour pressures
// (each within kLnEsNearError of the logarithm of the library's value):
// within twice that of the library's ratio, relative, beyond the bounded
// exp's error and the few roundings of either way (together below 1E-14),
// so where the widened value rounds to one float that float is HUM's;
// else the library's vapour pressures.
constexpr double kHumNearRel = 2 * thermo::kLnEsNearError + 1e-14;

float HUM(float t, float td) {
    if (bad_celsius(t, kC16) || bad_celsius(td, kC16) || td > t) return kMissingField;
    const double ln_es = thermo::ln_es_nordquist_near(t + kC16);
    const double ln_e = thermo::ln_es_nordquist_near(td + kC16);
    if (std::fabs(ln_e - ln_es) < 700) {  // both in the table (NaN fails), inside the bounded exp's range
        const double v = 100 * bounded::exp_near(ln_e - ln_es);
        const double err = v * kHumNearRel * (1 + 1e-6);
        const auto lo = static_cast<float>(v - err), hi = static_cast<float>(v + err);
        if (lo == hi) return lo;  // TD <= T: 100 at most (and its error), never missing
    }
    const double es = thermo::es_nordquist(t + kC16);
    const double e = thermo::es_nordquist(td + kC16);
    if (missing(es) || missing(e)) return kMissingField;
    return result(100 * e / es);
}

double thermo::tmr_fit(double x, double* slope) {
    const double e = std::pow(10.0, kTmrE * x);
    const double c = e - kTmrF;
    const double a = std::pow(10.0, kTmrA * x + kTmrB);
    if (slope != nullptr) *slope = std::numbers::ln10 * (kTmrA * a + 2 * kTmrD * kTmrE * c * e);
    return a - kTmrC + kTmrD * c * c;
}

// tmr_fit with the bounded exp: the exponents differ from the library's
// by 0.0915 and 0.0499 times X's difference (at most 1E-14) plus their
// roundings, so 10^(0.0915 X) differs by at most 6E-15 relative and the
// first term (at most 331) by 2.1E-12; c^2 times 38.9 by 6.6E-13 and the
// sums' roundings by 3.4E-13: 3.1E-12 K in all, inside
// kTmrBoundedError with a margin of six, for X in [-8, 2.5].
//
// For X in [-4, 2.5] (vapour pressures of 1E-4 to 316 hPa) from a table
// instead: the fit and its slope, from the library, at nodes 1/256 apart,
// between two nodes the cubic that takes both at both ends. That cubic is
// off by at most h^4/384 max|f''''|, the fourth derivative rising with X to
// 3.27 at 2.5 (40-digit arithmetic every 0.1): 2.0E-12 K. The nodes are the
// library's own values and the cubic's sums (terms below 400) round by
// less than 5E-13: 2.5E-12 K in all, inside kTmrBoundedError.
namespace {

constexpr double kTmrNearLo = -4.0, kTmrNearHi = 2.5, kTmrNearPerUnit = 256.0;
constexpr int kTmrNearSpans = int((kTmrNearHi - kTmrNearLo) * kTmrNearPerUnit) + 1;

}  // namespace

const thermo::CubicSpans& thermo::tmr_near_spans() {
    static const std::array<Cubic, kTmrNearSpans> spans = [] {
        std::array<Cubic, kTmrNearSpans> c{};
        double d0 = 0, d1 = 0;
        double f0 = tmr_fit(kTmrNearLo, &d0);
        for (int i = 0; i < kTmrNearSpans; ++i) {
            const double f1 = tmr_fit(kTmrNearLo + double(i + 1) / kTmrNearPerUnit, &d1);
            c[std::size_t(i)] = hermite_cubic(f0, d0, f1, d1, 1.0 / kTmrNearPerUnit);
            f0 = f1, d0 = d1;
        }
        return c;
    }();
    static const CubicSpans table{spans.data(), kTmrNearLo, kTmrNearHi, kTmrNearPerUnit,
                                  kTmrNearSpans};
    return table;
}

double thermo::tmr_fit_bounded(double x) {
    if (!(x >= -8.0 && x <= 2.5)) return std::numeric_limits<double>::quiet_NaN();
    if (x >= kTmrNearLo) return tmr_near_spans().at(x);
    constexpr double kLn10 = std::numbers::ln10;
    const double e = bounded::exp_near(kLn10 * (kTmrE * x));  // exponents within [-2, 6]
    const double c = e - kTmrF;
    const double a = bounded::exp_near(kLn10 * (kTmrA * x + kTmrB));
    return a - kTmrC + kTmrD * c * c;
}

float TMR(float w, float p) {
    if (bad_positive(w) || bad_positive(p)) return kMissingField;
    return result(thermo::tmr_fit(std::log10(double(w) * p / (kEpsStipanuk + w))));
}

// The tabled logarithm is within kLnEsNearError (2E-11) of ln es, so its
// exp lies within about that, relative, of es: well inside kEsNearRel.
double thermo::es_nordquist_near(double tk) { return std::exp(ln_es_nordquist_near(tk)); }

using thermo::kEsNearRel, thermo::kEsNearLo, thermo::kEsNearHi;

namespace {

// TV_of_es's arithmetic after its checks, before the rounding to float:
// the double value, or kMissingField where the mixing ratio has none.
double tv_of_es_unrounded(float t, float td, float p, double es) {
    const double fe = thermo::enhance_nordquist(td, p) * es;
    const double r = mixing(kEpsKg, fe, p);
    if (missing(r)) return kMissingField;
    return (t + kC16) * (1 + kVirtual * r) / (1 + r) - kC16;
}

// Far above the rounding of tv_of_es_unrounded's few steps (K).
constexpr double kTvRoundingMargin = 1e-12;

}  // namespace

// TV rises with the vapour pressure: with the mixing ratio r, TV + 273.16 is
// (T + 273.16)(1 + r/eps)/(1 + r), which changes with r by at most
// (T + 273.16)(1/eps - 1), and r = eps fe/(P - fe) changes by r (1 + r/eps)
// times the relative change of fe. So TV of es_nordquist lies within that
// span of TV of the near value: where the whole span rounds to one float,
// that is TV's, and es_nordquist itself is worked out only where not.
float TV(float t, float td, float p) {
    if (bad_celsius(t, kC16) || bad_celsius(td, kC16) || bad_positive(p) || td > t)
        return kMissingField;
    const double tk = td + kC16;
    if (tk >= kEsNearLo && tk <= kEsNearHi) {
        // tv_of_es_unrounded's steps. With r below 1, fe 2 kEsNearRel higher
        // gives an r less than 1E-9 of itself higher.
        const double fe = thermo::enhance_nordquist(td, p) * thermo::es_nordquist_near(tk);
        const double r = mixing(kEpsKg, fe, p);
        if (!missing(r) && r < 1) {
            const double tv = (t + kC16) * (1 + kVirtual * r) / (1 + r) - kC16;
            const double r_top = r * (1 + 1e-9);
            const double span = (t + kC16) * (kVirtual - 1) * r_top * (1 + kVirtual * r_top) *
                                    (2 * kEsNearRel) + kTvRoundingMargin;
            const float a = result(tv - span), b = result(tv + span);
            if (a == b && !missing(a)) return a;
        }
    }
    return TV_of_es(t, td, p, thermo::es_nordquist(tk));
}

namespace {

// The TV of each sounding level below kKeptLevels that each thread worked
// out last, with the T, TD and P it is of. Levels 0 .. RUN - 1 are all
// kept (a whole sounding was worked out), so a search or an area that asks
// for the same sounding again compares the lists at once.
constexpr std::size_t kKeptLevels = 500;
struct KeptLevels {
    std::array<float, kKeptLevels> t{}, td{}, p{}, tv{};
    std::array<bool, kKeptLevels> filled{};
    std::size_t run = 0;
};

KeptLevels& kept_levels() {
    thread_local KeptLevels kept;
    return kept;
}

// Whether level K holds TV of T, TD and P, bit for bit.
bool holds(const KeptLevels& kept, std::size_t k, float t, float td, float p) {
    return kept.filled[k] && std::bit_cast<uint32_t>(kept.t[k]) == std::bit_cast<uint32_t>(t) &&
           std::bit_cast<uint32_t>(kept.td[k]) == std::bit_cast<uint32_t>(td) &&
           std::bit_cast<uint32_t>(kept.p[k]) == std::bit_cast<uint32_t>(p);
}

void keep(KeptLevels& kept, std::size_t k, float t, float td, float p, float tv) {
    kept.t[k] = t, kept.td[k] = td, kept.p[k] = p, kept.tv[k] = tv, kept.filled[k] = true;
}

#if defined(__AVX2__)
// TV's near way for the four points T, TD, P in the lanes, with the
// bounded exp of the table's logarithm (within 3E-15 of the library's exp
// of it, far inside the span's 2 kEsNearRel): true in DECIDED's bit q
// where the span rounds to one float, which is then TV's, in OUT[q].
int tv_near_lanes(const float* t, const float* td, const float* p, float* out) {
    using namespace bounded;
    const Lanes tf = _mm256_cvtps_pd(_mm_loadu_ps(t)), tdf = _mm256_cvtps_pd(_mm_loadu_ps(td));
    const Lanes pf = _mm256_cvtps_pd(_mm_loadu_ps(p));
    const Lanes c16 = lanes(kC16), zero = lanes(0.0), huge = lanes(double(kMissingFieldTest));
    const auto greater = [](Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); };
    const auto both = [](Lanes a, Lanes b) { return _mm256_and_pd(a, b); };
    // TV's checks: T and TD above absolute zero, P above 0, TD <= T.
    Lanes ok = both(both(less(magnitude(tf), huge), greater(add(tf, c16), zero)),
                    both(less(magnitude(tdf), huge), greater(add(tdf, c16), zero)));
    ok = both(ok, both(both(less(magnitude(pf), huge), greater(pf, zero)), at_most(tdf, tf)));
    const Lanes tk = add(tdf, c16);
    const Lanes ln_es = thermo::spans_at_lanes(thermo::ln_es_near_spans(), tk);
    ok = both(ok, _mm256_cmp_pd(ln_es, ln_es, _CMP_ORD_Q));
    const Lanes es = exp_near_lanes(lanes_where(ok, ln_es, zero));
    const Lanes ps = lanes_where(ok, pf, lanes(1000.0));
    const Lanes x = mul(lanes(kEnhNqScale), add(sub(tdf, lanes(kEnhNqT0)), _mm256_div_pd(lanes(kEnhNqPP), ps)));
    const Lanes enhance = add(add(lanes(1.0), mul(lanes(kEnhNqP), ps)), mul(mul(lanes(kEnhNqX), x), x));
    const Lanes fe = mul(enhance, es);
    const Lanes room = sub(ps, fe);
    ok = both(ok, both(less(magnitude(fe), huge), greater(room, zero)));
    const Lanes r = _mm256_div_pd(mul(lanes(kEpsKg), fe), lanes_where(ok, room, lanes(1.0)));
    ok = both(ok, less(r, lanes(1.0)));
    const Lanes tc = add(tf, c16);
    const Lanes tv = sub(_mm256_div_pd(mul(tc, add(lanes(1.0), mul(lanes(kVirtual), r))), add(lanes(1.0), r)), c16);
    const Lanes r_top = mul(r, lanes(1 + 1e-9));
    const Lanes span = add(mul(mul(mul(mul(tc, lanes(kVirtual - 1)), r_top), add(lanes(1.0), mul(lanes(kVirtual), r_top))),
                               lanes(2 * kEsNearRel)),
                           lanes(kTvRoundingMargin));
    const Lanes lo = sub(tv, span), hi = add(tv, span);
    ok = both(ok, both(less(magnitude(lo), huge), less(magnitude(hi), huge)));
    const __m128 lo_f = _mm256_cvtpd_ps(lanes_where(ok, lo, zero)), hi_f = _mm256_cvtpd_ps(lanes_where(ok, hi, zero));
    _mm_storeu_ps(out, lo_f);
    return _mm256_movemask_pd(ok) & _mm_movemask_ps(_mm_cmpeq_ps(lo_f, hi_f));
}
#endif

}  // namespace

float TV_of_level(std::size_t k, float t, float td, float p) {
    if (k >= kKeptLevels) return TV(t, td, p);
    KeptLevels& kept = kept_levels();
    if (!holds(kept, k, t, td, p)) keep(kept, k, t, td, p, TV(t, td, p));
    return kept.tv[k];
}

void TV_of_levels(std::span<const float> t, std::span<const float> td, std::span<const float> p,
                  std::span<float> tv) {
    const std::size_t n = std::min({t.size(), td.size(), p.size(), tv.size()});
    KeptLevels& kept = kept_levels();
    const std::size_t bytes = n * sizeof(float);
    if (n <= kept.run && std::memcmp(t.data(), kept.t.data(), bytes) == 0 &&
        std::memcmp(td.data(), kept.td.data(), bytes) == 0 &&
        std::memcmp(p.data(), kept.p.data(), bytes) == 0) {
        std::copy_n(kept.tv.begin(), n, tv.begin());
        return;
    }
    // Another sounding: every level worked out, four at a time in the
    // lanes (TV's own way where the near vapour pressure does not decide),
    // then kept. A level kept with the same values would give the same TV.
    std::size_t k = 0;
#if defined(__AVX2__)
    for (; k + 4 <= n; k += 4) {
        const int decided = tv_near_lanes(&t[k], &td[k], &p[k], &tv[k]);
        for (std::size_t q = 0; q < 4; ++q)
            if (!((decided >> q) & 1)) tv[k + q] = TV(t[k + q], td[k + q], p[k + q]);
    }
#endif
    for (; k < n; ++k) tv[k] = TV(t[k], td[k], p[k]);
    const std::size_t m = std::min(n, kKeptLevels);
    std::copy_n(t.begin(), m, kept.t.begin());
    std::copy_n(td.begin(), m, kept.td.begin());
    std::copy_n(p.begin(), m, kept.p.begin());
    std::copy_n(tv.begin(), m, kept.tv.begin());
    std::fill_n(kept.filled.begin(), m, true);
    kept.run = std::max(kept.run, m);
}

float TV_of_es(float t, float td, float p, double es) {
    if (bad_celsius(t, kC16) || bad_celsius(td, kC16) || bad_positive(p) || td > t)
        return kMissingField;
    return result(tv_of_es_unrounded(t, td, p, es));
}

void TV_of_es(std::span<const float> t, std::span<const float> td, std::span<const float> p,
              std::span<const double> es, std::span<float> tv) {
    const std::size_t n = std::min({t.size(), td.size(), p.size(), es.size(), tv.size()});
    std::size_t k = 0;
#if defined(__AVX2__)
    // Each lane takes TV_of_es's checks and tv_of_es_unrounded's operations
    // in their order; the lanes that fail a check work on harmless values.
    using namespace bounded;
    const Lanes c16 = lanes(kC16), zero = lanes(0.0), one = lanes(1.0);
    const Lanes huge = lanes(double(kMissingFieldTest)), none = lanes(double(kMissingField));
    const auto greater = [](Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); };
    const auto both = [](Lanes a, Lanes b) { return _mm256_and_pd(a, b); };
    for (; k + 4 <= n; k += 4) {
        const Lanes tf = _mm256_cvtps_pd(_mm_loadu_ps(&t[k])),
                    tdf = _mm256_cvtps_pd(_mm_loadu_ps(&td[k]));
        const Lanes pf = _mm256_cvtps_pd(_mm_loadu_ps(&p[k]));
        Lanes ok = both(both(less(magnitude(tf), huge), greater(add(tf, c16), zero)),
                        both(less(magnitude(tdf), huge), greater(add(tdf, c16), zero)));
        ok = both(ok, both(both(less(magnitude(pf), huge), greater(pf, zero)), at_most(tdf, tf)));
        const Lanes ps = lanes_where(ok, pf, lanes(1000.0));
        const Lanes x = mul(lanes(kEnhNqScale),
                            add(sub(tdf, lanes(kEnhNqT0)), _mm256_div_pd(lanes(kEnhNqPP), ps)));
        const Lanes enhance =
            add(add(one, mul(lanes(kEnhNqP), ps)), mul(mul(lanes(kEnhNqX), x), x));
        const Lanes fe = mul(enhance, _mm256_loadu_pd(&es[k]));
        const Lanes room = sub(ps, fe);
        ok = both(ok, both(less(magnitude(fe), huge), greater(room, zero)));
        const Lanes r = _mm256_div_pd(mul(lanes(kEpsKg), fe), lanes_where(ok, room, one));
        const Lanes v = sub(
            _mm256_div_pd(mul(add(tf, c16), add(one, mul(lanes(kVirtual), r))), add(one, r)), c16);
        ok = both(ok, less(magnitude(v), huge));
        _mm_storeu_ps(&tv[k], _mm256_cvtpd_ps(lanes_where(ok, v, none)));
    }
#endif
    for (; k < n; ++k) tv[k] = TV_of_es(t[k], td[k], p[k], es[k]);
}

// TV(t, t, p) - t = (t + 273.16) r (1/eps - 1) / (1 + r), r = eps fe / (p - fe),
// fe = enhance_nordquist(t, p) es_nordquist(t + 273.16). It rises with t: so
// does every factor (es by at least 1.5 % per K below 60 C, against a change
// of the enhancement below 0.03 % per K; far below -150 C es is under
// 1E-12 hPa). It falls as p rises: fe/p does, the enhancement growing by
// less than 1/p per hPa. So its value at (T_HI, P_LO), with margins for the
// rounding of the floats, bounds it.
namespace {

// The margins of the bound for the rounding: relative, and K.
constexpr double kRelMargin = 1e-6, kAbsMargin = 1e-3;  // -, K

// The bound's arithmetic at P_LO from TK (T_HI in K, at least 1) and FE,
// the enhanced vapour pressure, its margin included.
double rise_at_most_of_fe(double tk, double p_lo, double fe) {
    if (missing(fe) || !(p_lo - fe > 0)) return std::numeric_limits<double>::infinity();
    const double r = kEpsKg * fe / (p_lo - fe);
    return tk * r * (kVirtual - 1) / (1 + r) * (1 + kRelMargin) + kAbsMargin;
}

// The bound's arithmetic from ES, es_nordquist(T_HI + 273.16) or more.
double rise_at_most_of_es(double t_hi, double p_lo, double es) {
    const double tk = std::max(t_hi + kC16, 1.0);
    return rise_at_most_of_fe(tk, p_lo, thermo::enhance_nordquist(t_hi, p_lo) * es * (1 + kRelMargin));
}

constexpr double kWarmestRise = 60.0;  // C: no bound above

bool rise_unbounded(double t_hi, double p_lo) {
    return !(t_hi <= kWarmestRise) || !(p_lo > 0) || !(p_lo < 1e30);
}

// es_nordquist at 1/16 K apart from 173 K to above 60 C. It rises with the
// temperature below 1350 K (the derivative of its exponent, -5.02808 /
// (T ln 10) + 2949.076 / T^2 plus two positive terms, is positive there),
// so its value at the next node up bounds it, and at the first node every
// colder one's. The nodes and (TK - 173) 16 are exact in double.
constexpr double kEsNodeFirst = 173.0, kEsNodesPerK = 16.0;
constexpr std::size_t kEsNodes = std::size_t((kC16 + kWarmestRise - kEsNodeFirst) * kEsNodesPerK) + 3;

double es_at_most_of_table(double tk) {
    static const std::array<double, kEsNodes> table = [] {
        std::array<double, kEsNodes> t{};
        for (std::size_t i = 0; i < kEsNodes; ++i)
            t[i] = thermo::es_nordquist(kEsNodeFirst + double(i) / kEsNodesPerK);
        return t;
    }();
    if (!(tk > kEsNodeFirst)) return table[0];
    const double above = std::floor((tk - kEsNodeFirst) * kEsNodesPerK) + 1;
    if (!(above < double(kEsNodes))) return thermo::es_nordquist(tk);
    return table[std::size_t(above)];
}

}  // namespace

double saturated_virtual_rise_at_most(double t_hi, double p_lo) {
    if (rise_unbounded(t_hi, p_lo)) return std::numeric_limits<double>::infinity();
    return rise_at_most_of_es(t_hi, p_lo, thermo::es_nordquist(std::max(t_hi + kC16, 1.0)));
}

double saturated_virtual_rise_bound(double t_hi, double p_lo) {
    if (rise_unbounded(t_hi, p_lo)) return std::numeric_limits<double>::infinity();
    return rise_at_most_of_es(t_hi, p_lo, es_at_most_of_table(std::max(t_hi + kC16, 1.0)));
}

// The enhancement 1 + a p + b x^2, x = c (t - t0 + d / p), over [P_LO, P_HI]:
// the first term is largest at P_HI and x runs between its values at the
// ends (it falls as p rises), so x^2 is largest at one of them. Each
// rounded operation keeps the order of its arguments, so the enhancement
// worked out at any P of the range is at most this one; the rest of the
// arithmetic rises with FE (to within its rounding, which the margins cover
// many times over). Its terms of the pressure alone are the layer's.
SaturatedRiseBound::SaturatedRiseBound(double p_lo, double p_hi)
    : layer_(p_lo > 0 && p_hi >= p_lo && p_hi < 1e30), p_lo_(p_lo) {
    if (!layer_) return;
    q_lo_ = kEnhNqPP / p_lo, q_hi_ = kEnhNqPP / p_hi;
    linear_ = 1 + kEnhNqP * p_hi;
}

void SaturatedRiseBound::up_to(double t_hi) {
    fe_ = std::numeric_limits<double>::quiet_NaN();
    if (!layer_ || rise_unbounded(t_hi, p_lo_)) return;
    tk_ = std::max(t_hi + kC16, 1.0);
    const double x_lo = kEnhNqScale * (t_hi - kEnhNqT0 + q_lo_),
                 x_hi = kEnhNqScale * (t_hi - kEnhNqT0 + q_hi_);
    const double enhance = linear_ + std::max(kEnhNqX * x_lo * x_lo, kEnhNqX * x_hi * x_hi);
    fe_ = enhance * es_at_most_of_table(tk_) * (1 + kRelMargin);
}

double SaturatedRiseBound::at(double p) const { return rise_at_most_of_fe(tk_, p, fe_); }

float TVRK(float t, float td, float p) {
    if (missing(td) || bad_positive(p)) return kMissingField;
    const double tdc = rule120(td);
    if (bad_celsius(t, kC15) || bad_celsius(tdc, kC16) || tdc > t) return kMissingField;
    const double w = mixing(0.001 * kEpsG, thermo::es_tetens(tdc) * thermo::enhance_tetens(p), p);
    if (missing(w)) return kMissingField;
    return result((t + kC15) * (1 + kVirtual * w) / (1 + w));
}

float TCON(float& t, float& td) {
    if (missing(t) || missing(td)) return kMissingField;
    if (is_below_kelvin_scale(t)) t = static_cast<float>(t + kC15);
    if (is_below_kelvin_scale(td)) td = static_cast<float>(td + kC15);
    if (bad_positive(t) || bad_positive(td) || td > t) return kMissingField;
    const double fit = thermo::tcon_fit(t, td);
    if (missing(fit)) return kMissingField;
    return result(fit - kTconOffset);
}

float TLCL(float t, float td) {
    if (bad_celsius(t, kC15) || bad_celsius(td, kC15) || td > t) return kMissingField;
    const double fit = thermo::tcon_fit(t + kC15, td + kC15);
    if (missing(fit)) return kMissingField;
    return result(fit - kTconOffset);
}

float PCON(float p, float t, float tc) {
    if (bad_positive(p) || bad_celsius(t, kC16) || bad_celsius(tc, kC16)) return kMissingField;
    return result(p * std::pow((tc + kC16) / (t + kC16), kPconExp));
}

float PRLCL(float t, float p, float tl) {
    if (bad_celsius(t, kC15) || bad_positive(p) || bad_positive(tl)) return kMissingField;
    return result(p * std::pow(tl / (t + kC15), kPrlclExp));
}

float POTTEMP(float t, float td, float p, int32_t ice) {
    if (bad_positive(t) || bad_positive(td) || bad_positive(p) || td > t) return kMissingField;
    const float w = DMIXR(td, p, ice);
    if (w == kMissingField) return kMissingField;
    return result(t * std::pow(1000.0 / p, kBoltonKappa - kBoltonKappaW * w));
}

float EPT(float t, float td, float p) {
    if (bad_celsius(t, kC15) || bad_celsius(td, kC15) || bad_positive(p) || td > t)
        return kMissingField;
    const double fe = thermo::enhance_nordquist(td, p) * thermo::es_nordquist(td + kC16);
    const double w = mixing(1000 * kEpsKg, fe, p);
    // The condensation temperature as TCON gives it (on copies of T and TD,
    // converted with 273.15), back to kelvin with 273.16.
    const double fit = thermo::tcon_fit(t + kC15, td + kC15);
    if (missing(w) || missing(fit)) return kMissingField;
    const double tl = fit - kTconOffset + kC16;
    const double pt = (t + kC16) * std::pow(1000.0 / p, kBoltonKappa - kBoltonKappaW * w);
    return result(pt * std::exp((kEq43A / tl - kEq43B) * w * (1 + kEq43C * w)) - kC16);
}

float THTAE(float p, float t, float td) {
    if (missing(td) || bad_positive(p)) return kMissingField;
    const double tdc = rule120(td);
    if (bad_celsius(t, kC15) || bad_celsius(tdc, kC15) || tdc > t) return kMissingField;
    const double w = mixing(kEpsG, thermo::es_tetens(tdc) * thermo::enhance_tetens(p), p);
    const double fit = thermo::tcon_fit(t + kC15, tdc + kC15);
    if (missing(w) || missing(fit)) return kMissingField;
    const double tl = fit + kTconToKelvin;  // K
    return result((t + kC15) * std::pow(1000.0 / p, kThtaeKappa - kThtaeKappaW * w) *
                      std::exp((kEq43A / tl - kEq43B) * w * (1 + kEq43C * w)) -
                  kC15);
}

float ADIABATIC_TE(float t, float p) {
    if (bad_positive(t) || bad_positive(p)) return kMissingField;
    const double es = std::exp(thermo::ln_es_log(t));
    const double ws = mixing(kEpsUnit, es, p);
    if (missing(ws)) return kMissingField;
    return result(t * std::exp(kEquivA * ws / t));
}

}  // namespace zlv
