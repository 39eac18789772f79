// VINTRP: linear interpolation between two levels, only where the lower
// coordinate is positive and the result is still unset.
#include "diagnostics/vertical_interp.h"

#include <gtest/gtest.h>

#include <vector>

namespace zlv {
namespace {

TEST(Vintrp, FillsOnlyUnsetPointsWithAPositiveLowerCoordinate) {
    struct Row {
        float a1, a2, x, x1, x2, out;
        float expect;
        const char* why;
    };
    const Row rows[] = {
        {10, 40, 3, 1, 2, 0, 25, "half way"},
        {10, 40, 3, 1, 3, 0, 10, "at the lower level"},
        {10, 40, 3, 1, 1, 0, 40, "at the upper level"},
        {10, 40, 3, 1, 2, 1e-21f, 25, "below 1E-20 counts as unset"},
        {10, 40, 3, 1, 2, 7, 7, "already set"},
        {10, 40, 0, 1, 2, 0, 0, "lower coordinate 0"},
        {10, 40, -99, 1, 2, 0, 0, "lower coordinate -99 (not in this layer)"},
        {10, 40, 2, 2, 2, 0, 0, "both levels at one coordinate: left alone"},
    };
    std::vector<float> a1, a2, x, x1, x2, out;
    for (const Row& r : rows) {
        a1.push_back(r.a1);
        a2.push_back(r.a2);
        x.push_back(r.x);
        x1.push_back(r.x1);
        x2.push_back(r.x2);
        out.push_back(r.out);
    }
    VINTRP(a1, a2, x, x1, x2, out, int32_t(out.size()));
    for (std::size_t k = 0; k < out.size(); ++k) EXPECT_FLOAT_EQ(out[k], rows[k].expect) << rows[k].why;

    // N beyond the arrays is cut to them; N 0 changes nothing.
    std::vector<float> o(2, 0.0f);
    VINTRP(std::span(a1).first(2), a2, x, x1, x2, o, 100);
    EXPECT_FLOAT_EQ(o[0], 25.0f);
    EXPECT_FLOAT_EQ(o[1], 10.0f);
    std::vector<float> z(1, 0.0f);
    VINTRP(a1, a2, x, x1, x2, z, 0);
    EXPECT_FLOAT_EQ(z[0], 0.0f);
}

}  // namespace
}  // namespace zlv
