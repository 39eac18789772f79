// Input screening shared by the thermodynamic point functions.
//
// A point whose input is missing (magnitude above 1E30, or not a number)
// or outside the physical range the formula needs gets kMissingField
// (9.9E31) back, so a grid loop carries on with a missing point instead of
// a NaN or an infinity.
#pragma once

#include <cmath>

#include "common/constants.h"

namespace zlv::thermo {

inline bool missing(double x) { return !(std::fabs(x) < kMissingFieldTest); }

// Pressure (hPa) or absolute temperature (K) that a formula can use.
inline bool bad_positive(double x) { return missing(x) || !(x > 0); }

// Relative humidity in percent: above 0, at most 100.
inline bool bad_humidity(double rh) { return missing(rh) || !(rh > 0) || rh > 100; }

// The result as the functions return it: missing when it is not finite or
// not below the missing threshold.
inline float result(double x) { return missing(x) ? kMissingField : static_cast<float>(x); }

}  // namespace zlv::thermo
