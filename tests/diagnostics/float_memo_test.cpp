// FloatMemo: a value handed out is the one the function gives for that very
// argument, however the arguments share slots; an argument asked for
// without keeping leaves the slots as they were.
#include "diagnostics/float_memo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zlv {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FloatMemo, HandsOutTheFunctionsOwnValues) {
    FloatMemo<2> memo;  // four slots: nearly every argument shares one
    int calls = 0;
    auto f = [&calls](float x) {
        ++calls;
        return std::log(double(x)) + 1e-3 * x;
    };
    const std::vector<float> xs = {1000.0f, 999.0f, 1000.0f, 0.5f, -0.0f, 0.0f, 977.5f, 1000.0f,
                                   std::nextafter(1000.0f, 0.0f), 1e-30f, 999.0f, 1000.0f};
    for (int round = 0; round < 3; ++round)
        for (float x : xs) ASSERT_TRUE(same_bits(memo.get(x, f), f(x))) << x;
    // The memo answered some of the calls itself (each check above calls F once).
    EXPECT_LT(calls, int(2 * 3 * xs.size()));
}

TEST(FloatMemo, ArgumentsNotKeptLeaveTheSlots) {
    FloatMemo<4> memo;
    int calls = 0;
    auto f = [&calls](float x) {
        ++calls;
        return double(x) * 2;
    };
    EXPECT_EQ(memo.get(850.0f, f), 1700.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(memo.get(850.0f, f), 1700.0);
    EXPECT_EQ(calls, 1) << "kept";
    // Zero's bits are those of an empty slot less one: it is worked out,
    // not taken for a kept value.
    EXPECT_EQ(memo.get(0.0f, f, /*keep=*/false), 0.0);
    EXPECT_EQ(calls, 2);
    for (float x = 0.25f; x < 400.0f; x += 1.0f) (void)memo.get(x, f, /*keep=*/false);
    const int before = calls;
    EXPECT_EQ(memo.get(850.0f, f), 1700.0);
    EXPECT_EQ(calls, before) << "still kept";
}

}  // namespace
}  // namespace zlv
