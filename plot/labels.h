// The label system: the label store "ZLVLBL.DAT", the temporary label file
// "ZLVLBL.TMP", the user label texts "USER\ZLVLBL.USR", the label log
// "ZLVLBL.GRD".
//
// Label store layout (unit 63, direct, unformatted, 136-byte records, the
// bytes behind a record's fields zero, integers little-endian). Every
// record begins with LMARK (bytes 10 and 0) in bytes 1-2.
//   record 1, store header: bytes 3-6 header record of the open block,
//     7-10 header record of the last closed block (negated once copied into
//     a plot page, 0 none), 11-14 number of blocks, the open one included.
//   block header H: bytes 3-6 header record of the next block (-1 for the
//     open block), 7-10 number of lines n, 11-14 text row of the block
//     (0 none); its lines are records H+1 .. H+n.
//   line record: bytes 3-4 the text length (2-byte; -3 an empty filler
//     line), bytes 5-136 the text, 132 characters blank-padded.
// An empty store is record 1 = (2, 0, 1) and record 2 = (-1, 0, 0).
//
// Temporary label file (unit 661, direct, formatted, 136-character records,
// blank-padded): record 1 the number of lines N in columns 1-4; records 2 ..
// N+1 the item number in columns 1-4, the text length in 5-8, a blank, the
// text from column 10. Opened and closed around every access.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zlv {

inline constexpr int kUnitLabelStore = 63;
inline constexpr int kUnitLabelTemp = 661;
inline constexpr int kUnitLabelLog = 698;
inline constexpr int32_t kLabelRecl = 136;
inline constexpr int kLabelTextLength = 132;
inline constexpr std::string_view kLabelStoreFile = "ZLVLBL.DAT";
inline constexpr std::string_view kLabelTempFile = "ZLVLBL.TMP";
inline constexpr std::string_view kLabelLogFile = "ZLVLBL.GRD";
inline constexpr std::string_view kLabelUserFile = "USER\\ZLVLBL.USR";

// The three 4-byte integers of a store header or block header record.
using LabelHeader = std::array<int32_t, 3>;
// Reads or writes a header record of the open store; the I/O status.
int read_label_header(int32_t rec, LabelHeader& h);
int write_label_header(int32_t rec, const LabelHeader& h);
// Reads or writes a line record: its length and 132 characters of text.
int read_label_line(int32_t rec, int16_t& length, std::span<char> text);
int write_label_line(int32_t rec, int16_t length, std::string_view text);

// Start-up of the label system: label log, user texts, hemisphere letters,
// a new empty store. WORK holds at least 15 integers. IER 1 on failure.
void LBINIT(std::span<int32_t> work, int32_t& ier);
// Empties the label store (nothing to do while it is not open).
void REWLBL();
// Clears LNDFLG, LLBPND, the temporary label file and NLREQ.
void RSETLBL();
// Empties the temporary label file (a count of 0).
void CTMPLBL();

}  // namespace zlv
