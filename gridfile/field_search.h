// The field search: the hour, level and name lists of the open file and
// the directory position of one field.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "gridfile/field_read.h"

namespace zlv {
// The active file's hour, level or name list from its inventory (at most N
// entries). STAT 0; 9999 when the file has none; N when the list holds more
// than N (the first N are returned); kInventoryReadError (field_read.h) when
// "GRIDRCTY.DAT" could not be read (the error has been shown).
void GDFHRS(std::span<int16_t> HOURS, int32_t N, int32_t& STAT);
void GDLVLS(std::span<Word> LEVELS, int32_t N, int32_t& STAT);
void GDPRMS(std::span<Word> NAMES, int32_t N, int32_t& STAT);

// The search: POS the directory position when STAT = 0; otherwise STAT is
// the status of the step that failed (the hour, level or name count, or
// -NPRM for an absent pointer).
void GETITG(int16_t FHR, const Word& LEVEL, const Word& NAME, int16_t& POS, int32_t& STAT);

// Searches of the hour, the level and the name (N the capacity of the list).
void SETFHRFL(std::span<int16_t> HOURS, int16_t FHR, int32_t N, int32_t& STAT);
void SETLVLFL(std::span<Word> LEVELS, const Word& LEVEL, int32_t N, int32_t& STAT);
void SETPRMFL(std::span<Word> NAMES, const Word& NAME, std::span<int16_t> PTRS, int32_t N,
              int16_t& POS, int32_t& STAT);

// Forgets the search's cached lists and indices (as at program start).
// reset_run_state() clearing INVCOM has the same effect on the next search.
void reset_field_search();

}  // namespace zlv
