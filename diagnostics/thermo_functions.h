// Thermodynamic point functions on single values, and the grid's y spacing.
//
// Pressure is in hPa, temperatures in kelvin unless an entry says otherwise.
// Every argument and result is single precision.
//
// Missing values: these functions do not screen their inputs. Callers test
// grid values against 1E30 (kMissingFieldTest) before calling; a missing
// temperature passed anyway comes back above that threshold for any
// pressure between 1 and 1100 hPa, but a missing or non-positive pressure
// does not (it gives a small, infinite or NaN result).
//
// THETAK and TEMPK keep the pressure of their previous call and the power
// factor computed for it, so a grid routine working level by level pays for
// one pow() per level. That saved state makes them unsafe for concurrent use.
#pragma once

namespace zlv {

// Poisson's equation theta = T (p0/p)^kappa, kappa = R/cp of dry air
// (287.05 / 1004.7 = 2/7 to the precision used here).
inline constexpr float kKappa = 0.2857143f;
inline constexpr float kThetaRefPressure = 1000.0f;  // p0, hPa
// A temperature below this is taken as Celsius and converted with
// kCelsiusToKelvinTheta; at or above it, as kelvin.
inline constexpr float kCelsiusBelow = 120.0f;
inline constexpr float kCelsiusToKelvinTheta = 273.16f;

// The grid length in metres of the working grid (GRDGEO.DXM): set for
// latitude-longitude and Mercator grids, 0 for the other projections.
float YGDIST();

// Potential temperature in K of temperature T (kelvin, or Celsius below 120)
// at pressure P: TK * (1000/P)^0.2857143.
float THETAK(float t, float p);

// Temperature in K at pressure P on the dry adiabat THETA (kelvin, or Celsius
// below 120): THETA * (0.001*P)^0.2857143. The inverse of THETAK.
float TEMPK(float theta, float p);

}  // namespace zlv
