// The parcel of a point sounding and the levels of its path: the parcel
// choice (LIFTST with PMAX and MEAN), the convective condensation level
// (CCLPAR), the level of free convection (FREECL) and the equilibrium
// level (EQLEV). The lifting condensation level is TPZLCL's
// (thermo_parcel.h).
//
// The point sounding: P (hPa, strictly decreasing), Z (m above sea level),
// T and TD (Celsius, TD <= T), N levels from the ground up, no missing
// values (cape_cin.h builds it so). Indices in comments are 1-based.
//
// Every routine returns whether it found its result; a result that is not
// found is kMissingField (9.9E31) in every output. The routines keep no
// state, so columns can be worked on concurrently.
#pragma once

#include <cstdint>
#include <span>

#include "diagnostics/parcel_settings.h"

namespace zlv {

// The parcel PP (hPa), TP, TDP (Celsius) by the parcel choice IPARCL of
// SETTINGS: 0 PMAX, 1 the lowest level, 2 MEAN, 3 level KPAR (1-based; not
// found when outside 1..N). Any other choice: not found.
bool LIFTST(std::span<const float> p, std::span<const float> t, std::span<const float> td,
            int32_t n, int32_t kpar, float& pp, float& tp, float& tdp,
            const ParcelSettings& settings);

// The most unstable parcel of the lowest 150 hPa: the point of highest
// wet-bulb potential temperature (OW) in 1-hPa steps, T and TD linear in
// pressure; among equal values the lowest. One level: that level.
bool PMAX(std::span<const float> p, std::span<const float> t, std::span<const float> td,
          int32_t n, float& pp, float& tp, float& tdp);

// The mixed-layer parcel of the lowest 100 hPa: the mean potential
// temperature and relative humidity of the levels in the layer and its
// top, the parcel placed where the sounding's potential temperature first
// reaches the mean (1-hPa steps, at most 100 per layer), its dew point from
// the mean humidity. Not found when the sounding is less than 100 hPa deep
// or the mean is not reached.
bool MEAN(std::span<const float> p, std::span<const float> t, std::span<const float> td,
          int32_t n, float& pp, float& tp, float& tdp);

// The convective condensation level of the mixing ratio W (g/kg): where the
// mixing-ratio line meets the temperature curve, by halving between the
// two levels that bracket it (at most 100 halvings, to 0.05 K). PCCL (hPa),
// TCCL (Celsius), HCCL (m, linear in ln p).
bool CCLPAR(float w, std::span<const float> p, std::span<const float> z,
            std::span<const float> t, int32_t n, float& pccl, float& tccl, float& hccl);

// OS(TLCL, PLCL), the saturated adiabat of a parcel from its condensation
// level: the LFC and EL searches and the areas of one point each ask for
// the same one, so each thread keeps the last one worked out.
float lcl_adiabat(float tlcl, float plcl);

// The temperature of the parcel whose condensation level is (PLCL, TLCL)
// at P at or above it: its saturated adiabat OS(TLCL, PLCL) (Celsius),
// virtual (TV of saturated air) when VIRTUAL. kMissingField when the
// adiabat cannot be followed.
float parcel_temperature(float os, float p, bool virtual_t);

// The level of free convection: from the LCL upward in 1-hPa steps, the
// first point where the parcel on its saturated adiabat is at least as
// warm as the environment (T linear in ln p; virtual temperatures, TV in
// Celsius, when LVTMP of SETTINGS is set). PLFC (hPa), TLFC and TDLFC the
// environment's there (Celsius). Not found when the parcel stays colder up
// to 5 hPa below the top, or no level lies above the LCL (BADSOUNDING then
// true; else false).
bool FREECL(std::span<const float> p, std::span<const float> t, std::span<const float> td,
            int32_t n, float plcl, float tlcl, float& plfc, float& tlfc, float& tdlfc,
            bool& badsounding, const ParcelSettings& settings);

// The equilibrium level: the highest 1-hPa step above the LCL and below the
// top level at which the parcel is at least as warm as the environment (T
// linear in pressure; virtual as in FREECL). PEQL (hPa), TEQL, TDEQL the
// environment's (Celsius).
bool EQLEV(std::span<const float> p, std::span<const float> t, std::span<const float> td,
           int32_t n, float plcl, float tlcl, float& peql, float& teql, float& tdeql,
           const ParcelSettings& settings);

}  // namespace zlv
