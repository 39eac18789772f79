// Grid values, extremes markers and boxes at the grid points, the two stroke
// fonts they are drawn with (digits "-+0123456789" and the letters "LHXN"),
// and three small grid listings.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/text.h"

namespace zlv {

// Values, markers or boxes of A (NC by NR; 9.8E25 and above missing).
// SZ: character size (negative: boxes of that magnitude); XOFF, YOFF: offset
// in column and row spacings; CINT is not used.
void PRTVAL(std::span<const float> A, int32_t NC, int32_t NR, float CINT, float SZ, float XOFF,
            float YOFF, const Word& CDOPT, const Word& CVOPT);
// Minimum and maximum of columns I1..I2, rows J1..J2 of A (rows of NX
// values) on text row 1; the seventh argument is not used.
void PRTMXN(std::span<const float> A, int32_t NX, int16_t I1, int16_t I2, int32_t J1,
            int32_t J2, float UNUSED = 0);
// The window listed in the run log under the words W1 and W2.
void PRTGRD(std::span<const float> A, int32_t NX, int32_t I1, int32_t I2, int32_t J1, int32_t J2,
            const Word& W1, const Word& W2);
// Looks for the first of N values whose magnitude is at least 1E-20.
void PRTCHK(std::span<const float> A, int32_t N);

// The value-marker words that mark extremes: "HILO", "MXMN" and the words
// beginning with "MAX", "MIN", "HII" or "LOW".
bool is_marker_word(const Word& CVOPT);

// What the values PRTVAL draws next in a section stand for, so that they
// read as the numbers they are. Set by the section drawing around its axis
// labels, Plain again after them.
enum class AxisValues {
    Plain,       // rounded to whole numbers (positions, the fields' values)
    Longitudes,  // west positive within -180 .. 180: "160E", "10W", "0", "180"
    Levels,      // the level values of the left axis: a half keeps its point ("0.5")
};
void set_axis_values(AxisValues kind);

// Forgets the remembered marker pixel size (new run, tests).
void reset_grid_values_state();

}  // namespace zlv
