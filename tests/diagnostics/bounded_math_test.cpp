// The bounded exp and log against long double: the error each claims must
// hold with room over the whole range the callers use and beyond, at the
// table's seams (j/64 for exp, the 64ths of [1, 2) for log) and at random.
#include "diagnostics/bounded_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace zlv {
namespace {

TEST(BoundedMath, ExpStaysWithinItsBound) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> wide(-700.0, 700.0), near(-3.0, 3.0);
    double worst = 0;
    auto check = [&](double x) {
        const long double want = expl(static_cast<long double>(x));
        const double got = bounded::exp(x);
        ASSERT_EQ(got, bounded::exp_near(x));
        const double rel = double(fabsl((static_cast<long double>(got) - want) / want));
        worst = std::max(worst, rel);
        ASSERT_LE(rel, bounded::kExpError) << x;
    };
    for (int i = 0; i < 300000; ++i) {
        check(wide(rng));
        check(near(rng));
    }
    // Where the reduction changes its table entry or its power of two.
    for (int k = -4000; k <= 4000; ++k) {
        const double x = k * std::log(2.0) / 64;
        for (double d : {-1e-12, -1e-16, 0.0, 1e-16, 1e-12}) check(x + d);
    }
    EXPECT_LT(worst, bounded::kExpError / 4);  // the proof's bound is about 1.2E-15
}

TEST(BoundedMath, LogStaysWithinItsBound) {
    std::mt19937_64 rng(4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worst = 0;
    auto check = [&](double x) {
        const long double want = logl(static_cast<long double>(x));
        const double got = bounded::log(x);
        const double err = double(fabsl(static_cast<long double>(got) - want));
        const double bound = bounded::log_error(double(want));
        worst = std::max(worst, err / bound);
        ASSERT_LE(err, bound) << x;
    };
    for (int i = 0; i < 300000; ++i) {
        check(std::exp(-700 + 1400 * unit(rng)));  // every scale
        check(0.05 + 2000 * unit(rng));           // pressures, vapour pressures, temperatures
        check(1 + 1e-3 * (unit(rng) - 0.5));      // next to 1
    }
    // The edges of the 64ths of [1, 2), and the powers of two.
    for (int e = -20; e <= 20; ++e)
        for (int j = 0; j <= 64; ++j) {
            const double x = std::ldexp(1 + j / 64.0, e);
            check(x);
            check(std::nextafter(x, 0.0));
            check(std::nextafter(x, 4.0 * x));
        }
    EXPECT_LT(worst, 0.5);
    // Outside its range it is the library's.
    EXPECT_EQ(bounded::log(0.0), std::log(0.0));
    EXPECT_TRUE(std::isnan(bounded::log(-1.0)));
    EXPECT_EQ(bounded::log(5e-320), std::log(5e-320));
}

}  // namespace
}  // namespace zlv
