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

#include <cstddef>
#include <cstdint>
#include <memory>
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

// The status of an inventory list that could not be read from
// "GRIDRCTY.DAT" (the error has been shown).
inline constexpr int32_t kInventoryReadError = -99999;

// While an object of this type lives, GETIT keeps the last few fields it
// has read (values, status, directory position) and hands a field asked
// for again by name, level and hour out of its copy instead of reading and
// decoding it again. Checks (IQPROB 1, IER -973) pass it by, as do read
// errors. The owner keeps the file, its read window and stride as they are
// meanwhile. An inner scope keeps its own fields while it lives.
struct KeptFields;
class KeptFieldReads {
public:
    explicit KeptFieldReads(std::size_t fields = 8);
    ~KeptFieldReads();
    KeptFieldReads(const KeptFieldReads&) = delete;
    KeptFieldReads& operator=(const KeptFieldReads&) = delete;

private:
    std::unique_ptr<KeptFields> kept_;
    KeptFields* outer_;
};

// Counters of the grid-file reads since the last reset (tests, benchmarks).
struct FieldReadStats {
    int64_t records_read = 0;   // grid-file records read by the unpacker
    int64_t codes_decoded = 0;  // codes turned into increments
    int64_t fields_read = 0;    // completed unpacks
};
FieldReadStats field_read_stats();
void reset_field_read_stats();

}  // namespace zlv
