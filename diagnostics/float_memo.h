// A per-thread memo of a function of one float argument, for the factors
// and logarithms that the parcel searches ask for at the same pressures
// again and again (sounding levels and the 1-hPa steps from them).
//
// Direct-mapped: one slot per hash of the argument's bits, holding the bits
// and the value the function gave for them. A value handed out is the one
// the function computes for that very argument, so a caller's results do
// not depend on what the memo holds. A slot that is zero is empty (the
// bits are kept plus one), so the memo needs no set-up per thread.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace zlv {

template <int SlotBits>
struct FloatMemo {
    static constexpr std::size_t kSlots = std::size_t(1) << SlotBits;
    std::array<uint64_t, kSlots> key{};   // the argument's bits plus one; 0: empty
    std::array<double, kSlots> value{};

    // F(X), from the slot when it holds X; KEEP false leaves the slot as it
    // is (for arguments met once, which would push out the repeated ones).
    template <class F>
    double get(float x, const F& f, bool keep = true) {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        const std::size_t slot = (bits * 2654435761u) >> (32 - SlotBits);
        if (key[slot] == uint64_t(bits) + 1) return value[slot];
        const double v = f(x);
        if (keep) {
            key[slot] = uint64_t(bits) + 1;
            value[slot] = v;
        }
        return v;
    }
};

}  // namespace zlv
