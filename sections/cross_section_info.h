// "XSCT.INF": the last cross-section definition, kept in the working folder
// so that "CROS", the cross-section form and the display-mode restore can
// return to it.
//
// Layout: three list-directed records on unit 27.
//   1  latitude and longitude of the first end, then of the second end
//      (degrees, longitudes west positive); 99.99 as the first latitude
//      marks a cancelled definition
//   2  the level-list kind ILVSRC, the number of levels NPLVL and the user
//      level file name CLVLFN (four characters between apostrophes)
//   3  the station identifiers of the two ends, each between apostrophes,
//      one blank between them (blanks when the ends were given by
//      latitude and longitude)
//   4  the section's level codes, NPLVL of them, each between apostrophes:
//      "CROS" redraws on the background drawn with these levels, so it
//      takes them back whatever list is in force by then (the readers of
//      records 1 to 3 alone are not disturbed by it)
#pragma once

#include <cstdint>
#include <vector>

#include "common/text.h"

namespace zlv {

inline constexpr const char* kXsctInfoFile = "XSCT.INF";

struct XsctInfo {
    float lat1 = 0.0f, lon1 = 0.0f;   // first (left) end
    float lat2 = 0.0f, lon2 = 0.0f;   // second (right) end
    int16_t ilvsrc = 0;               // level-list kind
    int16_t nplvl = 0;                // number of levels
    Text<4> clvlfn = Text<4>::blanks();  // user level file name
    Text<4> stn1 = Text<4>::blanks();    // station identifiers of the ends
    Text<4> stn2 = Text<4>::blanks();
    std::vector<Text<4>> levels{};       // the level codes (record 4)
};

// Rewrites "XSCT.INF". Returns 0, or the status of the failed open or write.
int write_xsct_info(const XsctInfo& info);

// Reads "XSCT.INF" into INFO record by record; a record that fails to read
// leaves it and the records after it as they were. Returns the number of
// records read (0 .. 4); 0 also when the file cannot be opened. Record 4
// is read only when record 2 gave a count of 1 .. 25 levels.
int read_xsct_info(XsctInfo& info);

}  // namespace zlv
