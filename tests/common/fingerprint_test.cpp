// Fingerprint: the same pieces give the same value; any one bit changed,
// a byte added, or the bytes cut into other pieces give another.
#include "common/fingerprint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace zlv {
namespace {

std::array<uint64_t, 2> of(const std::vector<std::vector<std::byte>>& pieces) {
    Fingerprint f;
    for (const auto& p : pieces) f.add(std::span<const std::byte>(p));
    return f.value();
}

TEST(Fingerprint, TellsApartEveryBitLengthAndCut) {
    std::mt19937 rng(3);
    std::vector<std::byte> data(517);  // blocks of 32 bytes and a tail
    for (auto& b : data) b = std::byte(rng());
    const auto base = of({data});
    EXPECT_EQ(of({data}), base);
    std::set<std::array<uint64_t, 2>> seen{base};
    for (std::size_t i = 0; i < data.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            auto changed = data;
            changed[i] ^= std::byte(1 << bit);
            ASSERT_TRUE(seen.insert(of({changed})).second) << i << " " << bit;
        }
    }
    auto longer = data;
    longer.push_back(std::byte(0));
    EXPECT_TRUE(seen.insert(of({longer})).second);
    const std::vector<std::byte> head(data.begin(), data.begin() + 64);
    const std::vector<std::byte> rest(data.begin() + 64, data.end());
    EXPECT_TRUE(seen.insert(of({head, rest})).second);
    // Zeros of different lengths, and the same piece twice against once.
    for (std::size_t n : {0u, 8u, 32u, 33u, 64u})
        EXPECT_TRUE(seen.insert(of({std::vector<std::byte>(n)})).second) << n;
    EXPECT_TRUE(seen.insert(of({data, data})).second);
}

}  // namespace
}  // namespace zlv
