// Potential temperature and its inverse by Poisson's equation for a dry
// adiabatic process (e.g. Wallace and Hobbs 2006, Atmospheric Science, ch. 3):
//   theta = T (p0/p)^kappa,   T = theta (p/p0)^kappa,
// with p0 = 1000 hPa and kappa = R/cp = 0.2857143 (2/7, dry air).
// Valid wherever the air is unsaturated; pressure in hPa, temperatures in K.
//
// O and TDA are the dry-adiabat pair of Stipanuk (1973), "Algorithms for
// generating a Skew-T, log p diagram and computing selected meteorological
// quantities", ECOM-5515, with kappa 0.286 and the offset 273.16. The unit
// conversions use 273.15 and the Fahrenheit scale (5/9 per degree, 32 F at
// 0 C, -459.67 F at 0 K). VV2CMS is an empirical scale for the displayed
// vertical motion: quadratic in ln p across the level list.
#include "diagnostics/thermo_functions.h"

#include <algorithm>
#include <cmath>

#include "diagnostics/bounded_math.h"
#include "diagnostics/float_memo.h"
#include "diagnostics/thermo_checks.h"
#include "support/plot_lists.h"

namespace zlv {
namespace {

// The pressure of the previous call and the power factor computed for it.
// Each starts with the factor that belongs to its starting pressure, so the
// first call at that pressure gives the same result as any other call.
struct KeptFactor {
    float p;
    float factor;
};

constexpr float kThetaKStartP = 9999999.0f;
constexpr float kTempKStartP = 0.0f;
constexpr float kPerRefPressure = 0.001f;  // 1/p0, as TEMPK multiplies by it

KeptFactor thetak_kept{kThetaKStartP, std::pow(kThetaRefPressure / kThetaKStartP, kKappa)};
KeptFactor tempk_kept{kTempKStartP, 0.0f};  // (0.001 * 0)^kappa

float to_kelvin(float t) { return t < kCelsiusBelow ? t + kCelsiusToKelvinTheta : t; }

constexpr double kTh2prsExponent = 3.5;  // 1/kappa, kappa = 2/7
constexpr double kFahrenheitPerK = 1.8;
constexpr double kKPerFahrenheit = 0.5555556;
constexpr double kFahrenheitZeroC = 17.777779;  // 32 F is 0 C: 32 * 5/9
constexpr double kFahrenheitAtZeroC = 32.0;
constexpr double kFahrenheitAtZeroK = 459.67;
constexpr float kNotNumericLevel = 1e29f;  // FLPLVL gives 9.9E31 for a word
constexpr double kVvSpan = 5200.0;           // 6100 at the last level
constexpr double kVvFirst = 900.0;           // at the first level
constexpr float kVvNotNumeric = 1000.0f;

using thermo::bad_positive;
using thermo::missing;
using thermo::result;

// Celsius (offset 273.15) below absolute zero, or missing.
bool bad_celsius(double t, double offset) { return missing(t) || !(t + offset > 0); }

}  // namespace

float THETAK(float t, float p) {
    if (p != thetak_kept.p) {
        thetak_kept.p = p;
        thetak_kept.factor = std::pow(kThetaRefPressure / p, kKappa);
    }
    return to_kelvin(t) * thetak_kept.factor;
}

float TEMPK(float theta, float p) {
    if (p != tempk_kept.p) {
        tempk_kept.p = p;
        tempk_kept.factor = std::pow(kPerRefPressure * p, kKappa);
    }
    return to_kelvin(theta) * tempk_kept.factor;
}

float TH2PRS(float theta, float t) {
    const double th = missing(theta) ? theta : to_kelvin(theta);
    const double tk = missing(t) ? t : to_kelvin(t);
    if (bad_positive(th) || bad_positive(tk)) return kMissingField;
    return result(kThetaRefPressure * std::pow(tk / th, kTh2prsExponent));
}

float THTA(float t, float p) {
    if (bad_celsius(t, kCelsiusToKelvin) || bad_positive(p)) return kMissingField;
    return result((t + double(kCelsiusToKelvin)) * std::pow(kThetaRefPressure / p, double(kKappa)));
}

// The dry-adiabat factors of O and TDA are asked for at the same pressures
// again and again (sounding levels, the 1-hPa steps of the parcel
// searches), so each thread keeps those of the last pressures it met.
double o_factor(float p) {
    if (bad_positive(p)) return kMissingField;
    // O's memo holds 4096: the areas' points (the sounding's levels and the
    // levels INTPOS puts between them, which fall on the same pressures in
    // column after column) besides the searches' steps.
    thread_local FloatMemo<12> memo;
    return memo.get(p, [](float q) { return std::pow(kThetaRefPressure / q, double(kKappaStipanuk)); });
}

float O_from_factor(float t, double factor) {
    if (bad_celsius(t, kCelsiusToKelvinTheta) || missing(factor)) return kMissingField;
    const double tk = t + double(kCelsiusToKelvinTheta);
    return result(tk * factor - kCelsiusToKelvinTheta);
}

void O_from_factor(std::span<const float> t, std::span<const double> factor, std::span<float> o) {
    const std::size_t n = std::min({t.size(), factor.size(), o.size()});
    std::size_t k = 0;
#if defined(__AVX2__)
    // The lanes take the one-point code's operations: its checks, then
    // (T + 273.16) FACTOR - 273.16 rounded to float where not missing.
    using namespace bounded;
    const Lanes c = lanes(double(kCelsiusToKelvinTheta)), huge = lanes(double(kMissingFieldTest));
    const Lanes zero = lanes(0.0), none = lanes(double(kMissingField));
    for (; k + 4 <= n; k += 4) {
        const Lanes tk = _mm256_cvtps_pd(_mm_loadu_ps(&t[k]));
        const Lanes f = _mm256_loadu_pd(&factor[k]);
        Lanes ok =
            _mm256_and_pd(less(magnitude(tk), huge), _mm256_cmp_pd(add(tk, c), zero, _CMP_GT_OQ));
        ok = _mm256_and_pd(ok, less(magnitude(f), huge));
        const Lanes v = sub(mul(add(tk, c), f), c);
        ok = _mm256_and_pd(ok, less(magnitude(v), huge));
        _mm_storeu_ps(&o[k], _mm256_cvtpd_ps(lanes_where(ok, v, none)));
    }
#endif
    for (; k < n; ++k) o[k] = O_from_factor(t[k], factor[k]);
}

float O(float t, float p) { return O_from_factor(t, o_factor(p)); }

float TDA(float o, float p) {
    if (bad_celsius(o, kCelsiusToKelvinTheta) || bad_positive(p)) return kMissingField;
    const double thk = o + double(kCelsiusToKelvinTheta);
    thread_local FloatMemo<10> memo;
    const double factor = memo.get(
        p, [](float q) { return std::pow(double(kPerRefPressure) * q, double(kKappaStipanuk)); });
    return result(thk * factor - kCelsiusToKelvinTheta);
}

float TMCK(float t) {
    if (bad_celsius(t, kCelsiusToKelvin)) return kMissingField;
    return t + kCelsiusToKelvin;
}

float TMKC(float t) {
    if (bad_positive(t)) return kMissingField;
    return t - kCelsiusToKelvin;
}

float TMFK(float t) {
    if (missing(t)) return kMissingField;
    const double k = kKPerFahrenheit * t - kFahrenheitZeroC + kCelsiusToKelvin;
    return k > 0 ? static_cast<float>(k) : kMissingField;
}

float TMFC(float t) {
    if (missing(t)) return kMissingField;
    const double c = kKPerFahrenheit * t - kFahrenheitZeroC;
    return bad_celsius(c, kCelsiusToKelvin) ? kMissingField : static_cast<float>(c);
}

float TMCF(float t) {
    if (bad_celsius(t, kCelsiusToKelvin)) return kMissingField;
    return static_cast<float>(kFahrenheitPerK * t + kFahrenheitAtZeroC);
}

float TMKF(float t) {
    if (bad_positive(t)) return kMissingField;
    return static_cast<float>(kFahrenheitPerK * t - kFahrenheitAtZeroK);
}

float POW(float a, float b) {
    if (missing(a) || missing(b)) return kMissingField;
    return result(std::pow(double(a), double(b)));
}

float VV2CMS(int32_t k, std::span<const Word> plvl, int32_t nplvl) {
    if (k < 1 || k > nplvl || nplvl > int32_t(plvl.size())) return kVvNotNumeric;
    float a = 0, b = 0, c = 0;
    FLPLVL(plvl[0], a);
    FLPLVL(plvl[std::size_t(nplvl - 1)], b);
    FLPLVL(plvl[std::size_t(k - 1)], c);
    if (a > kNotNumericLevel || b > kNotNumericLevel || c > kNotNumericLevel) return kVvNotNumeric;
    // Guards: ln needs positive pressures, and a list whose first and last
    // levels are equal has no span to scale by.
    if (!(a > 0 && b > 0 && c > 0) || a == b) return kVvNotNumeric;
    const double f = std::log(double(a) / c) / std::log(double(a) / b);
    return static_cast<float>(kVvSpan * f * f + kVvFirst);
}

}  // namespace zlv
