// The pen primitive: every line, dot and marker of the drawing side goes
// through PLOT (unit-square coordinates) or PLOTPX (pixels); while a plot
// page is recorded each call also appends one pen record (plot_page.h).
//
// Coordinates: the unit square has x from 0 (left) to 1 (right) and y from
// 0 (bottom) to 1 (top); pixels have column 0 at the left and row 0 at the
// top, IXMAX and IYMAX of SCRNGEO the largest column and row.
#pragma once

#include <cstdint>

namespace zlv {

// Largest pixel coordinate that passes the pen unchanged; a segment that
// reaches beyond is clipped in floating point to this guard box (well
// inside the 2-byte range) before it becomes 2-byte pixels.
inline constexpr int kPenGuard = 16383;

// Pen codes: 3 move, 2 draw, 4 (and 0, 1, negative) one pixel, above 4
// nothing drawn (page records only), 999 nothing at all.
void PLOT(float x, float y, int16_t ipen);
// The same with pixel coordinates (column, row from the top); pen 18 puts
// the frame marker (IXMAX + 1, IYMAX + 1) whatever X and Y are.
void PLOTPX(float x, float y, int16_t ipen);
// Start of a new frame: restarts the page being recorded, clears LNDFLG,
// and logs the window's pixel size at the first call of the run.
void PLOTS();

// A new display area was set up (its map background is new and the window
// shows no picture of it yet): the next plot starts a new frame even when
// its statement is an overlay. PLOTS clears the request.
void request_new_frame();
bool new_frame_requested();
// A section set-up cleared the window for its own frame: the request is met.
void clear_new_frame_request();

// Restores the pen's own state for a new run (tests).
void reset_pen_state();

}  // namespace zlv
