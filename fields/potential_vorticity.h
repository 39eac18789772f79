// Potential vorticity of a layer between two pressure levels (CALCPV) or
// two isentropic surfaces (CALCIPV), and its advection by the layer-mean
// wind. Both give potential vorticity units: 1 PVU = 1E-6 K m2 kg-1 s-1;
// the advection words give PVU per second.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "fields/dynamic_fields.h"

namespace zlv {

// Missing value of the potential vorticity grids.
inline constexpr float kPvMissing = 1.0e37f;

// The layer CLVL1..CLVL2 of FLDSPEC (pressure codes, hPa) into slot NSTK
// of G. WORD: "PVTA", "PVTE", "PVTS" the Ertel potential vorticity of the
// layer with potential, equivalent potential (from the dew point) or
// saturated equivalent potential temperature; "PVAA", "PVEA", "PVSA" its
// advection. The slots above NSTK are the work space; the grids below stay.
// Points with a missing input, no pressure depth or on the border (the
// advection) hold 1E37. CLVL and the level operator of FLDSPEC are kept.
// 0, or kFieldAbsent when an input could not be fetched (at an hour of map
// fields only, say): no point then has a value.
int32_t CALCPV(std::span<float> G, int32_t NSTK, int32_t NX, int32_t NY, const Word& WORD,
              const DynamicSources& src = grid_file_sources());

// The layer between the isentropic surfaces CLVL1 and CLVL2 ("I" + three
// digits, kelvin) into slot NSTK of G: "IPVO" the potential vorticity
// -g (zeta + f) dtheta/dp of the layer, "IPVA" its advection. Work space and
// missing values as CALCPV; where MAKTHT cannot place a surface, or a
// surface meets the ground (the surface pressure of FLDSPEC's hour), the
// result is missing. 0, or kFieldAbsent when MAKTHT could not make one of
// the surfaces or the file lacks a map grid: no point then has a value.
int32_t CALCIPV(std::span<float> G, int32_t NX, int32_t NY, int32_t NSTK, const Word& CLVL1,
                const Word& CLVL2, const Word& WORD,
                const DynamicSources& src = grid_file_sources());

}  // namespace zlv
