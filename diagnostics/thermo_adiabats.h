// Saturated (pseudo-) adiabats and wet-bulb quantities: the saturated
// equivalent potential temperature of Stipanuk (1973) and the temperature
// on it, theta on a pseudo-adiabat of given theta-e, the wet-bulb
// temperature and the wet-bulb potential temperature, the Wobus function,
// and the pseudo-adiabatic lapse rate.
//
// Units: pressure in hPa; each entry names its temperature unit. Where one
// of these functions calls another it passes the unit the callee expects.
//
// Bad input gives kMissingField (9.9E31): a missing argument (magnitude
// above 1E30), a pressure of zero or below, a temperature at or below
// absolute zero, or a dew point above the temperature. Every iteration has a
// fixed pass limit; the entry says what it returns when it ends there.
#pragma once

#include <limits>
#include <span>

namespace zlv {

// Saturated equivalent potential temperature, Celsius, of T (Celsius) at P
// (hPa), Stipanuk (1973): TK (1000/P)^0.286 exp(2.6518986 ws/TK) - 273.16,
// TK = T + 273.16, ws the Nordquist saturation mixing ratio (g/kg).
// Missing where the air cannot be saturated (vapour pressure >= P).
float OS(float t, float p);

// Temperature, Celsius, at P (hPa) on the saturated adiabat OS (Celsius, as
// OS gives it); Stipanuk's halving search, 12 passes (last step 0.03 K),
// its result found from the two nodes next to the adiabat's temperature.
// Runs colder than a numerically integrated pseudo-adiabat with height:
// about 0.25 K by 700 hPa, up to 0.6 K by 300 hPa on warm adiabats.
float TSA(float os, float p);

// TSA, and in ES es_nordquist of its result + 273.16 (hPa), which the
// search's tree holds for every temperature it can give (kMissingField
// with a missing result).
float TSA(float os, float p, double& es);

// TSA(OS, P[k], ES[k]) into T[k] for the pressures of a path on the one
// adiabat OS, as many as the shortest span holds: each the value of its
// own call.
void TSA(float os, std::span<const float> p, std::span<float> t, std::span<double> es);

// Temperature, K, on the saturated adiabat THE (K: an OS value + 273.15)
// at P (hPa), from the first guess G (K; 0 for the built-in guess); Newton
// steps on OS. -9999 when 100 steps do not converge to 0.01 K.
float TMST(float the, float p, float g);

// Potential temperature, K, at P (hPa) on the pseudo-adiabat of equivalent
// potential temperature THE (K), from the first guess G (K; 0 or below 0.1
// for the built-in guess), to tolerance TOL (K, at least 0.01). At most 21
// secant passes; the last iterate is returned when they do not converge.
float THOTHE(float p, float the, float g, float tol);

// Wet-bulb temperature, Celsius, of T and TD (Celsius) at P (hPa):
// Normand's rule on Stipanuk's adiabats (the dry adiabat through T and the
// mixing-ratio line through TD meet at the condensation level, from which
// the saturated adiabat leads down to P).
float TW(float t, float td, float p);

// The OS (Celsius) of TW's condensation step for T and TD (Celsius) at P
// (hPa): the dry adiabat through T followed to where it meets the
// mixing-ratio line through TD within 0.5 K (at most 10 pressure steps),
// and OS there. TW follows it down to P.
float condensation_os(float t, float td, float p);

// condensation_os worked out with exp and log of a proven error
// (bounded_math.h) where every float it rounds to is decided: true with
// OS exactly condensation_os(T, TD, P); false where it cannot tell (a
// rounding not decided, or values outside the ranges it is proven on).
bool condensation_os_bounded(float t, float td, float p, float& os);

// Wet-bulb potential temperature, Celsius, of T and TD (Celsius) at P (hPa):
// the saturated adiabat through TW followed to 1000 hPa.
float OW(float t, float td, float p);

// OW for a search of its largest value: BOUND (start it at -infinity) holds
// the highest OS of a wet bulb that gave an OW so far. Returns OW(T, TD, P)
// where it may exceed every OW of the earlier calls with BOUND, and missing
// where it cannot (then the saturated-adiabat searches are skipped); the
// OW values returned are those OW gives.
float OW_above(float t, float td, float p, double& bound);

// condensation_os(T, TD, P) within kCondensationNearError (K), worked out
// in double without the floats it rounds to and without its logarithms
// and powers: for a search that needs the exact value only where this one
// does not tell. NaN outside -80 to 50 C, depressions up to 70 K and 100
// to 1100 hPa, an OS of 200 C or more, or where one of its passes' stop
// tests is not decided.
inline constexpr double kCondensationNearError = 2e-3;
double condensation_os_near(float t, float td, float p);
// The same for the points (T[k], TD[k], P[k]) into OS[k], as many as the
// shortest of the four spans holds: the tables are fetched once.
void condensation_os_near(std::span<const float> t, std::span<const float> td,
                          std::span<const float> p, std::span<double> os);

// The OS of the wet bulb that OW_above works out at P for a point whose
// condensation OS is NEAR within kCondensationNearError: true where every
// step of the wet bulb's search and the float of its OS are the same
// through that range (so OS is OW_above's), false where they are not
// shown to be.
bool wet_bulb_os_near(double near, float p, float& os);

// The most the OS of the wet bulb that OW_above works out can exceed the
// condensation OS at points of a temperature at most T_HI and a pressure
// within [P_LO, P_HI] (hPa) whose condensation OS lies within [OS_LO,
// OS_HI]: so OS_HI plus it bounds their OW's argument. +infinity where no
// bound is shown.
double wet_bulb_os_rise(double os_lo, double os_hi, float t_hi, float p_lo, float p_hi);

// An OS below which TSA at 1000 hPa gives at most OW (an OW as OW and TSA
// at 1000 hPa give it); -infinity where none is known.
double OS_below_OW(float ow);

// An OS below which TSA at 1000 hPa gives less than OW (an OW as OW and
// TSA at 1000 hPa give it); -infinity where none is known.
double OS_under_OW(float ow);

// An OS that the wet bulb's OS of OW_above exceeds at no point of a layer
// between (T0, TD0) at P0 and (T1, TD1) at P1 (Celsius, hPa), temperature
// and dew point straight in pressure between them, so TSA of it at 1000
// hPa bounds their OW: a bound for a block of search steps, so the search
// can pass over blocks that cannot hold its maximum. Missing where no bound
// can be given (then each point must be worked out). HINT, when given,
// holds what the last bound's search found (empty at first): this block's
// search starts from there.
struct LayerBoundHint {
    double u = std::numeric_limits<double>::quiet_NaN();  // ln P the last search ended at
    double theta = 0, lw = 0, d = 0, slope = 0, tk = 0, tmr_slope = 0;  // its lines and D there
};
float OS_layer_bound(float t0, float td0, float p0, float t1, float td1, float p1,
                     LayerBoundHint* hint = nullptr);

// The ends of a layer, (T0, TD0) at P0 and (T1, TD1) at P1, for the bounds
// of many layers at once.
struct LayerEnds {
    float t0, td0, p0, t1, td1, p1;
};
// OS_layer_bound of each layer of ENDS into OS, as many as the shorter span
// holds, each the value it gives without a hint (four layers at a time in
// the AVX2 lanes): for a search that lays out many blocks at once. HINT,
// when given, gets what the last layer's search found, for the bounds that
// follow.
void OS_layer_bound(std::span<const LayerEnds> ends, std::span<float> os,
                    LayerBoundHint* hint = nullptr);

// Wet-bulb temperature, K, of T and TD (K) at P (hPa) from the psychrometric
// equation A (T - Tw) = es(Tw) - e with A = 0.0006355 P; at most 10 Newton
// steps. (T + TD)/2 when TD >= T; T itself when T is below 100 K.
float MYTW(float t, float td, float p);

// The Wobus function, Celsius, of T (Celsius): the difference between the
// wet-bulb potential temperature of saturated and of dry air at potential
// temperature T (polynomial fit of Herman Wobus, as used by SHARP, Hart
// and Korotky 1991).
float WOBUS(float t);

// Wet-bulb potential temperature, Celsius, of T (K) at P (hPa) with dew
// point TD (K), by the Wobus method: theta - WOBUS(theta) + WOBUS(TL), with
// theta and the condensation temperature TL in Celsius.
float THW(float t, float p, float td);

// Wet-bulb potential temperature, Celsius, of saturated air at T (Celsius)
// and P (hPa): TMST at 1000 hPa of OS(T, P) + 273.15, back to Celsius.
// Missing when TMST does not converge.
float THWC(float p, float t);

// Pseudo-adiabatic lapse rate dT/dp, K per hPa, at P (hPa) and T (K)
// (e.g. Bakhshaii and Stull 2013), in double precision, with the Sonntag
// vapour pressure over water and L = 2501000 - 2370 t (J/kg, t in Celsius).
double PMALRRHS(float p, float t);

}  // namespace zlv
