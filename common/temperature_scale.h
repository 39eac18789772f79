// Temperatures that may come in kelvin or Celsius: the grid files and the
// soundings carry either, and the routines that take both tell them apart
// by the value alone. No air temperature in Celsius reaches 180, none in
// kelvin lies that low, so a value above 180 is read as kelvin.
#pragma once

namespace zlv {

inline constexpr float kKelvinAbove = 180.0f;  // temperatures above this are kelvin

// True when the temperature T is to be read as kelvin.
constexpr bool is_kelvin(float t) { return t > kKelvinAbove; }

}  // namespace zlv
