// Entry points of the derived fields that the field request layer hands
// work to: the temperature and moisture derivations, the constant-height
// fields, the stability codes and the isentropic interpolation.
//
// Until each derivation is built, its stand-in in stand_ins.cpp writes
// a run-log line naming the code and the routine (" ... NOT BUILT YET") and
// returns a failure status, so the request fails as any absent field does;
// no stand-in ever returns a made-up grid. Where the routine first takes a
// stored field of the requested name (MIXR), the stand-in does that
// much for real, so a stored "DWPT" or "RELH" is still delivered. The
// pressure and the potential temperature are built (derived_fields.h).
//
// Every GRID argument starts at the routine's result plane; the planes
// after it are the routine's scratch, as the request layer lays them out.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/text.h"

namespace zlv {

// Status of a derivation that is not built yet.
inline constexpr int32_t kDerivationNotBuilt = 301;

// The moisture quantity NAME in plane 1.
void MIXR(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
          const Word& NAME, int32_t& IER);
// Virtual temperature (K) in TV from temperature T and pressure P.
void CALCVTEMP(std::span<float> TV, std::span<const float> T, std::span<const float> P,
               int32_t NX, int32_t NY, int32_t& IER);
// Wet-bulb temperature (MODE 1 K, 2 C, 3 F) in plane 1.
void CALCWBT(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
             int32_t MODE, int32_t& IER);
// Wet-bulb-zero pressure (MODE 1), temperature (2) or height (3) in plane 1.
void CALCWBZ(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
             int32_t MODE, int32_t& IER);
// Condensation pressure (MODE 1) or pressure minus it (MODE 2) in plane 1.
void CONDPR(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
            int32_t MODE, int32_t& IER);
// Dewpoint (C) in TD from mixing ratio W (kg/kg) and pressure P (hPa).
void DPTEMP(std::span<const float> W, std::span<const float> P, int32_t NX, int32_t NY,
            std::span<float> TD);
// Field NAME on the constant-height level LEVEL ("H" and three digits) in
// plane K of G.
void GETCONSTHGHT(const Word& NAME, std::span<float> G, int32_t K, int32_t NX, int32_t NY,
                  const Word& LEVEL, int32_t HOUR, int32_t& IER);
// Stability index or parcel quantity NAME in plane 1 of GRID.
void GETSTAB(const Word& NAME, std::span<float> GRID, int32_t NX, int32_t NY,
             const Word& LEVEL, int32_t HOUR, int32_t& IER);
// NAME interpolated to the isentropic surface THETA (three digits, kelvin)
// into plane K of GRID. ISTAT 0 success, 1 nothing calculated, 2 not enough
// data, 3 bottom pressure missing.
void MAKTHT(const Word& NAME, std::span<float> GRID, int32_t K, const Text<3>& THETA,
            int32_t HOUR, int32_t NX, int32_t NY, int32_t& ISTAT);

// The run-log line of a stand-in: " <what> NOT BUILT YET".
void derivation_not_built(std::string_view what);

}  // namespace zlv
