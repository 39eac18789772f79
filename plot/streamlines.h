// Streamlines of a pair of wind component grids: lines that follow the
// flow, seeded cell by cell, traced forwards and backwards from each seed,
// kept apart from each other and carrying arrowheads spaced along them.
// The tuning values come from "USER\STREAMLN.DAT".
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zlv {

inline constexpr std::string_view kStreamlineFile = "USER\\STREAMLN.DAT";
inline constexpr int kStreamBufferPoints = 100;   // points of one drawn piece
inline constexpr int kStreamRingPoints = 5555;    // stored line points

// STRMCOM: the state shared by the streamline routines. It is set up afresh
// by every STRMLN call and means nothing between calls.
struct StrmCom {
    // Settings (grid units unless noted).
    float SLSTEP = 0.33f;   // step length of the tracing
    float SLR4 = 0.67f;     // stagnation distance over SLMOD steps
    float SLNEAR = 0.5f;    // nearness limit between lines
    float SLSEP = 1.5f;     // arrowhead spacing unit (seed clearance x spacing factor)
    float SLARRW = 0.25f;   // arrowhead size
    int32_t SLMOD = 35;     // steps between two stagnation checks

    // SLBUF: the piece of line waiting to be drawn, 0-based grid positions.
    struct Buffer {
        int32_t NPTS = 0;                                // points held
        std::array<float, kStreamBufferPoints> X{};      // x list
        std::array<float, kStreamBufferPoints> Y{};      // y list
    } SLBUF;

    // SLCUR: the tracing state; positions 1-based (grid point (i, j) at x = i, y = j).
    struct Cursor {
        float OFFX = -1.0f, OFFY = -1.0f;  // drawing offsets to the 0-based form
        int32_t IMIN = 1, IMAX = 0;        // column bounds (cells up to IMAX - 1)
        int32_t JMIN = 1, JMAX = 0;        // row bounds (cells up to JMAX - 1)
        int32_t I = 0, J = 0;              // current cell
        float X = 0.0f, Y = 0.0f;          // current position
        float DU = 0.0f, DV = 0.0f;        // last step increments
    } SLCUR;

    // SLXLST, SLYLST: ring of stored line points, the first position in
    // every cell a line has entered (slot k at index k - 1).
    std::array<float, kStreamRingPoints> SLXLST{};
    std::array<float, kStreamRingPoints> SLYLST{};

    // SLCNT: the ring's counters (ring slots are 1-based).
    struct Counters {
        int32_t N = 0;                       // points stored, at most NSIZE
        int32_t NSIZE = kStreamRingPoints;   // ring size
        int32_t C = 0;                       // slot of the newest point
        int32_t O = 0;                       // first slot of the protected stretch
        int32_t E = 0;                       // cells entered in the current pass
        float TINY = 1.0e-36f;               // length of a calm vector
    } SLCNT;
};

// Draws the streamlines of U (component along the columns) and V (along the
// rows), NC by NR grids with the column index fastest, through CTRANS and
// PLOT. U and V are rescaled in place: every usable vector gets the length
// SLSTEP; missing points (near -9999, above 1E25 in magnitude, NaN) are
// left as they are. Nothing is drawn when NC or NR is below 2 or the grids
// hold fewer than NC x NR values.
void STRMLN(std::span<float> U, std::span<float> V, int32_t NC, int32_t NR);

// The state the last STRMLN call left (tests).
const StrmCom& streamline_state();

}  // namespace zlv
