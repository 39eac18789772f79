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
// A block has at most kMaxLabelLines lines: its line count must fit the
// 2-byte count of a page's label block record and the four columns of an
// item number of the temporary file. Every count and record number read
// back from the store or from a page is checked against the file before it
// is used; a store found damaged is reported (run log and row 0) and
// emptied, so the next picture starts on a sound store. While no store is
// open (before LBINIT) the store routines do nothing.
//
// Temporary label file (unit 661, direct, formatted, 136-character records,
// blank-padded): record 1 the number of lines N in columns 1-4; records 2 ..
// N+1 the item number in columns 1-4, the text length in 5-8, a blank, the
// text from column 10. Opened and closed around every access; it holds at
// most kMaxTempLines lines (the count's four columns).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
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
inline constexpr int32_t kMaxLabelLines = 9999;
inline constexpr int32_t kMaxTempLines = 9999;
inline constexpr int kTempTextLength = 127;   // columns 10..136 of a temporary line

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

// Writes TEXT into line N (1..kMaxLabelLines) of the open block: missing
// lines before it become filler lines (-3); the text goes from column 2 of
// an empty line, or four blanks after the text a line holds. A line that
// holds text is left alone unless APPEND. N below 0 takes the next label
// text record of the plot page (unit 85) as line -N; N 0 writes no line.
// ROW above 0 becomes the block's row. With CLOSE (cleared on return) a
// block that holds lines is closed and a new open block starts behind it.
// IER 1 after a reported failure (i/o error, a damaged store or page
// record, a line number out of range), 0 otherwise.
void SAVLBL(int32_t N, int32_t ROW, std::string_view TEXT, bool APPEND, bool& CLOSE,
            int32_t& IER);
// Walks the blocks and their lines. MODE 1 starts at the first block, 2
// moves to the next block, 0 reads the next line; MODE is 0 on return.
// At a new block ROW and HEADER are its text row and header record,
// LAST tells whether it is the last block to walk (the last closed one, or
// the open one when none is closed), BLOCKEND that it has no (more) lines.
// LINEREAD: a line was read into LLINE and LLTXT of LBLCOM. A read error or
// a damaged store is reported and ends the walk (LAST and BLOCKEND set).
void GETLBL(int32_t& MODE, int32_t& ROW, bool& LAST, bool& BLOCKEND, bool& LINEREAD,
            int32_t& HEADER);
// Copies the last closed block into the plot page being recorded, once: a
// label block pen record (pen 10, x its number of lines, y its row), then
// one label text record per line. A block with row 0 is never copied.
void SVGLBL();
// Reads a label block of a plot page back into the store: the N label text
// records that follow the page's pen-10 record on unit 85 become lines 1..N
// of the open block, which is closed with ROW. NOUT: the page records it
// read (N unless the page is damaged); PRESENT: NOUT above 0. A count
// outside 0..kMaxLabelLines is refused with a report and nothing read; a
// record that is not a label text record ends the block early, with a
// report, and is left on the page for the caller to read next. Used by the
// page replay (SEEPAG, RSTPRT) for every pen-10 record.
void RSTLBL(int16_t N, int16_t ROW, int16_t& NOUT, bool& PRESENT);
// Resets the request list (NLREQ) and the label flags (LLBREC, LBLSTA of
// LBLIDS) and rewinds the label log to behind its start line.
void CLBLFLG();
// Appends ITEM (1..kMaxTempLines) with TEXT (cut to 127 characters) to the
// temporary label file; a full file refuses the line with a report.
void STMPLBL(int32_t ITEM, std::string_view TEXT);
// Reads the temporary lines back: MODE 1 starts, 0 reads the next. On
// return MODE is 0 (an item delivered, more follow), -1 (the last item
// delivered; the file is then emptied and closed) or -2 (no item: no lines,
// the file cannot be opened, or a damaged line, reported; the file is
// emptied).
void GTMPLBL(int32_t& MODE, int32_t& ITEM, std::string& TEXT);

}  // namespace zlv
