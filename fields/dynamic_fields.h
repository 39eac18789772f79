// Front doors of the dynamic diagnostics: frontogenesis (CALCFRTG), the
// isallobaric wind (CALCISAL), the inertial-advective wind (CALCINAD), the
// Jacobian (CALCJCBN) and the Q-vector (QFVECTOR). Each checks the stack,
// fetches its fields and map grids, and hands the arithmetic to
// diagnostics/dynamics.h.
//
// Stack: slot k (1-based) of the work array G starts at (k-1)*NX*NY; NSTK is
// the number of grids on it, slot NSTK the top, the slots above it scratch.
// Fields of the current request of FLDSPEC (level CLVL, or the level
// operator; hour IFHR) come from GRDGET, which reports its own failures on
// the top text row and in the run log; the spacing grid "DMAP" and the
// Coriolis parameter "FFFF" come from MPFLTN. Each fetch lands in the slot
// named below with the slots after it as the request's scratch, and is
// copied out at once.
//
// Status (IER): 0 success. Any other value means the grids on the stack are
// as they were (scratch slots above the top may have been written) and NSTK
// is as on entry; the reason is already on the top text row and in the run
// log (written by GRDGET for a field it could not supply, by the routine for
// everything else). So the interpreter's one rule is: status not 0 -> the
// statement fails ("NOT FOUND - TRY AGAIN" path), undoing only what it did
// itself before the call.
//
// What the interpreter does around each call (N = NSTK before the word):
//   "FRTG"  needs N >= 2 (u in slot N-1, v in slot N). Calls
//           CALCFRTG(U = OUT = slot N-1, V = slot N, B = slots from N to the
//           end of the stack, NX, NY, {}, N, IER). On 0 it lowers NSTK to
//           N-1: the frontogenesis is the top, keeping the u slot's name.
//           Scratch: slots 2N+1 to 2N+10 of the stack.
//   "ISAL"  raises NSTK to N+1, calls CALCISAL(G, NX, NY, NSTK, IER). On 0
//           NSTK is N+2: the isallobaric wind is the top vector, u in slot
//           N+1 named "UGEO", v in slot N+2 named "VGEO". On failure NSTK is
//           still N+1: the interpreter lowers it back to N. Scratch: slots
//           N+1 to N+9.
//   "INAD"  as "ISAL": raise to N+1, CALCINAD(G, NX, NY, NSTK, IER); on 0
//           NSTK is N+2 with the inertial-advective wind in slots N+1 (u)
//           and N+2 (v), not named; on failure lower back to N. Scratch:
//           slots N+1 to N+11.
//   "JCBN"  needs N >= 2. Calls CALCJCBN(G, NX, NY, NSTK, IER). On 0 NSTK
//           is N-1 and slot N-1 holds J(slot N-1, slot N), keeping its name.
//   "QVCT"  choice 2 (geostrophic wind of "HGHT"), "FVCT" choice 1 (stored
//           wind "UGRD", "VGRD"); another word ending in "VCT" keeps the
//           previous choice (0 before any: refused with status 14). Calls
//           QFVECTOR(G, NX, NY, choice, N, {}, {}, IER). On 0 it raises NSTK
//           to N+2: (Q1, Q2) in slots N+1 and N+2 (not named). Scratch: slots
//           N+1 to N+10 (choice 1) or N+12 (choice 2).
//
// CALCISAL and CALCINAD fetch at the two hours IFHR1 and IFHR2 of the pair
// with the time operator TIMOP set aside, and leave IFHR and TIMOP as they
// found them (a failed GRDGET drops TIMOP and LVLOP, as it always does).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "common/text.h"
#include "diagnostics/wind_operators.h"

namespace zlv {

// Statuses of the front doors besides 0 and the fetches' own statuses
// (GRDGET's 301 and others, MPFLTN's reader statuses).
inline constexpr int32_t kDynTooFewGrids = 11;    // too few grids, or no room for the slots used
inline constexpr int32_t kDynGridTooNarrow = 12;  // fewer than two columns or rows: no derivative
inline constexpr int32_t kDynSameHours = 13;      // ISAL: the hour pair spans no time
inline constexpr int32_t kDynNoWindChoice = 14;   // QFVECTOR: choice neither 1 nor 2

// Where the front doors get their inputs: the field request GRDGET for
// fields and MPFLTN for map grids (grid_file_sources()); tests hand in
// their own.
using MapFetch =
    std::function<void(std::span<float> grid, int32_t& n, const Word& name, int32_t& ier)>;
struct DynamicSources {
    FieldFetch field;  // GRDGET(code, grid and its scratch, NX, NY, ier)
    MapFetch map;      // MPFLTN(grid, number of values, code, ier)
};
const DynamicSources& grid_file_sources();

// Kinematic frontogenesis of "THTA" by the wind (U, V), in K/m per second
// times 1.08E10 (diagnostics/dynamics.h), into OUT (may be U). B: the base
// of the scratch slots; relative to it (B's first slot counted as slot 1)
// "THTA" is fetched into slot NSTK+2 and "DMAP" into slot NSTK+11, so B must
// hold NSTK+11 slots. X is not read. NSTK is read, not changed.
// IER: 0; 11 NSTK < 2 or B too short; 12; or a fetch's status.
void CALCFRTG(std::span<const float> U, std::span<const float> V, std::span<float> OUT,
              std::span<float> B, int32_t NX, int32_t NY, std::span<const float> X, int32_t NSTK,
              int32_t& IER, const DynamicSources& src = grid_file_sources());

// Isallobaric wind -(g/f^2) grad(dZ/dt) of "HGHT" at IFHR1 and IFHR2 of
// FLDSPEC, dt = (IFHR2 - IFHR1) * 3600 s with the analysis hour -1 counted
// as 0 (as the tendency operator counts it). NSTK on entry is the first free
// slot N: "HGHT" is fetched into N (first hour) and N+2 (second), "DMAP"
// into N+7, "FFFF" into N+8; the wind goes to N (u, "UGEO") and N+1 (v,
// "VGEO") and NSTK becomes N+1. IER: 0; 11 N < 1 or G cannot hold N+8
// slots; 12; 13 the hours give dt = 0; or a fetch's status.
void CALCISAL(std::span<float> G, int32_t NX, int32_t NY, int32_t& NSTK, int32_t& IER,
              const DynamicSources& src = grid_file_sources());

// Inertial-advective wind (1/f) k x (V1 . grad) V2, V1 the stored wind
// "UGRD", "VGRD" at IFHR1 (the advecting wind), V2 the stored wind at IFHR2
// (the advected wind; IFHR1 = IFHR2 gives the wind advecting itself). NSTK
// on entry is the first free slot N: V1 is fetched into N+3, N+4, V2 into
// N+5, N+6, "FFFF" into N+9, "DMAP" into N+10; the wind goes to N (u) and
// N+1 (v), not named, and NSTK becomes N+1. IER: 0; 11 N < 1 or G cannot
// hold N+10 slots; 12; or a fetch's status.
void CALCINAD(std::span<float> G, int32_t NX, int32_t NY, int32_t& NSTK, int32_t& IER,
              const DynamicSources& src = grid_file_sources());

// Jacobian J(A, B) = dA/dx dB/dy - dA/dy dB/dx of A in slot NSTK-1 and B in
// slot NSTK into slot NSTK-1; NSTK decreases by 1; names are not touched.
// "DMAP" is fetched into a work grid. IER: 0; 11 fewer than two grids; 12;
// or the fetch's status.
void CALCJCBN(std::span<float> G, int32_t NX, int32_t NY, int32_t& NSTK, int32_t& IER,
              const DynamicSources& src = grid_file_sources());

// Q-vector -(dV/dx . grad theta, dV/dy . grad theta) of "THTA" with the
// wind of CHOICE: 1 the stored wind "UGRD", "VGRD"; 2 the geostrophic wind
// of "HGHT" (missing where |f| < kMinCoriolis). With K = NSTK+1: "THTA" is
// fetched into K, the stored wind into K+1, K+2, "DMAP" into K+9, "FFFF"
// into K+10 (choice 2), "HGHT" into K+11 (choice 2); (Q1, Q2) in K/m per
// second go to K and K+1. NSTK is read, not changed; X and Y are not read.
// IER: 0; 11 B cannot hold the slots; 12; 14 another choice; or a fetch's
// status.
void QFVECTOR(std::span<float> B, int32_t NX, int32_t NY, int32_t CHOICE, int32_t NSTK,
              std::span<const float> X, std::span<const float> Y, int32_t& IER,
              const DynamicSources& src = grid_file_sources());

}  // namespace zlv
