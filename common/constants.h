// Sizes and missing-value markers shared by every subsystem.
#pragma once

#include <cstddef>

namespace zlv {

// The grid stack: one work array owned by the main program.
inline constexpr std::size_t kGridStackSize = 2'500'000;
inline constexpr int kStackLabels = 20;  // STKLBL slots

// Missing values as the subsystems use them, with their thresholds.
inline constexpr float kMissingField = 9.9e31f;     // field access, thermodynamics, parcels
inline constexpr float kMissingFieldTest = 1.0e30f; // above this counts as missing
inline constexpr float kMissingCalc = 1.0e30f;      // grid calculator
inline constexpr float kMissingCalcTest = 1.0e25f;
inline constexpr float kMissingDyn = 1.0e37f;       // dynamic diagnostics
inline constexpr float kMissingDynTest = 1.0e36f;

// Command lines: 16 words with a delimiter after each; statements up to 150.
inline constexpr int kLineWords = 16;
inline constexpr int kGroupWords = 150;
inline constexpr int kHistoryLines = 21;

}  // namespace zlv
