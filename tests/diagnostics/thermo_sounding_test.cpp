// INTERP, HCOUNT, INTPOS, EMPL: interpolation, the ln p lookup, the layer
// halving and the height where a lifted parcel's energy is used up.
#include "diagnostics/thermo_sounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "common/constants.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_checks.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

TEST(Interp, LinearAndDegenerate) {
    EXPECT_FLOAT_EQ(INTERP(10, 20, 0, 2.5f, 10), 12.5f);
    EXPECT_FLOAT_EQ(INTERP(10, 20, 0, 15, 10), 25.0f) << "extrapolates";
    EXPECT_FLOAT_EQ(INTERP1(10, 20, 0, 2.5f, 10), 12.5f);
    EXPECT_EQ(INTERP(10, 20, 5, 5, 5), kMissingField) << "X1 = X2";
    EXPECT_EQ(INTERP(kMissingField, 20, 0, 5, 10), kMissingField);
}

TEST(Hcount, LinearInLnP) {
    const std::array<float, 4> p{1000, 850, 700, 500};
    const std::array<float, 4> v{10, 20, 30, 40};
    const double mid = std::log(925.0 / 1000) / std::log(850.0 / 1000);
    struct Case {
        float px;
        double expect;
        const char* why;
    };
    const Case rows[] = {
        {925, 10 + 10 * mid, "between the first two levels, in ln p"},
        {1000, 10, "the first level"},
        {850, 20, "an inner level gives its own value"},
        {500, -999.9, "the last level is not found"},
        {1050, -999.9, "below the sounding"},
        {400, -999.9, "above the sounding"},
        {0, -999.9, "zero pressure"},
        {-5, -999.9, "negative pressure"},
    };
    for (const Case& c : rows) EXPECT_NEAR(HCOUNT(p, v, 4, c.px), c.expect, 1e-4) << c.why;
    EXPECT_FLOAT_EQ(HCOUNT(p, v, 99, 600), HCOUNT(p, v, 4, 600)) << "N limited to the arrays";
}

TEST(Intpos, HalvesLayersUntilNoneIsTooDeep) {
    // One layer three DZ deep: halved, then each half halved again, four
    // layers of 0.75 DZ.
    std::array<float, 10> z{0, 300}, a{1000, 700}, b{20, -10};
    int32_t n = 2;
    INTPOS(100, z, a, b, n);
    ASSERT_EQ(n, 5);
    const float zs[] = {0, 75, 150, 225, 300};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(z[i], zs[i]);
        EXPECT_FLOAT_EQ(a[i], 1000 - zs[i]);
        EXPECT_FLOAT_EQ(b[i], 20 - 0.1f * zs[i]);
    }
    // DZ at least the deepest layer: unchanged.
    std::array<float, 4> z2{0, 100, 150}, a2{1, 2, 3}, b2{4, 5, 6};
    int32_t n2 = 3;
    INTPOS(100, z2, a2, b2, n2);
    EXPECT_EQ(n2, 3);
    EXPECT_EQ(z2[1], 100.0f);
    // DZ zero or negative: unchanged (no endless halving).
    INTPOS(0, z2, a2, b2, n2);
    INTPOS(-5, z2, a2, b2, n2);
    EXPECT_EQ(n2, 3);
    // Full arrays: it stops inserting, the pieces not yet halved and the
    // levels above kept in order.
    std::array<float, 5> z3{0, 1000, 1200}, a3{0, 10, 12}, b3{};
    int32_t n3 = 3;
    INTPOS(1, z3, a3, b3, n3);
    ASSERT_EQ(n3, 5);
    const float full_z[] = {0, 250, 500, 1000, 1200}, full_a[] = {0, 2.5f, 5, 10, 12};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(z3[i], full_z[i]) << i;
        EXPECT_FLOAT_EQ(a3[i], full_a[i]) << i;
    }
    std::array<float, 4> z4{0, 1000, 1200}, a4{0, 10, 12}, b4{};
    int32_t n4 = 3;
    INTPOS(1, z4, a4, b4, n4);
    ASSERT_EQ(n4, 4);
    const float part_z[] = {0, 500, 1000, 1200};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(z4[i], part_z[i]) << i;
    // Several layers, each halved as often as its own depth needs, and a
    // missing value carried as missing into the levels inserted next to it.
    std::array<float, 20> z5{0, 100, 500, 550}, a5{0, 1, 5, 5.5f}, b5{0, 0, kMissingField, 0};
    int32_t n5 = 4;
    INTPOS(100, z5, a5, b5, n5);
    ASSERT_EQ(n5, 7);
    const float many_z[] = {0, 100, 200, 300, 400, 500, 550};
    for (int i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(z5[i], many_z[i]) << i;
        EXPECT_FLOAT_EQ(a5[i], many_z[i] / 100) << i;
        EXPECT_EQ(b5[i], i >= 2 && i <= 5 ? kMissingField : 0.0f) << i;
    }
}

// Inserting each level into the arrays in turn, the levels above moved up
// one place at every insertion: what INTPOS must give, bit for bit.
void intpos_by_insertion(float dz, std::vector<float>& z, std::vector<float>& a,
                         std::vector<float>& b, int32_t& n) {
    if (thermo::missing(dz) || !(dz > 0)) return;
    const auto room = int32_t(z.size());
    n = std::min(n, room);
    const auto gone = [](float v) { return thermo::missing(v); };
    for (int32_t i = 1; i < n;) {
        if (!(z[i] - z[i - 1] > dz)) {
            ++i;
            continue;
        }
        if (n >= room) return;
        z.insert(z.begin() + i, 0.0f), z.pop_back();
        a.insert(a.begin() + i, 0.0f), a.pop_back();
        b.insert(b.begin() + i, 0.0f), b.pop_back();
        ++n;
        const float zl = z[i - 1], zu = z[i + 1], zm = 0.5f * (zl + zu);
        z[i] = zm;
        if (gone(zl) || gone(zm) || gone(zu) || zl == zu) {
            a[i] = b[i] = kMissingField;
            continue;
        }
        const double w = double(zm) - zl, d = double(zu) - zl;
        const auto lerp = [&](float y1, float y2) {
            if (gone(y1) || gone(y2)) return kMissingField;
            return thermo::result(y1 + (double(y2) - y1) * w / d);
        };
        a[i] = lerp(a[i - 1], a[i + 1]);
        b[i] = lerp(b[i - 1], b[i + 1]);
    }
}

TEST(Intpos, SameProfileAsInsertingEachLevelInTurn) {
    // Profiles of every kind an area or EMPL hands over: heights rising by
    // steps from a metre to kilometres, repeated and falling heights,
    // missing heights and values, arrays with room to spare and arrays
    // that fill up part way (the halving then stops where it is).
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int round = 0; round < 4000; ++round) {
        const int levels = 1 + int(next() * 40);
        const int room = levels + int(next() * (round % 3 == 0 ? 8 : 200));
        std::vector<float> z(std::size_t(room), 0.0f), a = z, b = z;
        float h = float(next() * 2000 - 500);
        for (int k = 0; k < levels; ++k) {
            const double r = next();
            h += r < 0.05 ? 0.0f : r < 0.1 ? -float(next() * 300) : float(std::pow(10.0, next() * 3.5));
            z[std::size_t(k)] = next() < 0.02 ? kMissingField : h;
            a[std::size_t(k)] = next() < 0.03 ? kMissingField : float(1000 - 0.1 * h + next());
            b[std::size_t(k)] = next() < 0.03 ? kMissingField : float(20 - 0.0065 * h);
        }
        const float dz = round % 50 == 0 ? 0.0f : float(std::pow(10.0, next() * 3.5 - 0.5));
        std::vector<float> ze = z, ae = a, be = b;
        int32_t n = levels, ne = levels;
        intpos_by_insertion(dz, ze, ae, be, ne);
        INTPOS(dz, z, a, b, n);
        ASSERT_EQ(n, ne) << "round " << round;
        for (int k = 0; k < room; ++k) {
            const auto m = std::size_t(k);
            ASSERT_EQ(std::bit_cast<uint32_t>(z[m]), std::bit_cast<uint32_t>(ze[m])) << round << " " << k;
            ASSERT_EQ(std::bit_cast<uint32_t>(a[m]), std::bit_cast<uint32_t>(ae[m])) << round << " " << k;
            ASSERT_EQ(std::bit_cast<uint32_t>(b[m]), std::bit_cast<uint32_t>(be[m])) << round << " " << k;
        }
    }
}

// A sounding from 1000 to 300 hPa, heights of a standard atmosphere.
struct Sounding {
    std::vector<float> p{1000, 900, 800, 700, 600, 500, 400, 300};
    std::vector<float> z{110, 990, 1950, 3010, 4200, 5570, 7180, 9160};
    std::vector<float> t;
    explicit Sounding(float t0) {
        for (float zi : z) t.push_back(t0 - 0.0065f * (zi - 110));
    }
};

TEST(Empl, HeightWhereTheEnergyIsUsedUp) {
    // A parcel colder than its surroundings from the start, E0 = 0: the
    // energy turns negative in the first layer, whose mid-height is the
    // result. Layers are refined to at most (9160 - 110)/25 = 362 m: the
    // 880 m from 110 m to the 900 hPa level become four of 220 m.
    Sounding warm(30);
    const float os_cold = OS(0, 1000);
    const float first_top = EMPL(warm.p, warm.z, warm.t, 8, os_cold, 1000, 30, 110, 0);
    EXPECT_FLOAT_EQ(first_top, 220.0f) << "the start on the first level: 110 to 330 m";
    // From 950 hPa at 550 m: 440 m to the 900 hPa level, halved to 220 m.
    EXPECT_FLOAT_EQ(EMPL(warm.p, warm.z, warm.t, 8, os_cold, 950, 29, 550, 0), 660.0f);
    // A parcel warmer than the whole sounding never uses its energy up.
    Sounding cold(-60);
    EXPECT_EQ(EMPL(cold.p, cold.z, cold.t, 8, OS(30, 1000), 1000, -60, 110, 0), kMissingField);
    // Brought energy E0 carries the same cold parcel higher.
    const float with_e0 = EMPL(warm.p, warm.z, warm.t, 8, os_cold, 1000, 30, 110, 2000);
    EXPECT_GT(with_e0, first_top);
    // Bad input: no levels, missing OS.
    EXPECT_EQ(EMPL(warm.p, warm.z, warm.t, 0, os_cold, 1000, 30, 110, 0), kMissingField);
    EXPECT_EQ(EMPL(warm.p, warm.z, warm.t, 8, kMissingField, 1000, 30, 110, 0), kMissingField);
}

TEST(Empl, NoLevelAboveTheStartWarnsOnUnit99AndKeepsTheLastIndex) {
    test::TempHome home;
    Sounding warm(30);
    const float os = OS(0, 1000);
    // A start at 850 hPa finds the 800 hPa level; a start above the top of
    // the sounding finds none, writes the warning and goes on with the
    // levels from 800 hPa up: a height above the start, or missing.
    const float found = EMPL(warm.p, warm.z, warm.t, 8, os, 850, 20, 1500, 0);
    EXPECT_GT(found, 1500);
    EXPECT_FALSE(std::ifstream(home.dir() / "FORT.99").good()) << "no warning yet";
    const float reused = EMPL(warm.p, warm.z, warm.t, 8, os, 200, 20, 1500, 0);
    EXPECT_TRUE(reused == kMissingField || (reused > 1500 && reused < 9160)) << reused;
    std::ifstream in(home.dir() / "FORT.99");
    std::string line, more;
    ASSERT_TRUE(std::getline(in, line)) << "the warning line";
    EXPECT_NE(line.find("EMPL"), std::string::npos) << line;
    EXPECT_FALSE(std::getline(in, more)) << "one line per call";
}

}  // namespace
}  // namespace zlv
