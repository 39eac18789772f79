// FloatBuffer: room for the floats asked for, small and large (past a huge
// page), the memory used again for a copy of no more floats, and a larger
// copy given new room; what was written is read back.
#include "platform/large_buffer.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace zlv::plat {
namespace {

void fill_and_check(FloatBuffer& b, std::size_t n, float base) {
    b.resize(n);
    ASSERT_EQ(b.size(), n);
    ASSERT_NE(b.data(), nullptr);
    for (std::size_t i = 0; i < n; ++i) b.data()[i] = base + float(i % 1000);
    for (std::size_t i = 0; i < n; i += 997) ASSERT_EQ(b.view()[i], base + float(i % 1000)) << i;
    EXPECT_EQ(b.view()[n - 1], base + float((n - 1) % 1000));
}

TEST(FloatBuffer, HoldsWhatIsWrittenAndKeepsItsMemoryForSmallerCopies) {
    FloatBuffer b;
    EXPECT_EQ(b.size(), 0u);
    fill_and_check(b, 1000, 1.0f);                    // ordinary memory
    const std::size_t large = (std::size_t(5) << 20) / sizeof(float) + 3;  // past two huge pages
    fill_and_check(b, large, 2.0f);
    const float* room = b.data();
    b.clear();
    EXPECT_EQ(b.size(), 0u);
    fill_and_check(b, large - 100, 3.0f);
    EXPECT_EQ(b.data(), room) << "the same memory for a copy of no more floats";
    fill_and_check(b, 10, 4.0f);
    EXPECT_EQ(b.data(), room);
    fill_and_check(b, 2 * large, 5.0f);  // more room
}

}  // namespace
}  // namespace zlv::plat
