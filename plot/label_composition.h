// Label composition: the label lines of a picture, from the label words of
// its statement and the label log of the grids it fetched, stored as one
// block of the label store, copied into the plot page being recorded and
// drawn on the text rows.
//
// Label codes (each followed by one digit, the label line it fills):
//   LTM valid time(s)     LLL section end points   LSN station identifiers
//   LPL level or layer    LFL flight-level text    LMN grid identifier
//   LFO user title        LDN grid file name       LLN forecast hour
//   LFD run time of file  LWT label row (no text)  LND / LDE default labels
//   off / on (no text).
// Default lines, when a statement asks for none: 1 identification (field
// grid, level, layer, hours, file), 2 run date and the command line,
// 3 statistics of the field drawn (VERTAG ISTATL).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"

namespace zlv {

// Words of the command line that the interpreter has label line 2 show.
inline constexpr int32_t kLabelCommandWords = 13;

// Stores one label request of the statement: CODE its three letters, NUM
// its digit (the label line). A thirteenth request, a section code in the
// plan view or a plan-view code in a section is shown on row 1 for 3
// seconds and dropped.
void LBLCMD(std::string_view CODE, int32_t NUM);

// Composes, stores, copies and draws the labels of the statement just
// evaluated. IWRT 0: the statement drew nothing (the label log is read and
// the requests are dropped, nothing is stored). LWORDS, LDELIMS: the whole
// command line; NW the number of its words line 2 shows (13). R1..R4: 0 in
// the plan view; the latitudes and longitudes (west positive) of the two
// ends of a cross section; the latitude, longitude and the first and last
// hour of a time section. The block goes on the row a "LWT" request gives;
// otherwise on row 1 for the first picture of a frame, and for an overlay
// on the row below the lines of the frame's last block.
void WRTLBL(int32_t IWRT, std::span<const Word> LWORDS, std::span<const Delim> LDELIMS,
            int32_t NW, float R1, float R2, float R3, float R4);

// Default label lines 1 and 2 on row IROW, then the statistics line; each
// is stored only into a line of the open block that holds no text.
void WRTDEF(std::span<const Word> LWORDS, std::span<const Delim> LDELIMS, int32_t NW, float R1,
            float R2, float R3, float R4, int32_t IROW);

// The statistics line (nothing while ISTATL is 0): the version tag,
// "--N/X/MN/SD=" and the smallest, largest, mean and spread of FSTAT in
// nine columns each. TEXT receives it. MODE 1 writes it on the console row;
// otherwise it is stored as line 3 of the open block (APPEND, CLOSE as
// SAVLBL takes them).
void WRTSTS(std::string& TEXT, bool APPEND, bool& CLOSE, int32_t MODE);

// ISTART 1 and IEND the position of the last non-blank character of the
// first 40 characters of PATH (0 when they are blank).
void GETFNAM(std::string_view PATH, int32_t& ISTART, int32_t& IEND);

// One value of the statistics line in nine columns: scientific with two
// decimals (1.23E+05) for a magnitude above 1E-20 that is at most -10000,
// at least 100000 or below 0.1 in magnitude, otherwise fixed with two.
std::string statistics_value(float v);

// Forgets what the composition keeps between statements (the remembered
// grid line, the continuation switch, the label row, the vocabulary), as
// at program start.
void reset_label_composition();

// The text row the next picture's label lines of the frame start on (the
// rows above it are in use): 1 for the first picture of a frame.
int32_t next_label_row();

}  // namespace zlv
