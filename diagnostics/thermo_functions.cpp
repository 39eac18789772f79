// Potential temperature and its inverse by Poisson's equation for a dry
// adiabatic process (e.g. Wallace and Hobbs 2006, Atmospheric Science, ch. 3):
//   theta = T (p0/p)^kappa,   T = theta (p/p0)^kappa,
// with p0 = 1000 hPa and kappa = R/cp = 0.2857143 (2/7, dry air).
// Valid wherever the air is unsaturated; pressure in hPa, temperatures in K.
#include "diagnostics/thermo_functions.h"

#include <cmath>

#include "common/blocks_grid.h"

namespace zlv {
namespace {

// The pressure of the previous call and the power factor computed for it.
// Each starts with the factor that belongs to its starting pressure, so the
// first call at that pressure gives the same result as any other call.
struct KeptFactor {
    float p;
    float factor;
};

constexpr float kThetaKStartP = 9999999.0f;
constexpr float kTempKStartP = 0.0f;
constexpr float kPerRefPressure = 0.001f;  // 1/p0, as TEMPK multiplies by it

KeptFactor thetak_kept{kThetaKStartP, std::pow(kThetaRefPressure / kThetaKStartP, kKappa)};
KeptFactor tempk_kept{kTempKStartP, 0.0f};  // (0.001 * 0)^kappa

float to_kelvin(float t) { return t < kCelsiusBelow ? t + kCelsiusToKelvinTheta : t; }

}  // namespace

float YGDIST() {
    const auto& geo = GRDGEO;
    return geo.DXM;
}

float THETAK(float t, float p) {
    if (p != thetak_kept.p) {
        thetak_kept.p = p;
        thetak_kept.factor = std::pow(kThetaRefPressure / p, kKappa);
    }
    return to_kelvin(t) * thetak_kept.factor;
}

float TEMPK(float theta, float p) {
    if (p != tempk_kept.p) {
        tempk_kept.p = p;
        tempk_kept.factor = std::pow(kPerRefPressure * p, kKappa);
    }
    return to_kelvin(theta) * tempk_kept.factor;
}

}  // namespace zlv
