// "TSCT.INF": the last time-section definition, kept in the working folder
// so that "TIME", the time-section form and the display-mode restore can
// return to it.
//
// Layout: three list-directed records on unit 27.
//   1  TLAT, TLON (degrees, longitude west positive; 99.99 99.99 after a
//      cancelled definition)
//   2  ILVSRC, ITMSRC, NPLVL, then the level-file and hour-file names as
//      four characters between apostrophes, one blank between the two
//   3  the station identifier between apostrophes (four blanks when the
//      point was given by latitude and longitude)
//   4  the section's level codes, NPLVL of them, each between apostrophes
//   5  the number of its forecast hours, then the hours, latest first
//   "TIME" redraws on the background drawn with these levels and hours, so
//   it takes them back whatever lists are in force by then (the readers of
//   records 1 to 3 alone are not disturbed by them)
#pragma once

#include <cstdint>
#include <vector>

#include "common/text.h"

namespace zlv {

inline constexpr const char* kTsctInfoFile = "TSCT.INF";

struct TsctInfo {
    float tlat = 0.0f;        // latitude of the point
    float tlon = 0.0f;        // longitude, west positive
    int16_t ilvsrc = 0;       // level-list kind
    int16_t itmsrc = 0;       // time-list kind
    int16_t nplvl = 0;        // number of levels
    Text<4> clvlfn = Text<4>::blanks();  // user level file name
    Text<4> chrsfn = Text<4>::blanks();  // user hour file name
    Text<4> ctsstn = Text<4>::blanks();  // station identifier of the point
    std::vector<Text<4>> levels;         // the level codes (record 4)
    std::vector<int16_t> hours;          // the forecast hours, latest first (record 5)
};

// Rewrites "TSCT.INF". Returns 0, or the status of the failed open or write.
int write_tsct_info(const TsctInfo& info);

// Reads "TSCT.INF" into INFO record by record; a record that fails to read
// leaves it and the records after it as they were. Returns the number of
// records read (0 .. 5); 0 also when the file cannot be opened. Record 4
// is read only when record 2 gave a count of 1 .. 25 levels.
int read_tsct_info(TsctInfo& info);

}  // namespace zlv
