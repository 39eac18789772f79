// The records "XSCT.INF" and "TSCT.INF" share: a four-character name
// between apostrophes, the section's level codes and its forecast hours.
// Both files are list-directed on one unit, one record a line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/text.h"

namespace zlv {

// T between apostrophes; never-set bytes (NUL) and apostrophes as blanks,
// so the file stays plain text and reads back as written.
std::string quoted_name(const Text<4>& t);

// One record of the level codes, each quoted, one blank apart.
int write_level_record(int unit, std::span<const Text<4>> levels);
// The next record as N level codes (N 1 .. 25). False when it does not hold
// them (LEVELS unchanged then).
bool read_level_record(int unit, int32_t n, std::vector<Text<4>>& levels);

// One record of the hour count and the hours.
int write_hour_record(int unit, std::span<const int16_t> hours);
// The next record as a count of 2 .. 50 and that many hours. False when it
// does not hold them (HOURS unchanged then).
bool read_hour_record(int unit, std::vector<int16_t>& hours);

}  // namespace zlv
