// The level list and the time list of a time section; the level lists of
// kinds 1, 3 and 4 serve the cross sections too.
//
// Level-list kinds (ILVSRC of RUNSET): 1 the preset levels of line 2 of
// "USER\INITGRID.SPC", 2 all levels of the open file ("CURRLEV.DSP") in
// vertical order, 3 the isentropic levels I270 .. I400, 4 constant heights,
// 10 a user list already in PLVL. Time-list kinds (ITMSRC): 1 the preset
// hours of line 3 of "USER\INITGRID.SPC", 2 all hours of the open file
// ("CURRTIM.DSP"), 10 a user list already in TIM.
//
// The time list a section shows is always regular: hours 0, s, 2s, ... up
// to the latest hour of the source list, held latest first (TIM(1) the
// latest hour, TIM(NTIM) hour 0), so that the leftmost column is the latest.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/text.h"

namespace zlv {

inline constexpr int32_t kMaxListEntries = 1000;  // level and time lists
inline constexpr int32_t kMaxTimeSectionLevels = 25;

// Numeric value of each level of the built-in lists (kinds 3 and 4):
// kelvin for I270 .. I400, a tenth of the three digits for the heights
// (thousands of feet, or kilometres). Zero for levels of the other kinds.
using LevelValues = std::array<float, kMaxTimeSectionLevels>;

// Status of the list builders.
inline constexpr int kListOk = 0;
inline constexpr int kListOpenFailed = 1;   // the list file cannot be opened
inline constexpr int kListReadFailed = 2;   // a record of it cannot be read

// Kinds 3 and 4: the built-in list into PLVL (NPLVL codes) and VALUES.
// Heights in feet (FEET): H005, H050, H100 .. H650 (14 levels, 0.5 .. 65
// thousand feet); in metres: H020, H040 .. H240 (12 levels, 2 .. 24 km).
void builtin_levels(int16_t kind, bool feet, std::span<Text<4>> plvl, int16_t& nplvl,
                    LevelValues& values);

// Kind 1: NPLVL and the codes of line 2 of "USER\INITGRID.SPC" (unit 31);
// a code with neither a letter nor a digit 1 to 9 becomes " SFC". A read
// failure keeps what was read. Logs " NPLVL,PLVL= ".
void preset_levels(std::span<Text<4>> plvl, int16_t& nplvl);

// Kind 2: the codes of "CURRLEV.DSP" put in vertical order. kListOpenFailed
// or kListReadFailed leave PLVL and NPLVL unchanged.
int model_levels(std::span<Text<4>> plvl, int16_t& nplvl);

// Kind 1 source list: the hours of line 3 of "USER\INITGRID.SPC", latest
// first, thinned by its increment (every t-th hour, at most
// (t + NTIM - 1) / t of them, ending at the first hour 0, with 0 appended
// when none was met), in reverse order.
// Writes NTIM and TIM of the thinned list; logs "NTIM,TINC,TIM=".
// kListReadFailed when the line cannot be read.
int preset_hours(std::vector<int16_t>& source);

// The thinning itself: from HOURS (the preset line) with increment TINC.
std::vector<int16_t> thin_preset_hours(std::span<const int16_t> hours, int16_t tinc);

// Kind 2 source list: the hours of "CURRTIM.DSP" in file order.
// kListOpenFailed, or kListReadFailed when a record is not a number (the
// "????" of an empty list).
int file_hours(std::vector<int16_t>& source);

// The regular times from a source list S (its last entry the latest hour):
// the step is, for all the file's hours (ALL_HOURS), 6 when the latest hour
// is above 85, else 3 with fewer than 11 levels, else 2; for the other
// kinds the second entry of S. Hours 0, s, 2s, ... not above the latest,
// at most 1000, latest first. STEP receives the step; a list with no step
// (fewer than two entries, or a step of 0 or less) gives no times.
std::vector<int16_t> regular_times(std::span<const int16_t> source, bool all_hours,
                                   int32_t nplvl, int16_t& step);

}  // namespace zlv
