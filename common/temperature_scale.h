// Temperatures that may come in kelvin or Celsius: the grid files and the
// soundings carry either, and the routines that take both tell them apart
// by the value alone. No air temperature in Celsius reaches 180, none in
// kelvin lies that low, so a value above 180 is read as kelvin.
#pragma once

namespace zlv {

inline constexpr float kKelvinScaleAbove = 180.0f;  // temperatures above this are kelvin

// True when the temperature T is to be read as kelvin.
constexpr bool is_kelvin(float t) { return t > kKelvinScaleAbove; }

// True when T lies below 180: the routines that add the kelvin offset to a
// Celsius value themselves (TCON) take such a value as Celsius. At exactly
// 180 this and is_kelvin both are false: such a routine keeps 180 as
// kelvin, where is_kelvin would read it as Celsius.
constexpr bool is_below_kelvin_scale(float t) { return t < kKelvinScaleAbove; }

}  // namespace zlv
