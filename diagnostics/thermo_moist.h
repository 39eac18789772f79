// Moisture point functions: saturation vapour pressure, mixing ratio, dew
// point, relative humidity, virtual temperature, the condensation (lifting
// condensation level) temperature and pressure, and the equivalent
// potential temperature.
//
// Units: pressure in hPa (VP returns Pa); each entry names its temperature
// unit. Some entries accept either unit and decide by the value:
//   "120 rule": above 120 the value is kelvin and 273.16 is subtracted;
//   TCON: an argument below 180 is Celsius and 273.15 is added;
//   DWPT: a temperature above 200 is kelvin and 273.16 is subtracted.
// DPMIXR, TCON and DWPT write the converted value back into the caller's
// variable. Mixing ratios are in g/kg unless an entry says kg/kg.
//
// Bad input gives kMissingField (9.9E31): a missing argument (magnitude
// above 1E30), a pressure of zero or below, a temperature at or below
// absolute zero, a relative humidity of 0 or below or above 100, a dew point
// above the temperature (where both are arguments), or a vapour pressure
// that reaches the pressure (no mixing ratio exists there).
//
// The shared formula pieces (lower case, namespace thermo) are used by the
// adiabat functions too (thermo_adiabats.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "common/constants.h"
#include "diagnostics/bounded_math.h"
#include "diagnostics/thermo_checks.h"

namespace zlv {
namespace thermo {

// Nordquist (1973) saturation vapour pressure over water, hPa, of TK (K).
double es_nordquist(double tk);
// es_nordquist(TK) worked out with the bounded exp and log
// (bounded_math.h): within kEsBoundedError of the library's value,
// relative, for TK in [kEsBoundedLow, kEsBoundedHigh]; NaN outside.
inline constexpr double kEsBoundedError = 1e-12;
inline constexpr double kEsBoundedLow = 150.0, kEsBoundedHigh = 345.0;
double es_nordquist_bounded(double tk);
// ln es_nordquist(TK) from a table of ln es and its derivative in TK, nodes
// 1/8 K apart from kLnEsNearLo, between two nodes the cubic that takes both
// at both ends (no powers or logarithms): within kLnEsNearError of the
// logarithm of the library's es_nordquist(TK), so its exp within that,
// relative, of es, for TK in [kLnEsNearLo, kLnEsNearHi]; NaN outside.
inline constexpr double kLnEsNearError = 2e-11;
inline constexpr double kLnEsNearLo = 170.0, kLnEsNearHi = 400.0;
double ln_es_nordquist_near(double tk);

// The tables behind ln_es_nordquist_near and tmr_fit_bounded above X = -4:
// cubics between nodes 1/PER apart from LO, each by its coefficients in
// the fraction S of its span (Horner's form). A caller that works out many
// points fetches a table once; AT gives the function's own value, NaN
// outside [LO, HI].
struct Cubic {
    double c0, c1, c2, c3;
    double at(double s) const { return c0 + s * (c1 + s * (c2 + s * c3)); }
};
static_assert(sizeof(Cubic) == 4 * sizeof(double), "the lanes read a span's coefficients at once");
struct CubicSpans {
    const Cubic* spans;
    double lo, hi, per;
    int count;
    double at(double x) const {
        if (!(x >= lo && x <= hi)) return std::numeric_limits<double>::quiet_NaN();
        const double v = (x - lo) * per;
        const int i = std::min(int(v), count - 1);
        return spans[std::size_t(i)].at(v - double(i));
    }
};
const CubicSpans& ln_es_near_spans();
const CubicSpans& tmr_near_spans();

#if defined(__AVX2__)
// CubicSpans::at lane by lane; NaN outside the table.
inline bounded::Lanes spans_at_lanes(const CubicSpans& c, bounded::Lanes x) {
    using namespace bounded;
    const Lanes inside = _mm256_and_pd(at_most(lanes(c.lo), x), at_most(x, lanes(c.hi)));
    const Lanes v = lanes_where(inside, mul(sub(x, lanes(c.lo)), lanes(c.per)), lanes(0.0));
    const __m128i i = _mm_min_epi32(_mm256_cvttpd_epi32(v), _mm_set1_epi32(c.count - 1));
    const Lanes s = sub(v, _mm256_cvtepi32_pd(i));
    // Each lane's four coefficients lie side by side.
    const auto k = indices(i);
    Lanes c0, c1, c2, c3;
    fields_of(&c.spans[std::size_t(k[0])].c0, &c.spans[std::size_t(k[1])].c0,
              &c.spans[std::size_t(k[2])].c0, &c.spans[std::size_t(k[3])].c0, c0, c1, c2, c3);
    const Lanes value = add(c0, mul(s, add(c1, mul(s, add(c2, mul(s, c3))))));
    return lanes_where(inside, value, lanes(std::numeric_limits<double>::quiet_NaN()));
}
#endif

// es_nordquist(TK) to within kEsNearRel of it, for TK in [kEsNearLo,
// kEsNearHi] K: the exp of ln_es_nordquist_near (no powers or logarithms
// of the formula), for a caller that needs only the float its result rounds
// to, where the margin decides it; NaN outside.
inline constexpr double kEsNearRel = 1e-10, kEsNearLo = kLnEsNearLo, kEsNearHi = kLnEsNearHi;
double es_nordquist_near(double tk);
// TMR's fit of the mixing-ratio line, Celsius, of x = log10(w p / (622 + w))
// (w g/kg, p hPa); SLOPE, when given, gets its derivative in x (K per
// decade).
double tmr_fit(double x, double* slope = nullptr);
// tmr_fit(X) from a table of cubics above X = -4, with the bounded exp
// below: within kTmrBoundedError (K) of the library's value, for X in
// [-8, 2.5] (log10 of 1E-8 to 316 hPa); NaN outside.
inline constexpr double kTmrBoundedError = 2e-11;
double tmr_fit_bounded(double x);
// W's saturation mixing ratio, g/kg, from the vapour pressure ES (hPa) at
// P (hPa): eps ES/(P - ES), missing when ES is or reaches P. A caller that
// holds es_nordquist of a temperature gets W of it.
inline constexpr double kEpsW = 622.0;  // g/kg
inline float w_of_es(double es, float p) {
    if (missing(es) || !(p - es > 0)) return kMissingField;
    return result(kEpsW * es / (p - es));
}
// Tetens (1930) form with Murray's constants, hPa, of t (Celsius):
// 6.1078 exp(17.26939 t / (t + 237.3)).
double es_tetens(double t);
// Bolton (1980) eq. 10, hPa, of t (Celsius): 6.112 exp(17.67 t/(t + 243.5)).
double es_bolton(double t);
// ln es (es in hPa) of TK (K): 26.66082 - 0.009137902 TK - 6106.396/TK.
double ln_es_log(double tk);
// Enhancement factor of the Tetens forms: 1 + 5E-7 P.
double enhance_tetens(double p);
// Enhancement factor of the Nordquist forms: 1 + 4.5E-6 P + 0.0014 X^2,
// X = 0.02 (t - 12.5 + 7500/P), t Celsius.
double enhance_nordquist(double t, double p);
// Bolton (1980) eq. 21 condensation temperature from TK and TDK (K), in K
// measured from 217.16 + 56: 800 (TDK - 56)/(800 + (TDK - 56) ln(TK/TDK)).
// Missing when the denominator is not positive.
double tcon_fit(double tk, double tdk);

}  // namespace thermo

// Saturation vapour pressure, hPa, of T (Celsius, or kelvin by the 120
// rule); Tetens form. Within 0.4 % of Bolton (1980) from -20 to 35 C;
// 1.7 % low at -30 C.
float ESUBS(float t);

// Saturation vapour pressure, hPa, of T (Celsius); Nordquist (1973).
float ESAT(float t);

// Vapour pressure, hPa, of the dew point TD (Celsius); Bolton (1980) eq. 10.
float VAPRP(float td);

// Saturation vapour pressure, Pa, of T (K) over ice (ICE < 0) or water
// (ICE >= 0); Sonntag (1990).
float VP(float t, int32_t ice);

// Saturation mixing ratio, g/kg, of T (Celsius, or kelvin by the 120 rule)
// at P (hPa); Tetens vapour pressure with enhancement factor.
float AMIXR(float t, float p);

// Mixing ratio, kg/kg, of the dew point TD (120 rule, converted to Celsius
// in place) at P (hPa); Bolton vapour pressure with an enhancement factor.
float DPMIXR(float& td, float p);

// Saturation mixing ratio, g/kg, of T (Celsius) at P (hPa); Nordquist
// vapour pressure, epsilon 0.622 (Stipanuk 1973).
float W(float t, float p);

// Mixing ratio, g/kg, of T (Celsius) at P (hPa); Nordquist vapour pressure
// with its enhancement factor.
float WMR(float p, float t);

// Saturation mixing ratio, g/kg, of T (K) at P (hPa) over water (ICE >= 0)
// or ice (ICE < 0); Sonntag vapour pressure.
float DMIXR(float t, float p, int32_t ice);

// Dew point, Celsius, of the mixing ratio W (kg/kg; raised to 1E-5 if
// smaller) at P (hPa); inverse of the Tetens form.
float DEWPNT(float w, float p);

// Dew point, K, of T (Celsius, or kelvin above 200, converted to Celsius in
// place) and relative humidity RH (%); dew-point depression fit of the
// AWS psychrometric tables (Stipanuk 1973), for -40 to 50 C.
float DWPT(float& t, float rh);

// The dew-point depression, Celsius, of DWPT for T (Celsius) and RH (%).
float DWPTD(float t, float rh);

// Relative humidity, %, of T and TD (Celsius); Nordquist vapour pressure.
float HUM(float t, float td);

// Temperature, Celsius, on the saturation mixing-ratio line W (g/kg) at P
// (hPa); Stipanuk (1973) fit.
float TMR(float w, float p);

// Virtual temperature, Celsius, of T and TD (Celsius) at P (hPa); Nordquist
// vapour pressure with its enhancement factor.
float TV(float t, float td, float p);

// TV from ES, es_nordquist(TD + 273.16), which the caller holds.
float TV_of_es(float t, float td, float p, double es);

// TV_of_es of T[k], TD[k], P[k] and ES[k] into TV[k], as many as the
// shortest span holds, each bit for bit (four at a time in the AVX2 lanes).
void TV_of_es(std::span<const float> t, std::span<const float> td, std::span<const float> p,
              std::span<const double> es, std::span<float> tv);

// TV of level K of a sounding: each thread keeps the last one worked out
// for each level below 500, so the searches and the areas of one point
// that ask for a level with the same T, TD and P (bit for bit) share it.
float TV_of_level(std::size_t k, float t, float td, float p);

// TV_of_level of the levels 0 .. N - 1 of a sounding (T[k], TD[k], P[k])
// into TV[k], as many as the shortest span holds, each bit for bit: the
// sounding asked for last is taken as it was kept; any other is worked out
// four at a time in the AVX2 lanes, TV's own way where the near vapour
// pressure does not decide the float, and kept.
void TV_of_levels(std::span<const float> t, std::span<const float> td, std::span<const float> p,
                  std::span<float> tv);

// At least TV(T, T, P) - T, the virtual rise of saturated air, for every
// T (Celsius) at most T_HI and every P (hPa) at least P_LO; +infinity where
// no bound is given (T_HI above 60 C, P_LO not above the vapour pressure).
double saturated_virtual_rise_at_most(double t_hi, double p_lo);

// At least saturated_virtual_rise_at_most(T_HI, P_LO), from a table of the
// vapour pressure 1/16 K apart instead of its formula: looser by under
// 0.5 % of the rise above 0 C and 1.5 % down to -100 C, for the searches
// that ask for it at every layer and step.
double saturated_virtual_rise_bound(double t_hi, double p_lo);

// saturated_virtual_rise_bound(T_HI, P) or more for every P of one layer
// [P_LO, P_HI], for a walk that asks for it at step after step of the
// layer with one T_HI at a time: the vapour pressure and its enhancement
// (at its most in the layer) are taken once for each T_HI, and what the
// layer alone decides once for the layer. Looser than the bound at each P
// by the enhancement's change over the layer: under 2E-3 of the rise for
// layers of up to 60 hPa below 100 hPa, more in the thin air above.
class SaturatedRiseBound {
public:
    SaturatedRiseBound() = default;  // no layer: +infinity everywhere
    SaturatedRiseBound(double p_lo, double p_hi);
    // The bound for temperatures at most T_HI from here on.
    void up_to(double t_hi);
    // At a P of [P_LO, P_HI], for the last T_HI (+infinity before the first).
    double at(double p) const;

private:
    bool layer_ = false;
    double p_lo_ = 0.0, q_lo_ = 0.0, q_hi_ = 0.0, linear_ = 0.0;
    double tk_ = 0.0, fe_ = std::numeric_limits<double>::quiet_NaN();
};

// Virtual temperature, K, of T (Celsius), TD (120 rule) at P (hPa); Tetens
// vapour pressure with its enhancement factor.
float TVRK(float t, float td, float p);

// Condensation temperature, Celsius, of T and TD (kelvin, or Celsius below
// 180, converted to kelvin in place with 273.15); Bolton (1980) eq. 21.
float TCON(float& t, float& td);

// Condensation temperature, Celsius, of T and TD (Celsius); as TCON
// without the conversion in place.
float TLCL(float t, float td);

// Condensation pressure, hPa, from P (hPa), T and the condensation
// temperature TC (Celsius): P ((TC + 273.16)/(T + 273.16))^3.5037.
float PCON(float p, float t, float tc);

// Condensation pressure, hPa, from T (Celsius), P (hPa) and the
// condensation temperature TL (K): P (TL/(T + 273.15))^3.4999998.
float PRLCL(float t, float p, float tl);

// Potential temperature, K, of T (K) with the moisture-dependent exponent
// of Bolton (1980) eq. 7, the mixing ratio from the dew point TD (K) at P
// (hPa) over water (ICE >= 0) or ice (ICE < 0).
float POTTEMP(float t, float td, float p, int32_t ice);

// Equivalent potential temperature, Celsius, of T and TD (Celsius) at P
// (hPa): the form of Bolton (1980) eq. 43 with Nordquist vapour pressure,
// the offset 273.16 and the eq. 21 condensation temperature.
float EPT(float t, float td, float p);

// Equivalent potential temperature, Celsius, from P (hPa), T (Celsius) and
// TD (120 rule): Bolton's form with a Tetens mixing ratio and the exponent
// 0.2857143 - 8E-5 w.
float THTAE(float p, float t, float td);

// Equivalent temperature, K, of T (K) at P (hPa): T exp(2740 ws/T) with the
// saturation mixing ratio ws (kg/kg) of the logarithmic vapour pressure.
float ADIABATIC_TE(float t, float p);

}  // namespace zlv
