// Point-by-point grid operators of the calculator.
//
// Grids are NX by NY single-precision values, column index fastest: point
// (i, j), both 1-based, is value (j-1)*NX + i - 1. A window I1..I2, J1..J2
// bounds the columns and rows an element operator treats; points outside it
// are never touched. The window is clipped to the grid, and an operator whose
// grids are shorter than NX*NY values does nothing, so no call can reach
// past a grid.
//
// Missing values: an output point that cannot be formed gets 1E30. Inputs
// above 1E25 count as missing for the arithmetic operators, above 1E29 for
// GMATH, above 1E30 for MAXMIN and above 1E20 for the vector products. A
// result that overflows single precision (or any non-finite result) is
// written as 1E30 as well, so no operator ever produces an infinity or NaN.
//
// Input and output may be the same grid for every element operator.
//
// Stack operators take the whole work array G with the depth NSTK (slot k,
// 1-based, starts at value (k-1)*NX*NY), combine the top slots, lower NSTK
// and name their result slots in NAMES. They treat the whole grid whatever
// window they are given; status 0 on success, 11 when the stack holds too
// few grids (or does not fit in G), in which case nothing changes.
#pragma once

#include <cstdint>
#include <span>

#include "common/grid_stack.h"
#include "common/text.h"

namespace zlv {

// Missing value and thresholds of the calculator's operators.
inline constexpr float kCalcMissing = 1.0e30f;
inline constexpr float kCalcMissingTest = 1.0e25f;    // arithmetic operators
inline constexpr float kGmathMissingTest = 1.0e29f;   // GMATH
inline constexpr float kMaxMinMissingTest = 1.0e30f;  // MAXMIN
inline constexpr float kVectorMissingTest = 1.0e20f;  // VDOTPR, VCRSPR
inline constexpr float kTinyDivisor = 1.0e-25f;       // divisor clamp of GMLTDV

// ---- element operators -------------------------------------------------------

// Whole grid := c; then the first point is multiplied by 1.001.
void ACONST(std::span<float> g, int32_t nx, int32_t ny, float c);
// B := A + c.
void GADDC(std::span<const float> a, std::span<float> b, float c, int32_t nx, int32_t ny,
           int16_t i1, int16_t i2, int16_t j1, int16_t j2);
// B := A * c.
void GMULTC(std::span<const float> a, std::span<float> b, float c, int32_t nx, int32_t ny,
            int16_t i1, int16_t i2, int16_t j1, int16_t j2);
// C := A + B (s >= 0) or A - B (s < 0).
void GSUMDF(std::span<const float> a, std::span<const float> b, std::span<float> c, int16_t s,
            int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2);
// C := B * A (s >= 0) or A / B (s < 0, a divisor of magnitude 1E-25 or less
// taken as 1E-25 with its sign, +1E-25 for zero).
void GMLTDV(std::span<const float> a, std::span<const float> b, std::span<float> c, int16_t s,
            int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2);
// C := sqrt(A^2 + B^2 + 1E-36).
void GMGNTD(std::span<const float> a, std::span<const float> b, std::span<float> c, int32_t nx,
            int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2);
// B := f(A) for the function named by the word f ("SINE", "COSN", "TNGT",
// "ATAN", "ASIN", "ACOS", "ALOG", "LG10", "ABSV", "EXPP", "EX10", "INVS",
// "SQRT"); an unknown name gives 1E30. Points where A > 1E29 are not written.
void GMATH(std::span<const float> a, std::span<float> b, const Word& f, int32_t nx, int32_t ny,
           int16_t i1, int16_t i2, int16_t j1, int16_t j2);
// m > 0: every G >= v, m <= 0: every G < v is replaced by v (|m| <= 9) or by
// 1E30 (|m| > 9); values above 1E25 are left alone.
void GRPLAC(std::span<float> g, int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1,
            int16_t j2, float v, int16_t m);
// GRPLAC with v = +1E-25 (s >= 0) or -1E-25 (s < 0) and m = s.
void ZEROPM(std::span<float> g, int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1,
            int16_t j2, int16_t s);
// s > 0: A := max(A, B); s <= 0: A := min(A, B); points where either value
// exceeds 1E30 keep A.
void MAXMIN(std::span<float> a, std::span<const float> b, int32_t nx, int32_t ny, int16_t i1,
            int16_t i2, int16_t j1, int16_t j2, int16_t s);
// Whole grid: B := A; with w != 0 the old B goes to A (a swap).
void GCOPY(std::span<float> a, std::span<float> b, int32_t nx, int32_t ny, int32_t w);
void SGRCPY(std::span<float> a, std::span<float> b, int32_t nx, int32_t ny);
void SGRSWP(std::span<float> a, std::span<float> b, int32_t nx, int32_t ny);
// U2 := U1, V2 := V1 / the vectors (U1, V1) and (U2, V2) exchanged.
void VGRCPY(std::span<float> u1, std::span<float> v1, std::span<float> u2, std::span<float> v2,
            int32_t nx, int32_t ny);
void VGRSWP(std::span<float> u1, std::span<float> v1, std::span<float> u2, std::span<float> v2,
            int32_t nx, int32_t ny);
// OUT := the u grid (first NX*NY values) or the v grid (next NX*NY values)
// of a vector held as two consecutive grids; status 0 (11 if UV is short).
void XCMPNT(std::span<const float> uv, std::span<float> out, int32_t nx, int32_t ny,
            int32_t& status);
void YCMPNT(std::span<const float> uv, std::span<float> out, int32_t nx, int32_t ny,
            int32_t& status);

// ---- stack operators -----------------------------------------------------------

// second := top + second (s >= 0) or top - second (s < 0); NSTK - 1; the new
// top is named "SSUM" and the stack names are written to the run log.
void SSUMDF(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t s, int16_t i1,
            int16_t i2, int16_t j1, int16_t j2, int32_t& status, StackNames names);
// uL := uT +- uL, vL := vT +- vL; NSTK - 2; names "USUM", "VSUM".
void VSUMDF(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t s, int16_t i1,
            int16_t i2, int16_t j1, int16_t j2, int32_t& status, StackNames names);
// second := top * second (s >= 0) or top / second (s < 0); NSTK - 1; "SPDT".
void SMLTDV(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t s, int16_t i1,
            int16_t i2, int16_t j1, int16_t j2, int32_t& status, StackNames names);
// uL := uT * uL, vL := vT * vL (or the quotients uT / uL, vT / vL); NSTK - 2;
// names "UPDT", "VPDT".
void VMLTDV(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t s, int16_t i1,
            int16_t i2, int16_t j1, int16_t j2, int32_t& status, StackNames names);
// The vector below the top scalar multiplied by it; NSTK - 1; "UFLX", "VFLX".
void SVMLDV(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t i1, int16_t i2,
            int16_t j1, int16_t j2, int32_t& status, StackNames names);
// k = 1: drop the top (the u component stays); other k: swap second and top,
// then drop the top (the v component stays). Fewer than two grids: nothing.
void UVCOMP(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int32_t k);
// GL starts at slot NSTK-3 and holds the four grids uL, vL, uT, vT. Over the
// window uL := uL*uT + vL*vT (dot product) or uL*vT - vL*uT (vertical
// component of the cross product), 1E30 where any input exceeds 1E20;
// NSTK - 3.
void VDOTPR(std::span<float> gl, int32_t nx, int32_t ny, int32_t& nstk, int16_t i1, int16_t i2,
            int16_t j1, int16_t j2, int32_t& status);
void VCRSPR(std::span<float> gl, int32_t nx, int32_t ny, int32_t& nstk, int16_t i1, int16_t i2,
            int16_t j1, int16_t j2, int32_t& status);

}  // namespace zlv
