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
#pragma once

#include <cstdint>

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
};

// Rewrites "TSCT.INF". Returns 0, or the status of the failed open or write.
int write_tsct_info(const TsctInfo& info);

// Reads "TSCT.INF" into INFO record by record; a record that fails to read
// leaves it and the records after it as they were. Returns the number of
// records read (0 .. 3); 0 also when the file cannot be opened.
int read_tsct_info(TsctInfo& info);

}  // namespace zlv
