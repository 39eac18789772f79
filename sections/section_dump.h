// The section grid written to the grid dump file "GRIDS.OUT" for a section
// statement that holds the word "DUMP", so that the section values can be
// taken into other programs.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "sections/section_drawing.h"

namespace zlv {

// When WORDS (1 .. NW) hold "DUMP": the values of the section points (the
// columns, in the section's order: from the first end, or from the latest
// hour) at the section levels (the rows, the first level of the list
// first), one dump of NX = points by NY = levels per half in use (NGRIDS 1:
// the first; 2 or more: both, u then v). Line 3 of each names the first
// and the last level (and, in a time section, the latest and the first
// hour). Then the positions of the columns as dumps of their own: a cross
// section's latitudes ("ALAT") and longitudes ("ALON", positive west), a
// time section's hours ("HOUR"). MODE: 'X' cross section, 'T' time
// section. NX, NY: the size of the model grids in memory (the map grids
// the positions are interpolated from).
void dump_section(std::span<const Word> words, std::span<const Delim> delims, int32_t nw,
                  int32_t ngrids, const SectionGridSize& n, char mode, int32_t nx, int32_t ny);

// While held (a section drawn again), dump_section writes nothing: the
// statements' dumps were written when they first ran.
void hold_section_dumps(bool held);

}  // namespace zlv
