// Linear interpolation in a vertical coordinate (p^kappa for the isentropic
// surfaces, ln p for the section fill) between a lower and an upper level.
#include "diagnostics/vertical_interp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zlv {

namespace {
constexpr float kUnset = 1.0e-20f;  // a result at most this large is still to be filled
}

void VINTRP(std::span<const float> A1, std::span<const float> A2, std::span<const float> X,
            std::span<const float> X1, std::span<const float> X2, std::span<float> OUT,
            int32_t N) {
    if (N <= 0) return;
    const std::size_t n = std::min({std::size_t(N), A1.size(), A2.size(), X.size(), X1.size(),
                                    X2.size(), OUT.size()});
    for (std::size_t p = 0; p < n; ++p) {
        if (!(X[p] > 0.0f) || !(std::fabs(OUT[p]) <= kUnset)) continue;
        const float dx = X[p] - X1[p];
        if (dx == 0.0f) continue;  // both levels at the same coordinate
        OUT[p] = A1[p] + (X[p] - X2[p]) / dx * (A2[p] - A1[p]);
    }
}

}  // namespace zlv
