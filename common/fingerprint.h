// A 128-bit fingerprint of data, for telling whether data met again is the
// data seen before without keeping a copy of it (tens of megabytes of
// sounding planes, say). Two multiply-rotate hashes in four lanes each over
// the 64-bit words of each piece added, the piece's length folded in; a
// change anywhere changes the fingerprint but for odds of about 2^-128. Not
// a cryptographic hash: it tells apart data that differs by accident, not
// data made to match.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace zlv {

class Fingerprint {
public:
    // Adds the bytes of one piece.
    void add(std::span<const std::byte> bytes) {
        std::array<uint64_t, 4> a = {kA1 + kA2, kA2, 0, 0 - kA1};
        std::array<uint64_t, 4> b = {kB1, kB2, kB3, kB4};
        const std::byte* at = bytes.data();
        std::size_t left = bytes.size();
        for (; left >= 32; left -= 32, at += 32) {
            for (std::size_t k = 0; k < 4; ++k) {
                const uint64_t w = word(at + 8 * k);
                a[k] = std::rotl(a[k] + w * kA2, 31) * kA1;
                b[k] = std::rotl(b[k] ^ w, 27) * kB1 + kB2;
            }
        }
        uint64_t tail_a = 0, tail_b = 0;
        for (; left > 0; --left, ++at) {
            tail_a = (tail_a ^ uint64_t(*at)) * kA1;
            tail_b = std::rotl(tail_b + uint64_t(*at), 11) * kB3;
        }
        uint64_t ha = std::rotl(a[0], 1) + std::rotl(a[1], 7) + std::rotl(a[2], 12) +
                      std::rotl(a[3], 18);
        uint64_t hb = std::rotl(b[0], 5) ^ std::rotl(b[1], 19) ^ std::rotl(b[2], 37) ^
                      std::rotl(b[3], 53);
        ha = mix(ha ^ tail_a ^ uint64_t(bytes.size()));
        hb = mix(hb + tail_b + uint64_t(bytes.size()) * kB4);
        value_[0] = mix(value_[0] * kA1 + ha);
        value_[1] = mix(std::rotl(value_[1], 23) ^ hb);
    }
    template <class T>
    void add(std::span<const T> values) {
        add(std::as_bytes(values));
    }

    std::array<uint64_t, 2> value() const { return value_; }

private:
    static constexpr uint64_t kA1 = 0x9E3779B185EBCA87ull, kA2 = 0xC2B2AE3D27D4EB4Full;
    static constexpr uint64_t kB1 = 0xBF58476D1CE4E5B9ull, kB2 = 0x94D049BB133111EBull,
                              kB3 = 0x165667B19E3779F9ull, kB4 = 0x27D4EB2F165667C5ull;

    static uint64_t word(const std::byte* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    // The final avalanche of a 64-bit hash: every bit of X moves about half
    // of the result's.
    static uint64_t mix(uint64_t x) {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ull;
        x ^= x >> 33;
        return x;
    }

    std::array<uint64_t, 2> value_{0x243F6A8885A308D3ull, 0x13198A2E03707344ull};
};

}  // namespace zlv
