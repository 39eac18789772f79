// Thermodynamic point functions on single values: dry adiabats, unit
// conversions, a real power and the vertical-motion scale factor of the
// level list. The moist functions are in
// thermo_moist.h and thermo_adiabats.h, the sounding helpers in
// thermo_sounding.h.
//
// Pressure is in hPa, temperatures in kelvin unless an entry says otherwise.
// Every argument and result is single precision.
//
// Missing values: THETAK and TEMPK do not screen their inputs. Callers test
// grid values against 1E30 (kMissingFieldTest) before calling; a missing
// temperature passed anyway comes back above that threshold for any
// pressure between 1 and 1100 hPa, but a missing or non-positive pressure
// does not (it gives a small, infinite or NaN result).
//
// The other functions here (TH2PRS to POW) return kMissingField (9.9E31)
// for a missing argument (magnitude above 1E30), a pressure of zero or
// below, or a temperature at or below absolute zero; VV2CMS returns 1000
// for a level list it cannot scale.
//
// THETAK and TEMPK keep the pressure of their previous call and the power
// factor computed for it, so a grid routine working level by level pays for
// one pow() per level. That saved state makes them unsafe for concurrent use.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// Poisson's equation theta = T (p0/p)^kappa, kappa = R/cp of dry air
// (287.05 / 1004.7 = 2/7 to the precision used here).
inline constexpr float kKappa = 0.2857143f;
inline constexpr float kThetaRefPressure = 1000.0f;  // p0, hPa
// A temperature below this is taken as Celsius and converted with
// kCelsiusToKelvinTheta; at or above it, as kelvin.
inline constexpr float kCelsiusBelow = 120.0f;
inline constexpr float kCelsiusToKelvinTheta = 273.16f;
// The two kelvin offsets are not interchangeable: each function names the
// one it uses. 273.16 follows Stipanuk (1973) and the older routines;
// 273.15 the unit conversions and the newer routines.
inline constexpr float kCelsiusToKelvin = 273.15f;
// Dry-adiabat exponent of Stipanuk (1973), used by O, TDA and the moist
// functions that follow that report (OS, TSA, TW, EMPL).
inline constexpr float kKappaStipanuk = 0.286f;

// Potential temperature in K of temperature T (kelvin, or Celsius below 120)
// at pressure P: TK * (1000/P)^0.2857143.
float THETAK(float t, float p);

// Temperature in K at pressure P on the dry adiabat THETA (kelvin, or Celsius
// below 120): THETA * (0.001*P)^0.2857143. The inverse of THETAK.
float TEMPK(float theta, float p);

// Pressure in hPa at which the dry adiabat THETA passes temperature T
// (each kelvin, or Celsius below 120): 1000 (T/THETA)^3.5.
float TH2PRS(float theta, float t);

// Potential temperature in K of T (Celsius) at P (hPa), offset 273.15:
// (T + 273.15) (1000/P)^0.2857143.
float THTA(float t, float p);

// Potential temperature in Celsius of T (Celsius) at P (hPa), Stipanuk
// (1973): (T + 273.16) (1000/P)^0.286 - 273.16.
float O(float t, float p);

// O in two parts, for several temperatures at one pressure: the factor
// (1000/P)^0.286 as O works it out (missing for a bad P), and O of T from
// it. O(T, P) is O_from_factor(T, o_factor(P)).
double o_factor(float p);
float O_from_factor(float t, double factor);

// O_from_factor of T[k] and FACTOR[k] into O[k], as many as the shortest
// span holds, each bit for bit (four at a time in the AVX2 lanes).
void O_from_factor(std::span<const float> t, std::span<const double> factor, std::span<float> o);

// Temperature in Celsius at P (hPa) on the dry adiabat O (potential
// temperature, Celsius), Stipanuk (1973): (O + 273.16) (0.001 P)^0.286
// - 273.16. The inverse of O.
float TDA(float o, float p);

// Unit conversions, offset 273.15. Celsius to K, K to Celsius, Fahrenheit
// to K, Fahrenheit to Celsius, Celsius to Fahrenheit, K to Fahrenheit.
float TMCK(float t);
float TMKC(float t);
float TMFK(float t);
float TMFC(float t);
float TMCF(float t);
float TMKF(float t);

// A^B; kMissingField where the real power is undefined or overflows
// (a negative A with a fractional B, 0 to a negative power).
float POW(float a, float b);

// Vertical-motion scale factor for position K (1-based) of the level list
// PLVL of NPLVL levels (the run's, RUNSET's): with a, b, c the pressures of
// the first, last and K-th level, 5200 (ln(a/c) / ln(a/b))^2 + 900 (900 at
// the first level, 6100 at the last). 1000 when one of the three levels is not numeric (above 1E29),
// and, as a guard, when K is outside the list, a pressure is not positive
// or the first and last levels are equal.
float VV2CMS(int32_t k, std::span<const Word> plvl, int32_t nplvl);

}  // namespace zlv
