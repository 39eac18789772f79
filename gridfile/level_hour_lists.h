// The lists of available forecast hours and levels of the open grid file
// ("CURRTIM.DSP", "CURRLEV.DSP"), the steppers that move the current hour
// or level along them, and the field listing of the open file.
//
// Both list files are direct-access unformatted files of 4-byte records on
// unit 60, no header: record k the k-th hour as text ("  0 ", " 24 ",
// "120 ") or the k-th level code; an empty list is the one record "????".
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace zlv {

inline constexpr int32_t kCurrListCapacity = 1000;  // entries written and read
inline constexpr std::string_view kEmptyListRecord = "????";

// ---- list builder and writer -----------------------------------------------
// HOURS receives the file's forecast hours (NHRS, at most NMAX), LEVELS the
// level codes with at least one field at the current hour IFHR (NLVL, at
// most NMAX). IHRS (2-byte), LVLS and PTRS (2-byte, at least 64) are work
// arrays. CHANGED and LVTMNEW of MODEFLG become true.
void GETLVTM(std::span<int32_t> hours, std::span<Word> levels, std::span<int16_t> ihrs,
             std::span<Word> lvls, std::span<int16_t> ptrs, int32_t& nhrs, int32_t& nlvl,
             int32_t nmax, bool& changed);
// Builds the lists and writes both files anew. IERR "0" done, "1" failure.
void SAVLVTM(char& ierr);

// ---- steppers ---------------------------------------------------------------
// Moves FHR by N places along "CURRTIM.DSP": OP '+' up, '-' down. INDEX and
// NTIMES are not used. IER 2 when the step leaves the list (FHR then the
// end it ran into), else 0; an hour not in the list counts from position 0.
void SETFHR(char op, int32_t n, int16_t& fhr, int16_t index, int16_t ntimes, int32_t& ier);
// The levels of the section in use, for SETLVL: LEVELS those of the cross
// or time section defined (empty: none is); SHOWN a section is shown (its
// display mode above 1), which limits the file's list to a section's.
struct SectionLevels {
    std::span<const Word> levels;
    bool shown = false;
};
// Moves LEVEL by N places along the current level list (the section's
// levels while a section is defined, else "CURRLEV.DSP" in vertical order,
// which also becomes PLVL). With NLEV > 1 the step starts at position
// INDEX. IER 1 LEVEL is not in the list (unchanged), 2 the step left the
// list (LEVEL the end it ran into), else 0.
void SETLVL(char op, int32_t n, Word& level, int16_t index, int16_t nlev,
            const SectionLevels& section, int32_t& ier);

// ---- ordering ---------------------------------------------------------------
// " SFC" entries first, then the pressure levels from 1000 hPa upward; OUT
// (1000 codes) is blanked first; other kinds of code are dropped.
void ORDERLEVELSFC(std::span<const Word> levels, int32_t n, std::span<Word> out,
                   int32_t& nout);

// ---- helpers shared by the listing and the lists ----------------------------
// The text of an hour record: right-justified in 3 columns and a blank.
Text<4> hour_record(int32_t hour);
// Reads a list file ("CURRTIM.DSP" or "CURRLEV.DSP") record by record until
// a read fails, at most kCurrListCapacity records. Returns the open status
// (the records read so far stay in OUT).
int read_list_file(std::string_view file, std::vector<Word>& out);
// The level list "CURRLEV.DSP" of the active file at HOUR. The lists hold
// the levels of one hour; when they were written for another hour (or
// another file), they are written again for this one first, so a request
// at any hour finds the levels that hour has. Lists never written since the
// open are not made here: the caller reports them missing.
int read_level_list(int32_t hour, std::vector<Word>& out);

// Position (1-based) of FHR in the first NFHR entries of an hour list read
// from the inventory, searched from the first entry on; 0 when absent.
int32_t hour_position(std::span<const int16_t> hours, int32_t nfhr, int32_t fhr);

// Calls VISIT(l, n, position) for every (level index l, parameter index n,
// both 1-based) of hour position HOURPOS of the active file's inventory
// whose directory position is not zero, level by level and within a level
// parameter by parameter, reading the hour's pointer records of
// "GRIDRCTY.DAT" into PTRS (at least 64 entries). Levels beyond MAXLVL and
// parameters beyond MAXPRM are not visited. Returns false on a read error.
bool walk_hour_pointers(int32_t hourpos, int32_t maxlvl, int32_t maxprm,
                        std::span<int16_t> ptrs,
                        const std::function<void(int32_t, int32_t, int16_t)>& visit);

}  // namespace zlv
