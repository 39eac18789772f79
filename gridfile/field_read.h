// Reading one stored field of the active grid file.
//
// A field is found by parameter code, level and forecast hour through the
// file's inventory block in "GRIDRCTY.DAT" (unit 29), which gives its
// directory position; the position gives its records on unit 4, whose
// codes are summed into values. Only the read window IRDWIN of GRDGEO is
// unpacked, thinned by the stride ISTRID, and no record after the last one
// the window needs is read.
//
// Blocks: GRDFILE (IFILE, IRECL, IGSZ, NENTRY, IXTRA read; IDIRP written),
// GRDGEO (IRDWIN, ISTRID, IGRWIN), GDSCOM (IFVERS, IQPROB), INVCOM (all),
// FLDSPEC (CFLDRD written).
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// Statuses of GETIT, CHEKIT and GETIT1.
inline constexpr int32_t kCheckOnly = -973;      // IER on entry to GETIT1: check only
inline constexpr int32_t kFieldAbsent = 301;     // no such field in the file
inline constexpr int32_t kFieldReadError = 302;  // grid file or inventory unreadable or damaged
inline constexpr int32_t kFieldBadWindow = 303;  // read window, stride or caller's array unusable

// Capacity of the search's hour, level and name lists.
inline constexpr int32_t kListCapacity = 2000;

// Reads the field into GRID as NXO x NYO values (NXO = (I2-I1) div ISTRID
// + 1, NYO likewise), first index along x. The storage after them is the
// record buffer: GRID must hold NXO NYO values plus IRECL bytes.
// IER: 0 read, 301 absent, 302 read error, 303 unusable window or array.
// IER = -973 on entry makes it a check (as CHEKIT).
void GETIT(const Word& NAME, std::span<float> GRID, const Word& LEVEL, int16_t FHR, int32_t& IER);
// Does the field exist? 0 yes, 301 no; nothing is read, GRID is untouched.
void CHEKIT(const Word& NAME, std::span<float> GRID, const Word& LEVEL, int16_t FHR, int32_t& IER);
// The unpacker: GRID receives NXO x NYO values, BUF (at least IRECL bytes)
// holds one record at a time. IER = -973 on entry asks for a check only.
void GETIT1(const Word& NAME, std::span<float> GRID, std::span<char> BUF, int32_t NXO,
            int32_t NYO, const Word& LEVEL, int16_t FHR, int32_t& IER);

// The search: POS the directory position when STAT = 0; otherwise STAT is
// the status of the step that failed (the hour, level or name count, or
// -NPRM for an absent pointer).
void GETITG(int16_t FHR, const Word& LEVEL, const Word& NAME, int16_t& POS, int32_t& STAT);
// Searches of the hour, the level and the name (N the capacity of the list).
void SETFHRFL(std::span<int16_t> HOURS, int16_t FHR, int32_t N, int32_t& STAT);
void SETLVLFL(std::span<Word> LEVELS, const Word& LEVEL, int32_t N, int32_t& STAT);
void SETPRMFL(std::span<Word> NAMES, const Word& NAME, std::span<int16_t> PTRS, int32_t N,
              int16_t& POS, int32_t& STAT);

// The active file's hour, level or name list from its inventory (at most N
// entries). STAT 0; 9999 when the file has none; N when the list holds more
// than N (the first N are returned); kInventoryReadError when
// "GRIDRCTY.DAT" could not be read (the error has been shown).
inline constexpr int32_t kInventoryReadError = -99999;
void GDFHRS(std::span<int16_t> HOURS, int32_t N, int32_t& STAT);
void GDLVLS(std::span<Word> LEVELS, int32_t N, int32_t& STAT);
void GDPRMS(std::span<Word> NAMES, int32_t N, int32_t& STAT);

// Counters of the grid-file reads since the last reset (tests, benchmarks).
struct FieldReadStats {
    int64_t records_read = 0;   // grid-file records read by the unpacker
    int64_t codes_decoded = 0;  // codes turned into increments
    int64_t fields_read = 0;    // completed unpacks
};
FieldReadStats field_read_stats();
void reset_field_read_stats();

// Forgets the search's cached lists and indices (as at program start).
// reset_run_state() clearing INVCOM has the same effect on the next search.
void reset_field_search();

}  // namespace zlv
