// Parcel and layer thermodynamics built on the point functions of
// thermo_functions.h, thermo_moist.h, thermo_adiabats.h and
// thermo_sounding.h:
//   grid routines, point by point over NX x NY values: potential
//     temperature (THTMPP), temperature on a pseudo-adiabat (TMPTHE) and on
//     a dry adiabat (TMPTHP), condensation temperature and pressure (TPLCL
//     through LCLTP);
//   the lifting condensation level of a lifted parcel (TPZLCL) and a
//     complete condensation-level routine on a sounding (LCL);
//   the temperature on a mixing-ratio line (TEMP_MIXRATIO) and a sounding
//     value at a pressure (PVALUE).
//
// Grids: NX x NY single-precision values, i along x fastest. A grid routine
// works on the first NX*NY values, or on fewer when a span is shorter.
// Pressure is in hPa throughout; each entry names its temperature unit.
//
// Bad input gives kMissingField (9.9E31): a missing value (above 1E30, or
// not a number), a pressure of zero or below, a temperature at or below
// absolute zero, a dew point above the temperature (where the entry says
// so). TPZLCL instead reports "no condensation level" (PL = 0), which is
// what its caller tests. Every iteration has a pass limit.
//
// LCLTP keeps the pressure of its previous call and the power factor
// computed for it, and TPZLCL writes the virtual temperature back into its
// caller's T, so these routines are not safe for concurrent use.
#pragma once

#include <cstdint>
#include <span>

#include "diagnostics/parcel_settings.h"

namespace zlv {

// Potential temperature grid THETA (K) of the temperature grid T (kelvin,
// or Celsius below 120) on the pressure grid P: THETAK per point.
void THTMPP(std::span<const float> t, std::span<const float> p, int32_t nx, int32_t ny,
            std::span<float> theta);

// Temperature grid T (K) on the pressure grid P of the pseudo-adiabats of
// the equivalent potential temperature grid THE (K): THOTHE from its
// built-in first guess to 0.01 K, then TEMPK. kMissingField where THE is
// below 120 K (no atmospheric pseudo-adiabat, and Celsius to TEMPK) or
// where THOTHE did not converge (its theta-e then misses THE by over 0.5 K).
void TMPTHE(std::span<const float> the, std::span<const float> p, int32_t nx, int32_t ny,
            std::span<float> t);

// Temperature grid T (K) on the pressure grid P of the dry adiabats of the
// potential temperature grid THETA (kelvin, or Celsius below 120): TEMPK.
void TMPTHP(std::span<const float> theta, std::span<const float> p, int32_t nx, int32_t ny,
            std::span<float> t);

// Condensation temperature TL (Celsius) and pressure PL (hPa) grids of the
// temperature and dew-point grids T, TD (each Celsius, or kelvin above 100)
// on the pressure grid P: LCLTP per point; both missing at a bad point.
void TPLCL(std::span<const float> t, std::span<const float> td, std::span<const float> p,
           int32_t nx, int32_t ny, std::span<float> tl, std::span<float> pl);

// Condensation temperature TL (Celsius) and pressure PL (hPa) of air at
// T, TD (each Celsius, or kelvin above 100, offset 273.16) and P (hPa): a
// first guess and one secant correction on the dew-point depression along
// the dry adiabat (within 0.1 K of Bolton 1980 eq. 15 for depressions up
// to 15 K). A dew point above the temperature is saturated air: TL = T,
// PL = P.
void LCLTP(float t, float td, float p, float& tl, float& pl);

// Lifting condensation level of the parcel T, TD (Celsius), P (hPa), with
// saturation over ice when ICE < 0, over water otherwise: Newton iteration
// for the condensation temperature (at most 20 steps, to 1E-8 K), the
// pressure on the moist-exponent dry adiabat of Bolton (1980) eq. 7.
// Out: TL (Celsius), PL (hPa), ZL (m above the start, 1/0.00975 m per K of
// dry-adiabatic cooling), WS (saturation mixing ratio at the LCL, g/kg),
// TDL (dew point at the LCL, Celsius).
// With SETTINGS.lvtmp set, T is first replaced by the parcel's virtual
// temperature (Celsius), in the caller's variable too.
// No condensation level (bad input, a dew point above the temperature, or
// no convergence): TL = -273.16, PL = 0, ZL, WS and TDL kMissingField; T
// is left unchanged when the input is bad.
void TPZLCL(float& t, float td, float p, int32_t ice, float& tl, float& pl, float& zl,
            float& ws, float& tdl, const ParcelSettings& settings);

// TPZLCL of the parcel's own temperature T, whatever SETTINGS.lvtmp says
// (the parcels of CAPE and CIN are lifted from their real temperature).
void lifted_lcl(float t, float td, float p, int32_t ice, float& tl, float& pl, float& zl,
                float& ws, float& tdl);

// Temperature T (K) on the mixing-ratio line W (kg/kg) at P (hPa): the
// temperature whose saturation vapour pressure by the logarithmic form
// ln es = 26.66082 - 0.009137902 T - 6106.396/T equals the vapour pressure
// W P/(W + 0.622) (the smaller root, the atmospheric one).
void TEMP_MIXRATIO(float w, float p, float& t);

// The sounding quantity V at pressure P0 (hPa) of the sounding P (hPa,
// decreasing), N levels: V(1) when P0 is within 0.1 hPa of P(1), else
// linear in ln p between the first level at or above P0 and the one below.
// kMissingField when P0 is outside P(1)..P(N) or a used value is bad. N is
// limited to the array lengths.
void PVALUE(float p0, std::span<const float> p, int32_t n, std::span<const float> v,
            float& vout);

// Condensation level of air at T, TD (Celsius) and P0 (hPa) in the
// sounding P (hPa, decreasing), Z (m), N levels: TC (Celsius) by TCON and
// PC (hPa) by PCON (Bolton 1980 eq. 21 and Poisson), ZC (m) the sounding
// height at PC (PVALUE), WC the saturation mixing ratio at the level (g/kg,
// AMIXR), TDC its dew point (Celsius, DEWPNT). With SETTINGS.lvtmp set, T is
// first replaced by the virtual temperature (a local copy). Writes its
// working values to the run log. kMissingField outputs for bad input.
void LCL(std::span<const float> p, std::span<const float> z, int32_t n, float t, float td,
         float p0, float& tc, float& pc, float& zc, float& wc, float& tdc,
         const ParcelSettings& settings);

}  // namespace zlv
