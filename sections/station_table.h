// The station table "DATA\STNID.DAT": four-character station identifiers
// with their positions, so that sections and display areas can be placed
// by a station.
//
// Layout, one station per line in fixed columns (characters after column
// 17 are ignored; at most the first 10000 lines are searched):
//   1-4    identifier, right-justified with leading blanks
//   5-10   latitude, degrees north positive, F6.2
//   11-17  longitude, degrees east positive (west negative), F7.2
// The program itself uses longitudes positive west, so every reader turns
// the sign.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"

namespace zlv {

inline constexpr int32_t kMaxStationLines = 10000;

// The key a station identifier is compared by: the identifier without its
// trailing blanks, right-justified in four characters (leading blanks kept).
Word station_key(const Word& id);

// One line of the table read as identifier, latitude and longitude (as
// stored: east positive). False when a number field does not convert.
bool read_station_line(std::string_view line, Word& id, float& lat, float& lon_east);

// Looks ID up in "DATA\STNID.DAT" (unit 37, opened and closed here).
// IERR 0: found, LAT the table latitude, LON minus the table longitude
// (positive west). IERR 1: not in the first 10000 lines (message 277) or
// the table cannot be opened or read (message 278); LAT = LON = 0. A
// missing table is created empty.
void STLTLN(const Word& id, float& lat, float& lon, int32_t& ierr);

// The message the last lookup showed (277 or 278), 0 after a found station.
int16_t station_lookup_message();

}  // namespace zlv
