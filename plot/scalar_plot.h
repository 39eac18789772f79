// The scalar plot driver: one grid drawn as contours, values, boxes or
// extremes markers in the plan view ("M"), a cross section ("X") or a time
// section ("T"), as a new frame on the map background or as an overlay.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// Draws GRID (NC by NR). WORK receives the copy that is drawn (at least
// NC*NR values). CINT: interval when its magnitude exceeds 1E-25, else CINTU.
// In section modes GRID is gap-filled in place. The sixth and ninth
// arguments are not used (callers pass 0 and 1).
void DOQCON(std::span<float> GRID, std::span<float> WORK, int32_t NC, int32_t NR, float CINT,
            float UNUSED6, const Word& CDOPT, const Word& CVOPT, int32_t UNUSED9, char MODE);
// Fills the missing values of a section grid in place, vertically in the
// logarithm of pressure of the level list, then horizontally.
void VFILL(std::span<float> GRID, int32_t NC, int32_t NR);

// Forgets the driver's run memory (the pressure table of VFILL).
void reset_scalar_plot_state();

}  // namespace zlv
