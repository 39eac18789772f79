// CAPE, CIN and the parcel quantities of a whole grid from the parcel
// sounding array (fields/sounding_assembly.h): at every point the point
// sounding, the parcel (parcel_levels.h), its lifting condensation level
// (TPZLCL), convective condensation level, level of free convection and
// equilibrium level, and the positive and negative areas.
//
// SNDARR notation: value (i, j, plane q, level l), all 0-based, at
// i + NX (j + NY (q + 10 l)); planes 0..3 pressure (hPa), height (m above
// sea level), temperature and dew point (Celsius, or kelvin above 180).
//
// The options IOPT and their results (kMissingField where the quantity
// does not exist at a point):
//   1 CAPE (J/kg; -1.0 where there is none)   -1 CIN (J/kg, <= 0; 1.0 where
//   there is none)   2-7 the parcel: pressure, temperature, dew point,
//   height, potential temperature, saturated equivalent potential
//   temperature   8-14 the LCL: pressure, height above the parcel's start,
//   temperature, dew point, saturation mixing ratio (g/kg), potential and
//   saturated equivalent potential temperature   15-19 the CCL: pressure,
//   temperature, height, potential and saturated equivalent potential
//   temperature   20-25 the LFC: pressure, temperature, dew point, height,
//   potential and saturated equivalent potential temperature   26-29 the
//   EL: pressure, temperature, dew point, height   30 the height at which
//   the parcel's energy is used up above the EL (EMPL).
// Temperatures in Celsius, potential temperatures in K, heights in m above
// sea level (feet with LFEET, except option 30).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/constants.h"
#include "common/text.h"
#include "diagnostics/parcel_settings.h"

namespace zlv {

inline constexpr int32_t kMaxSoundingLevels = 500;
inline constexpr int32_t kSoundingPlanes = 10;
inline constexpr float kNoCape = -1.0f;  // CAPE where there is none
inline constexpr float kNoCin = 1.0f;    // CIN where there is none

// The parcel quantities, by their option codes IOPT (see above).
enum class ParcelQuantity : int32_t {
    Cin = -1,
    Cape = 1,
    ParcelPressure = 2, ParcelTemperature, ParcelDewPoint, ParcelHeight, ParcelTheta,
    ParcelThetaES,
    LclPressure = 8, LclHeight, LclTemperature, LclDewPoint, LclMixingRatio, LclTheta, LclThetaES,
    CclPressure = 15, CclTemperature, CclHeight, CclTheta, CclThetaES,
    LfcPressure = 20, LfcTemperature, LfcDewPoint, LfcHeight, LfcTheta, LfcThetaES,
    ElPressure = 26, ElTemperature, ElDewPoint, ElHeight,
    MaximumParcelLevel = 30,
};

// The parcel codes of the command language and the quantity each one asks for.
struct ParcelWord {
    std::string_view word;
    ParcelQuantity quantity;
};
inline constexpr ParcelWord kParcelWords[] = {
    {"CPOS", ParcelQuantity::Cape},           {"CNEG", ParcelQuantity::Cin},
    {"PLPL", ParcelQuantity::ParcelPressure}, {"TLPL", ParcelQuantity::ParcelTemperature},
    {"DLPL", ParcelQuantity::ParcelDewPoint}, {"HLPL", ParcelQuantity::ParcelHeight},
    {"THLP", ParcelQuantity::ParcelTheta},    {"TELP", ParcelQuantity::ParcelThetaES},
    {"PLCL", ParcelQuantity::LclPressure},    {"HLCL", ParcelQuantity::LclHeight},
    {"TLCL", ParcelQuantity::LclTemperature}, {"DLCL", ParcelQuantity::LclDewPoint},
    {"MLCL", ParcelQuantity::LclMixingRatio}, {"THLC", ParcelQuantity::LclTheta},
    {"TELC", ParcelQuantity::LclThetaES},     {"PCCL", ParcelQuantity::CclPressure},
    {"TCCL", ParcelQuantity::CclTemperature}, {"HCCL", ParcelQuantity::CclHeight},
    {"THCC", ParcelQuantity::CclTheta},       {"TECC", ParcelQuantity::CclThetaES},
    {"PLFC", ParcelQuantity::LfcPressure},    {"TLFC", ParcelQuantity::LfcTemperature},
    {"DLFC", ParcelQuantity::LfcDewPoint},    {"HLFC", ParcelQuantity::LfcHeight},
    {"THLF", ParcelQuantity::LfcTheta},       {"TELF", ParcelQuantity::LfcThetaES},
    {"PEQL", ParcelQuantity::ElPressure},     {"TEQL", ParcelQuantity::ElTemperature},
    {"DEQL", ParcelQuantity::ElDewPoint},     {"HEQL", ParcelQuantity::ElHeight},
    {"MPCL", ParcelQuantity::MaximumParcelLevel},
};

// The quantity of a parcel code; none for any other word.
constexpr std::optional<ParcelQuantity> parcel_quantity_of(std::string_view word) {
    for (const ParcelWord& w : kParcelWords)
        if (w.word == word) return w.quantity;
    return std::nullopt;
}

// One point's sounding, from the ground up in pressure order: the surface,
// the boundary layers and the pressure levels above the ground interleave.
// Left out are levels with a missing or non-finite pressure, height,
// temperature or dew point, levels below the ground (a pressure above the
// first listed level's, the surface's when the list starts with it) and
// the later listed of two levels at one pressure. A dew point above the
// temperature is taken as saturation (TD = T).
struct PointSounding {
    std::array<float, kMaxSoundingLevels> p, z, t, td;
    int32_t n = 0;
    int32_t kpar = 0;  // 1-based level of the user's parcel; 0 when not kept
};

// The point sounding at (I, J) (0-based) of SNDARR with NSND levels; KPAR
// the 1-based sounding level of the user's parcel (0 for none).
void point_sounding(std::span<const float> sndarr, int32_t nsnd, int32_t nx, int32_t ny,
                    int32_t i, int32_t j, int32_t kpar, PointSounding& s);

// Everything known of one point's parcel after the steps up to the option.
struct ParcelPoint {
    float value = 0.0f;      // the option's result
    bool bad_sounding = false;  // no sounding level above the LCL
    std::vector<std::string>* trace = nullptr;  // debug-trace lines, when wanted
    bool both_areas = false;  // options 1 and -1: work out CAPE and CIN together
    float cape = kNoCape;     // with both_areas: the CAPE and the CIN of the point
    float cin = kNoCin;
};

// How far along its path a parcel is followed: its start, the LCL, the
// CCL, the LFC, the EL.
enum class ParcelStage { Parcel, Lcl, Ccl, Lfc, El };

// The levels of one point's parcel path, as far as they were followed and
// found (each flag false: not found, its values unset).
struct ParcelLevels {
    bool parcel = false;  // the start: hPa, Celsius, m above sea level
    float pp = 0, tp = 0, tdp = 0, zp = 0;
    bool lcl = false;  // the LCL: hPa, m above the start, Celsius, g/kg
    float plcl = 0, zlcl = 0, tlcl = 0, tdlcl = 0, wlcl = 0;
    bool ccl = false;  // the CCL: hPa, Celsius, m above sea level
    float pccl = 0, tccl = 0, hccl = 0;
    bool lfc = false;  // the LFC: hPa, the environment's Celsius, m above sea level
    bool bad_sounding = false;  // no sounding level above the LCL
    float plfc = 0, tlfc = 0, tdlfc = 0, hlfc = 0;
    bool el = false;  // the EL: hPa, the environment's Celsius, m above sea level
    float peql = 0, teql = 0, tdeql = 0, heql = kMissingField;
};

// The parcel of the point sounding S and its levels up to UPTO (the CCL is
// followed only for UPTO Ccl; the LFC and EL need the LCL, the EL the LFC).
ParcelLevels parcel_path_levels(const PointSounding& s, ParcelStage upto,
                                const ParcelSettings& settings);

// The result of the quantity Q for the point sounding S.
float parcel_quantity(const PointSounding& s, ParcelQuantity q, ParcelPoint& out,
                      const ParcelSettings& settings);

// A parcel and the levels of its path: the start (hPa, Celsius, m above
// sea level), the LCL, and the LFC and EL with the environment's
// temperature and height there (PEQL kMissingField when there is no EL).
struct ParcelPath {
    float pp, tp, tdp, zp;
    float plcl, tlcl;
    float plfc, tlfc, hlfc;
    float peql, teql, heql;
};

// The energies of a parcel; kNoCape, kNoCin and kMissingField where they
// are not worked out or do not exist.
struct Energies {
    float cape = kNoCape;
    float cin = kNoCin;
    float mpcl = kMissingField;
};

// The areas of the parcel PATH in the point sounding S: CAPE for
// IOPT >= 0, CIN for IOPT <= 0, MPCL for IOPT 30. With LVTMP of SETTINGS the
// buoyancy is that of the parcel's virtual temperature (its own mixing
// ratio below the LCL, saturated above) against the environment's.
Energies ENERGY(const ParcelPath& path, const PointSounding& s, int32_t IOPT,
                const ParcelSettings& settings, std::vector<std::string>* trace = nullptr);

// Positive area (J/kg) from the LFC to the EL (the profile's last point
// when PEQL is not below 99998) of the parcel on the saturated adiabat OSL
// (Celsius): g dz (thP - thE)/thE summed where the parcel is warmer, the
// path refined to 25 layers at least. PROF*: the environment from the LFC
// up, COUNT points. VIRTUAL: the parcel's virtual temperature (PROFT the
// environment's). Below 1 J/kg: kNoCape.
float POSAREA(float PLFC, float PEQL, float TLFC, float TEQL, float HLFC, float HEQL, float OSL,
              std::span<const float> PROFP, std::span<const float> PROFZ,
              std::span<const float> PROFT, int32_t COUNT, bool VIRTUAL = false);

// Negative area (J/kg, <= 0) from the parcel's start to the LFC: on its dry
// adiabat THP (Celsius) up to the LCL, on its saturated adiabat OSL above.
// PROF*: the environment from the start up with the LCL point in it.
// VIRTUAL: THP is the virtual potential temperature and the parcel above
// the LCL its virtual temperature (PROFT the environment's).
float NEGAREA(float PLCL, float PLFC, float HLFC, float TLFC, float THP, float OSL,
              std::span<const float> PROFP, std::span<const float> PROFZ,
              std::span<const float> PROFT, int32_t COUNT, bool VIRTUAL = false,
              std::vector<std::string>* trace = nullptr);

// Option IOPT at every point of GRID (NX x NY) from SNDARR with NSND
// levels, with the parcel, its level and the other settings of SETTINGS.
// Columns run in parallel (column_threads.h); the progress line
// is written on the top text row.
//
// CAPE and CIN (options 1 and -1) are worked out together, and both grids
// are kept with the sounding values, the grid size, the parcel level and
// choice, the virtual-temperature setting and the number of threads that
// made them: a later call for either with all of these the same takes the
// kept grid (the progress line then shows 100% at once). The debug trace
// always works the points out.
void CALCCAPE(std::span<float> GRID, std::span<const float> SNDARR, int32_t NSND, int32_t NX,
              int32_t NY, int32_t IOPT, const ParcelSettings& settings);

// Forgets the kept CAPE and CIN grids (benchmarks that time the work).
void forget_kept_cape_cin();

}  // namespace zlv
