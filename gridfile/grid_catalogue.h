// The catalogue of numbered grids: grid description words of a grid number.
#pragma once

#include <cstdint>

#include "gridfile/projections.h"

namespace zlv {

// Fills KGDS from the built-in catalogue of GRIB grid numbers. IER 0, or 1
// for a number not in the catalogue (words 1 to 18 then zero).
void W3FI71(int32_t GRIDNUM, Kgds& KGDS, int32_t& IER);

// Number of grid numbers in the catalogue and the grid number of entry k.
int grid_catalogue_size();

int32_t grid_catalogue_number(int k);

}  // namespace zlv
