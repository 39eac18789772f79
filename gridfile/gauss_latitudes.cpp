// Gaussian latitudes and weights (GAUSSLAT): the sines of latitude at the
// zeros of the Legendre polynomial P_JMAX, found by Newton's method from
// first guesses at the zeros of the Bessel function J0 (Abramowitz and
// Stegun 1964, 22.16.6 for the estimate; weights 25.4.29:
// w = 2 (1 - x^2) / (n P_{n-1}(x))^2).
//
// The sweeps run in double precision so that the tolerance of 1e-6 is
// reached for every order; the results are stored in single precision.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "gridfile/gauss_latitudes.h"
#include "gridfile/projections.h"
#include "support/runlog.h"

namespace zlv {
namespace {

constexpr double kPi = 3.1415927;
constexpr double kTolerance = 1e-6;
constexpr int kMaxSweeps = 100;  // Newton converges in a handful of sweeps

// The first 50 positive zeros of J0.
constexpr std::array<double, 50> kBesselZeros = {
    2.4048255577,  5.5200781103,  8.6537279129,  11.7915344391, 14.9309177086,
    18.0710639679, 21.2116366299, 24.3524715308, 27.4934791320, 30.6346064684,
    33.7758202136, 36.9170983537, 40.0584257646, 43.1997917132, 46.3411883717,
    49.4826098974, 52.6240518411, 55.7655107550, 58.9069839261, 62.0484691902,
    65.1899648002, 68.3314693299, 71.4729816036, 74.6145006437, 77.7560256304,
    80.8975558711, 84.0390907769, 87.1806298436, 90.3221726372, 93.4637187819,
    96.6052679510, 99.7468198587, 102.8883742542, 106.0299309165, 109.1714896498,
    112.3130502805, 115.4546126537, 118.5961766309, 121.7377420880, 124.8793089132,
    128.0208770059, 131.1624462752, 134.3040166383, 137.4455880203, 140.5871603528,
    143.7287335737, 146.8703076258, 150.0118824570, 153.1534580192, 156.2950342685};

// P_n(x) and P_{n-1}(x) by the three-term recurrence.
void legendre(int n, double x, double& pn, double& pn1) {
    double p0 = 1.0, p1 = x;
    if (n == 0) { pn = 1.0; pn1 = 0.0; return; }
    for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
    }
    pn = p1;
    pn1 = p0;
}

}  // namespace

void GAUSSLAT(int32_t JMAX, std::span<float> SLAT, std::span<float> WLAT) {
    trace("GAUSSLAT", "START");
    const int n = JMAX;
    if (n < 1 || SLAT.size() < static_cast<std::size_t>(n) ||
        WLAT.size() < static_cast<std::size_t>(n)) {
        trace("GAUSSLAT", "END");
        return;
    }
    const int jh = n / 2;
    const int jhe = (n + 1) / 2;
    const double r = 1.0 / std::sqrt((n + 0.5) * (n + 0.5) + 0.14867882);
    std::vector<double> x(static_cast<std::size_t>(jh)), pm1(static_cast<std::size_t>(jh));
    for (int j = 1; j <= jh; ++j) {
        const double z = j <= 50 ? kBesselZeros[static_cast<std::size_t>(j - 1)]
                                 : kBesselZeros[49] + (j - 50) * kPi;
        x[static_cast<std::size_t>(j - 1)] = std::cos(z * r);
    }
    // Sweeps until the largest correction is below the tolerance.
    for (int sweep = 0; sweep < kMaxSweeps && jh > 0; ++sweep) {
        double spmax = 0.0;
        for (int j = 0; j < jh; ++j) {
            const auto jj = static_cast<std::size_t>(j);
            double pn = 0, pn1 = 0;
            legendre(n, x[jj], pn, pn1);
            const double sp = pn * (1.0 - x[jj] * x[jj]) / (n * (pn1 - x[jj] * pn));
            x[jj] -= sp;
            pm1[jj] = pn1;
            spmax = std::max(spmax, std::fabs(sp));
        }
        if (spmax <= kTolerance) break;
    }
    for (int j = 0; j < jh; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        const auto jr = static_cast<std::size_t>(n - 1 - j);
        const double w = 2.0 * (1.0 - x[jj] * x[jj]) / ((n * pm1[jj]) * (n * pm1[jj]));
        SLAT[jj] = static_cast<float>(x[jj]);
        WLAT[jj] = static_cast<float>(w);
        SLAT[jr] = -SLAT[jj];
        WLAT[jr] = WLAT[jj];
    }
    if (n % 2 == 1) {
        const auto jc = static_cast<std::size_t>(jhe - 1);
        double w = 2.0 / (static_cast<double>(n) * n);
        for (int k = 2; k <= n - 1; k += 2) w *= static_cast<double>(k) * k / ((k - 1.0) * (k - 1.0));
        SLAT[jc] = 0.0f;
        WLAT[jc] = static_cast<float>(w);
    }
    trace("GAUSSLAT", "END");
}

}  // namespace zlv
