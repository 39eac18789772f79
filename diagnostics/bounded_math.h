// The exponential and the natural logarithm in double precision with a
// proven error bound, for callers that must know an exact result of the
// library's functions only where a float rounding or a test decides
// something: they work the value out here, widen it by the bound (plus
// the library's own error) and take the library's path only where the
// widened value does not decide. Inlined, and a power exp(k log x) takes
// about half the instructions of the library's pow.
//
// exp(x), |x| <= 700: x = (64 m + j) ln2/64 + r, |r| <= ln2/128 + 1E-16,
// exp(x) = 2^m 2^(j/64) exp(r). The table holds 2^(j/64) correctly rounded
// (relative error <= 2^-53); k ln2/64 is split in a part exact in the
// product (36 bits times at most 16) and a rest, so r is within 2^-52 |r|
// + 1E-20 of x - (64 m + j) ln2/64. exp(r) is its Taylor polynomial of
// degree 5 (the remainder below e^0.0055 r^6/720 < 4E-17), in pairs of
// terms, (1 + r) + r^2 ((1/2 + r/6) + r^2 (1/24 + r/120)): 1 + r and the
// last sum round by at most 2^-53 each, relative to values within [0.99,
// 1.01] of 1, the part times r^2 (below 2E-5) by a few 2^-53 of itself,
// the product with the table value by 2^-53 more. In all below 1.1E-15
// relative: kExpError = 2E-15 is taken.
//
// log(x), x a positive normal double: x = 2^e m, m in [1, 2), c the middle
// of the 64th of [1, 2) that holds m, m = c (1 + s): m - c is exact
// (Sterbenz), s = (m - c) (1/c) within 2^-52 |s| of its value, |s| <
// 1/128. log(1 + s) is its Taylor polynomial of degree 7 (remainder below
// s^8/8 < 2E-18), in pairs of terms, (s - s^2/2) + s^3 ((1/3 - s/4) + s^2
// ((1/5 - s/6) + s^2/7)): the first pair and the last sum round by at most
// 2^-52 |s| each, the part times s^3 (below 3E-7 |s|) by a few 2^-53 of
// itself; log c is correctly rounded in the table, e ln2 split as in exp.
// The sum of the three parts rounds twice. In all the error is below
// 2^-51 |log x| + 1E-17 + 3 2^-53 |log c| < 5E-16 (|log x| + 1): kLogError
// is taken as 1E-15 per unit of (|log x| + 1).
//
// tests/diagnostics/bounded_math_test.cpp checks both against long double
// on millions of points, with the observed error far inside these bounds.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace zlv::bounded {

inline constexpr double kExpError = 2e-15;  // relative
inline constexpr double kLogError = 1e-15;  // per unit of |log x| + 1

inline constexpr std::array<double, 64> kExp2Table = {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
};
inline constexpr std::array<double, 64> kLogCTable = {
    0x1.fe02a6b106789p-8, 0x1.7b91b07d5b11bp-6, 0x1.39e87b9febd60p-5, 0x1.b42dd711971bfp-5,
    0x1.16536eea37ae1p-4, 0x1.51b073f06183fp-4, 0x1.8c345d6319b21p-4, 0x1.c5e548f5bc743p-4,
    0x1.fec9131dbeabbp-4, 0x1.1b72ad52f67a0p-3, 0x1.371fc201e8f74p-3, 0x1.526e5e3a1b438p-3,
    0x1.6d60fe719d21dp-3, 0x1.87fa06520c911p-3, 0x1.a23bc1fe2b563p-3, 0x1.bc286742d8cd6p-3,
    0x1.d5c216b4fbb91p-3, 0x1.ef0adcbdc5936p-3, 0x1.0402594b4d041p-2, 0x1.1058bf9ae4ad5p-2,
    0x1.1c898c16999fbp-2, 0x1.2895a13de86a3p-2, 0x1.347dd9a987d55p-2, 0x1.404308686a7e4p-2,
    0x1.4be5f957778a1p-2, 0x1.5767717455a6cp-2, 0x1.62c82f2b9c795p-2, 0x1.6e08eaa2ba1e4p-2,
    0x1.792a55fdd47a2p-2, 0x1.842d1da1e8b17p-2, 0x1.8f11e873662c7p-2, 0x1.99d958117e08bp-2,
    0x1.a484090e5bb0ap-2, 0x1.af1293247786bp-2, 0x1.b9858969310fbp-2, 0x1.c3dd7a7cdad4dp-2,
    0x1.ce1af0b85f3ebp-2, 0x1.d83e7258a2f3ep-2, 0x1.e24881a7c6c26p-2, 0x1.ec399d2468cc0p-2,
    0x1.f6123fa7028acp-2, 0x1.ffd2e0857f498p-2, 0x1.04bdf9da926d2p-1, 0x1.0986f4f573521p-1,
    0x1.0e44985d1cc8cp-1, 0x1.12f719593efbcp-1, 0x1.179eabbd899a1p-1, 0x1.1c3b81f713c25p-1,
    0x1.20cdcd192ab6ep-1, 0x1.2555bce98f7cbp-1, 0x1.29d37fec2b08bp-1, 0x1.2e47436e40268p-1,
    0x1.32b1339121d71p-1, 0x1.37117b54747b6p-1, 0x1.3b68449fffc23p-1, 0x1.3fb5b84d16f42p-1,
    0x1.43f9fe2f9ce67p-1, 0x1.48353d1ea88dfp-1, 0x1.4c679afccee3ap-1, 0x1.50913cc01686bp-1,
    0x1.54b2467999498p-1, 0x1.58cadb5cd7989p-1, 0x1.5cdb1dc6c1765p-1, 0x1.60e32f44788d9p-1,};
inline constexpr std::array<double, 64> kInvCTable = {
    0x1.fc07f01fc07f0p-1, 0x1.f44659e4a4271p-1, 0x1.ecc07b301ecc0p-1, 0x1.e573ac901e574p-1,
    0x1.de5d6e3f8868ap-1, 0x1.d77b654b82c34p-1, 0x1.d0cb58f6ec074p-1, 0x1.ca4b3055ee191p-1,
    0x1.c3f8f01c3f8f0p-1, 0x1.bdd2b899406f7p-1, 0x1.b7d6c3dda338bp-1, 0x1.b2036406c80d9p-1,
    0x1.ac5701ac5701bp-1, 0x1.a6d01a6d01a6dp-1, 0x1.a16d3f97a4b02p-1, 0x1.9c2d14ee4a102p-1,
    0x1.970e4f80cb872p-1, 0x1.920fb49d0e229p-1, 0x1.8d3018d3018d3p-1, 0x1.886e5f0abb04ap-1,
    0x1.83c977ab2beddp-1, 0x1.7f405fd017f40p-1, 0x1.7ad2208e0ecc3p-1, 0x1.767dce434a9b1p-1,
    0x1.724287f46debcp-1, 0x1.6e1f76b4337c7p-1, 0x1.6a13cd1537290p-1, 0x1.661ec6a5122f9p-1,
    0x1.623fa77016240p-1, 0x1.5e75bb8d015e7p-1, 0x1.5ac056b015ac0p-1, 0x1.571ed3c506b3ap-1,
    0x1.5390948f40febp-1, 0x1.5015015015015p-1, 0x1.4cab88725af6ep-1, 0x1.49539e3b2d067p-1,
    0x1.460cbc7f5cf9ap-1, 0x1.42d6625d51f87p-1, 0x1.3fb013fb013fbp-1, 0x1.3c995a47babe7p-1,
    0x1.3991c2c187f63p-1, 0x1.3698df3de0748p-1, 0x1.33ae45b57bcb2p-1, 0x1.30d190130d190p-1,
    0x1.2e025c04b8097p-1, 0x1.2b404ad012b40p-1, 0x1.288b01288b013p-1, 0x1.25e22708092f1p-1,
    0x1.23456789abcdfp-1, 0x1.20b470c67c0d9p-1, 0x1.1e2ef3b3fb874p-1, 0x1.1bb4a4046ed29p-1,
    0x1.19453808ca29cp-1, 0x1.16e0689427379p-1, 0x1.1485f0e0acd3bp-1, 0x1.12358e75d3033p-1,
    0x1.0fef010fef011p-1, 0x1.0db20a88f4696p-1, 0x1.0b7e6ec259dc8p-1, 0x1.0953f39010954p-1,
    0x1.073260a47f7c6p-1, 0x1.05197f7d73404p-1, 0x1.03091b51f5e1ap-1, 0x1.0101010101010p-1,};

// exp(X) within kExpError of it relative, for |X| <= 700 (the callers'
// arguments are proven to lie there).
inline constexpr double kExpPer = 0x1.71547652b82fep+6;  // 64 / ln 2
inline constexpr double kExpHi = 0x1.62e42fefa0000p-7, kExpLo = 0x1.cf79abc9e3b3ap-46;  // ln2 / 64
inline constexpr double kExpShift = 0x1.8p52;  // rounds to the nearest integer
inline constexpr double kLogLn2Hi = 0x1.62e42fefa3000p-1, kLogLn2Lo = 0x1.3de6af278ece6p-42;

inline double exp_near(double x) {
    const double kd = (x * kExpPer + kExpShift) - kExpShift;
    const auto k = static_cast<int64_t>(kd);
    const double r = (x - kd * kExpHi) - kd * kExpLo;
    // The polynomial in pairs of terms (Estrin's scheme): a shorter chain
    // of dependent steps than Horner's.
    const double r2 = r * r;
    const double poly = (1 + r) + r2 * ((0.5 + r * (1.0 / 6)) + r2 * (1.0 / 24 + r * (1.0 / 120)));
    const double scale = std::bit_cast<double>(uint64_t((k >> 6) + 1023) << 52);
    return kExp2Table[std::size_t(k & 63)] * poly * scale;
}

// exp(X) within kExpError of it relative, for |X| <= 700 (else std::exp).
inline double exp(double x) {
    if (!(std::fabs(x) <= 700.0)) [[unlikely]]
        return std::exp(x);
    return exp_near(x);
}

// log(X) within kLogError (|log X| + 1) of it, for X a positive normal
// double (else std::log).
inline double log(double x) {
    const auto u = std::bit_cast<uint64_t>(x);
    const auto biased = int64_t(u >> 52);
    if (!(biased > 0 && biased < 2047)) return std::log(x);  // sign set, zero, subnormal, inf, NaN
    constexpr uint64_t kMantissa = (uint64_t(1) << 52) - 1;
    const double m = std::bit_cast<double>((u & kMantissa) | (uint64_t(1023) << 52));
    const auto j = std::size_t((u >> 46) & 63);
    const double c = 1 + (double(j) + 0.5) / 64;
    const double s = (m - c) * kInvCTable[j];
    // In pairs of terms, as exp_near's.
    const double s2 = s * s;
    const double poly = (s + s2 * -0.5) +
                        (s2 * s) * ((1.0 / 3 + s * -0.25) + s2 * ((0.2 + s * (-1.0 / 6)) + s2 * (1.0 / 7)));
    const double e = double(biased - 1023);
    return e * kLogLn2Hi + (kLogCTable[j] + (e * kLogLn2Lo + poly));
}

#if defined(__AVX2__)
// exp_near and log of four doubles in the lanes of an AVX2 register, each
// lane the very operations of the one-value code in its order (the build
// never fuses a product into an addition), so each lane's value is that
// code's bit for bit.
using Lanes = __m256d;

// The arithmetic and tests of the lanes, each one instruction, and their
// table reads.
inline Lanes lanes(double x) { return _mm256_set1_pd(x); }
inline Lanes add(Lanes a, Lanes b) { return _mm256_add_pd(a, b); }
inline Lanes sub(Lanes a, Lanes b) { return _mm256_sub_pd(a, b); }
inline Lanes mul(Lanes a, Lanes b) { return _mm256_mul_pd(a, b); }
inline Lanes lanes_where(Lanes mask, Lanes a, Lanes b) { return _mm256_blendv_pd(b, a, mask); }
inline Lanes less(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
inline Lanes at_most(Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
// Table values at 32-bit indices (every lane read), by four loads: on the
// AMD machine measured they take less time than the gather instruction
// (the most-unstable CAPE 2-3.5 % less in all).
inline std::array<int32_t, 4> indices(__m128i at) {
    alignas(16) std::array<int32_t, 4> i;
    _mm_store_si128(reinterpret_cast<__m128i*>(i.data()), at);
    return i;
}
inline Lanes gather(const double* base, __m128i at) {
    const auto i = indices(at);
    return _mm256_set_pd(base[i[3]], base[i[2]], base[i[1]], base[i[0]]);
}
// Records of doubles side by side, one record a lane: the fields 0..3 of
// the records at R0..R3 (C0 the first field of every lane, ...), or the
// fields 0 and 1; the same values as reading each field of each record.
inline void fields_of(const double* r0, const double* r1, const double* r2, const double* r3,
                      Lanes& c0, Lanes& c1) {
    const Lanes x02 = _mm256_loadu2_m128d(r2, r0), x13 = _mm256_loadu2_m128d(r3, r1);
    c0 = _mm256_unpacklo_pd(x02, x13), c1 = _mm256_unpackhi_pd(x02, x13);
}
inline void fields_of(const double* r0, const double* r1, const double* r2, const double* r3,
                      Lanes& c0, Lanes& c1, Lanes& c2, Lanes& c3) {
    fields_of(r0, r1, r2, r3, c0, c1);
    fields_of(r0 + 2, r1 + 2, r2 + 2, r3 + 2, c2, c3);
}
// Floats of a table at 32-bit indices, as doubles.
inline Lanes gather_floats(const float* base, __m128i at) {
    const auto i = indices(at);
    return _mm256_cvtps_pd(_mm_set_ps(base[i[3]], base[i[2]], base[i[1]], base[i[0]]));
}
inline Lanes magnitude(Lanes x) {
    return _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
}

// Table values at 64-bit indices (every lane read), in the same way.
inline Lanes gather_lanes(const double* base, __m256i at) {
    alignas(32) int64_t i[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), at);
    return _mm256_set_pd(base[i[3]], base[i[2]], base[i[1]], base[i[0]]);
}

// exp_near lane by lane. K's integer is read off the shifted sum's low bits
// (the sum lies in [2^52, 2^53), so they hold K exactly), and K >> 6
// through K + 1023 x 64, positive for |X| <= 700.
inline Lanes exp_near_lanes(Lanes x) {
    const Lanes shift = _mm256_set1_pd(kExpShift);
    const Lanes y = _mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(kExpPer)), shift);
    const Lanes kd = _mm256_sub_pd(y, shift);
    const __m256i k = _mm256_sub_epi64(_mm256_castpd_si256(y), _mm256_castpd_si256(shift));
    const Lanes r = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(kd, _mm256_set1_pd(kExpHi))),
                                  _mm256_mul_pd(kd, _mm256_set1_pd(kExpLo)));
    // c0 + R c1, lane by lane.
    const auto pair = [&r](double c0, double c1) {
        return _mm256_add_pd(_mm256_set1_pd(c0), _mm256_mul_pd(r, _mm256_set1_pd(c1)));
    };
    const Lanes r2 = _mm256_mul_pd(r, r);
    const Lanes poly = _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(1.0), r),
                                     _mm256_mul_pd(r2, _mm256_add_pd(pair(0.5, 1.0 / 6),
                                                                     _mm256_mul_pd(r2, pair(1.0 / 24, 1.0 / 120)))));
    const __m256i biased = _mm256_srli_epi64(_mm256_add_epi64(k, _mm256_set1_epi64x(1023 * 64)), 6);
    const Lanes scale = _mm256_castsi256_pd(_mm256_slli_epi64(biased, 52));
    const Lanes table = gather_lanes(kExp2Table.data(), _mm256_and_si256(k, _mm256_set1_epi64x(63)));
    return _mm256_mul_pd(_mm256_mul_pd(table, poly), scale);
}

// log lane by lane for positive normal doubles: C from its bits (1 + J/64
// + 1/128 is exact), the exponent through the double of 2^52 plus it.
inline Lanes log_lanes(Lanes x) {
    const __m256i u = _mm256_castpd_si256(x);
    const __m256i biased = _mm256_srli_epi64(u, 52);
    const __m256i one = _mm256_set1_epi64x(int64_t(1023) << 52);
    const Lanes m = _mm256_castsi256_pd(
        _mm256_or_si256(_mm256_and_si256(u, _mm256_set1_epi64x((int64_t(1) << 52) - 1)), one));
    const __m256i j = _mm256_and_si256(_mm256_srli_epi64(u, 46), _mm256_set1_epi64x(63));
    const Lanes c = _mm256_castsi256_pd(_mm256_or_si256(
        one, _mm256_or_si256(_mm256_slli_epi64(j, 46), _mm256_set1_epi64x(int64_t(1) << 45))));
    const Lanes s = _mm256_mul_pd(_mm256_sub_pd(m, c), gather_lanes(kInvCTable.data(), j));
    const auto pair = [&s](double c0, double c1) {
        return _mm256_add_pd(_mm256_set1_pd(c0), _mm256_mul_pd(s, _mm256_set1_pd(c1)));
    };
    const Lanes s2 = _mm256_mul_pd(s, s);
    const Lanes p01 = _mm256_add_pd(s, _mm256_mul_pd(s2, _mm256_set1_pd(-0.5)));
    const Lanes rest = _mm256_add_pd(
        pair(1.0 / 3, -0.25),
        _mm256_mul_pd(s2, _mm256_add_pd(pair(0.2, -1.0 / 6), _mm256_mul_pd(s2, _mm256_set1_pd(1.0 / 7)))));
    const Lanes poly = _mm256_add_pd(p01, _mm256_mul_pd(_mm256_mul_pd(s2, s), rest));
    const Lanes two52 = _mm256_set1_pd(0x1p52);
    const Lanes e = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(biased, _mm256_castpd_si256(two52))), two52),
        _mm256_set1_pd(1023.0));
    const Lanes log_c = gather_lanes(kLogCTable.data(), j);
    return _mm256_add_pd(_mm256_mul_pd(e, _mm256_set1_pd(kLogLn2Hi)),
                         _mm256_add_pd(log_c, _mm256_add_pd(_mm256_mul_pd(e, _mm256_set1_pd(kLogLn2Lo)), poly)));
}
#endif

// The bound of log's error at a result V.
inline double log_error(double v) { return kLogError * (std::fabs(v) + 1); }

}  // namespace zlv::bounded
