// Every packing and layout case of the writer, read back by the test-side
// decoder: structure as written, values within the packing's quantisation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>

#include "grid_file_decoder.h"
#include "gridwrite/grid_file_writer.h"
#include "gridwrite/map_grid.h"
#include "gridfile/proj_polar_stereo.h"

namespace gw = zlv::gridwrite;

namespace {

// A smooth field with a wave and a ridge, different for each seed.
std::vector<float> smooth(int nx, int ny, int seed) {
    std::vector<float> v(static_cast<size_t>(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            v[static_cast<size_t>(j) * nx + i] = static_cast<float>(
                5000.0 + 80.0 * seed + 120.0 * std::sin(0.3 * i + seed) * std::cos(0.2 * j) - 4.0 * j);
    return v;
}

gw::FileDesc base_desc(int version, int nx, int ny, int nfields) {
    gw::FileDesc s;
    s.version = version;
    s.year = 2024; s.month = 1; s.day = 15; s.hour = 12;
    s.grid_id = gw::code4("211E");
    s.xs = 1; s.xe = static_cast<int16_t>(nx); s.ys = 1; s.ye = static_cast<int16_t>(ny);
    s.gds[0] = 3; s.gds[1] = nx; s.gds[2] = ny;
    const char* parms[] = {"HGHT", "ALAT", "TEMP", "UGRD", "VGRD", "RELH", "VVEL", "PRES", "ALON"};
    for (int k = 0; k < nfields; ++k) {
        gw::Field f;
        f.parm = gw::code4(parms[k % 9]);
        f.level = (k == 1) ? gw::code4(" SFC") : gw::level_code(1000 - 50 * k);
        f.hour = static_cast<int16_t>(k == 1 ? 0 : 12 * (k % 3));
        f.values = smooth(nx, ny, k);
        s.fields.push_back(std::move(f));
    }
    return s;
}

struct Case {
    const char* name;
    int version, nx, ny, nfields;
    std::function<void(gw::FileDesc&)> tweak;
    std::function<void(const gridtest::DecodedFile&, const gw::WriteResult&)> check;
};

void no_check(const gridtest::DecodedFile&, const gw::WriteResult&) {}

}  // namespace

TEST(GridWriterCases, RoundTripEveryCase) {
    auto all_pack = [](std::function<void(gw::PackOptions&)> fn) {
        return [fn](gw::FileDesc& s) { for (auto& f : s.fields) fn(f.pack); };
    };
    const Case cases[] = {
        {"v2 base 181", 2, 30, 20, 3, nullptr,
         [](const auto& d, const auto&) { for (auto& f : d.fields) EXPECT_EQ(f.steps, 179); }},
        {"v2 base 100", 2, 30, 20, 3, all_pack([](auto& p) { p.base = gw::Base::B100; }),
         [](const auto& d, const auto&) { for (auto& f : d.fields) EXPECT_EQ(f.base, 100); }},
        {"v2 178 steps", 2, 30, 20, 3, all_pack([](auto& p) { p.base = gw::Base::B181; p.steps178 = true; }),
         [](const auto& d, const auto&) { for (auto& f : d.fields) EXPECT_EQ(f.steps, 178); }},
        {"v2 no zero code", 2, 30, 20, 2, all_pack([](auto& p) { p.zero_code = false; }), no_check},
        {"v2 negative first word", 2, 30, 20, 2, all_pack([](auto& p) { p.first_code = -7; }),
         [](const auto& d, const auto& r) {
             (void)d;
             // The first word of each field is negative and decodes to code -7.
             for (auto& f : r.fields) EXPECT_EQ(f.pack.codes[0], -7);
         }},
        {"v2 small grid, P raised", 2, 40, 40, 2, nullptr,
         [](const auto& d, const auto&) { EXPECT_EQ(d.gsz, 2000); EXPECT_EQ(d.rl, 2012); }},
        {"v2 odd point count", 2, 45, 45, 2, nullptr, no_check},
        {"v2 B = 3", 2, 100, 100, 4, [](auto& s) { s.records_per_field = 3; },
         [](const auto& d, const auto&) {
             EXPECT_EQ(d.b, 3);
             EXPECT_EQ(d.fields[1].first_record, 5);  // 2 + (p-2)*B
         }},
        {"v2 several blocks, 9999 empties", 2, 30, 20, 7, [](auto& s) { s.slots = 4; },
         [](const auto& d, const auto& r) {
             EXPECT_EQ(r.blocks, 3);
             EXPECT_EQ(d.last, 1 + 2 * (3 * 1 + 1));  // D(2)
             // block 1, slot 2: E = F + 2, first record (F-1)*B + 3
             EXPECT_EQ(d.fields[3].position, 6);
             EXPECT_EQ(d.fields[3].first_record, 6);
         }},
        {"v2 blank empties, padded", 2, 30, 20, 5,
         [](auto& s) { s.slots = 4; s.empty_style = gw::EmptySlot::Blank; s.pad_last_block = true; }, no_check},
        {"v2 zero empties, extra slots", 2, 30, 20, 3,
         [](auto& s) { s.empty_style = gw::EmptySlot::Zero; s.extra_empty_slots = 4; },
         [](const auto& d, const auto&) { EXPECT_EQ(d.f, 8); }},
        {"v1 ALAT marker, blocks", 1, 12, 10, 7, [](auto& s) { s.slots = 3; },
         [](const auto& d, const auto&) { EXPECT_EQ(d.version, 1); EXPECT_EQ(d.fields[1].parm, "ALAT"); }},
        {"v1 MSG0 marker", 1, 12, 10, 3,
         [](auto& s) { s.v1_marker = gw::code4("MSG0"); s.fields[2].parm = gw::code4("MSG0"); },
         [](const auto& d, const auto&) { EXPECT_EQ(d.version, 1); EXPECT_EQ(d.fields[1].parm, "MSG0"); }},
        {"v1 SFC as 0000, two-digit year", 1, 12, 10, 3,
         [](auto& s) { s.sfc_as_zeros = true; s.two_digit_year = true; s.year = 2007; },
         [](const auto& d, const auto&) { EXPECT_EQ(d.year, 2007); EXPECT_EQ(d.fields[1].level, " SFC"); }},
        {"v1 odd points, B = 2", 1, 11, 11, 3, [](auto& s) { s.records_per_field = 2; }, no_check},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gw::FileDesc desc = base_desc(c.version, c.nx, c.ny, c.nfields);
        if (c.tweak) c.tweak(desc);
        gw::WriteResult r;
        std::vector<uint8_t> bytes = gw::build_grid_file(desc, r);
        ASSERT_TRUE(r.ok) << r.error;
        gridtest::DecodedFile d = gridtest::decode_grid_file(bytes);
        ASSERT_TRUE(d.error.empty()) << d.error;
        EXPECT_EQ(d.version, c.version);
        EXPECT_EQ(d.rl, r.record_length);
        EXPECT_EQ(d.f, r.slots);
        EXPECT_EQ(d.last, r.last);
        ASSERT_EQ(d.fields.size(), r.fields.size());
        for (size_t k = 0; k < d.fields.size(); ++k) {
            const auto& got = d.fields[k];
            const auto& want = r.fields[k];
            SCOPED_TRACE(got.parm + got.level);
            EXPECT_EQ(got.parm, gw::code_text(want.parm));
            EXPECT_EQ(got.position, want.position);
            EXPECT_EQ(got.first_record, want.first_record);
            // Values: find the source field and compare within half a step.
            const gw::Field* src = nullptr;
            for (const auto& f : desc.fields)
                if (f.parm == want.parm && f.level == want.level && f.hour == want.hour) src = &f;
            ASSERT_NE(src, nullptr);
            const double tol = 0.5 * got.delta * 1.01 + 1e-6 * 6000;
            for (size_t i = 0; i < got.values.size(); ++i)
                ASSERT_NEAR(got.values[i], src->values[i], tol) << "point " << i;
            // The decoder and the writer's own simulation agree bit for bit.
            EXPECT_EQ(got.values, want.pack.decoded);
        }
        c.check(d, r);
    }
}

// A negative first word: the first code comes from the signed word, every
// later code from its absolute value.
TEST(GridWriterCases, NegativeFirstWordIsSigned) {
    gw::PackOptions opt;
    opt.base = gw::Base::B100;
    opt.vmin = 0.0F;
    opt.vmax = 87.0F;
    opt.first_code = -3;
    const std::vector<float> v{10, 11, 13, 14};
    gw::PackResult p = gw::pack_field(v, 2, 2, opt);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.start, 13.0F);  // 10 - (-3 * 1 + 0)
    EXPECT_EQ(p.words[0], -(3 * 100 + 1));
    EXPECT_EQ(p.decoded, v);
}

// Constant increments: V1 = V2 gives DELTA 0, every increment is V1.
TEST(GridWriterCases, EqualRangeEndsGiveConstantIncrements) {
    gw::PackOptions opt;
    opt.base = gw::Base::B100;
    opt.vmin = 2.0F;
    opt.vmax = 2.0F;
    const std::vector<float> v{12, 14, 16, 14, 16, 18};
    gw::PackResult p = gw::pack_field(v, 3, 2, opt);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.delta, 0.0F);
    EXPECT_EQ(p.decoded, v);
}

// 178-step marker: the lowest bytes of V1 and V2 are "A" and "a"; without
// the marker the writer never leaves that pattern by chance.
TEST(GridWriterCases, StepMarkerBytes) {
    const std::vector<float> v = smooth(9, 9, 1);
    gw::PackOptions opt;
    opt.steps178 = true;
    gw::PackResult p = gw::pack_field(v, 9, 9, opt);
    ASSERT_TRUE(p.ok);
    uint32_t b1 = 0, b2 = 0;
    std::memcpy(&b1, &p.v1, 4);
    std::memcpy(&b2, &p.v2, 4);
    EXPECT_EQ(b1 & 0xFFU, 0x41U);
    EXPECT_EQ(b2 & 0xFFU, 0x61U);
    EXPECT_EQ(p.steps, 178);
    EXPECT_GT(p.v1, p.v2);

    // Force a range whose ends carry the pattern by chance.
    float a = 100.0F, z = 1.0F;
    uint32_t ua = 0, uz = 0;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&uz, &z, 4);
    ua = (ua & ~0xFFU) | 0x41U;
    uz = (uz & ~0xFFU) | 0x61U;
    std::memcpy(&a, &ua, 4);
    std::memcpy(&z, &uz, 4);
    gw::PackOptions plain;
    plain.base = gw::Base::B181;
    plain.vmin = z;
    plain.vmax = a;
    gw::PackResult q = gw::pack_field(v, 9, 9, plain);
    ASSERT_TRUE(q.ok);
    std::memcpy(&b1, &q.v1, 4);
    std::memcpy(&b2, &q.v2, 4);
    EXPECT_FALSE((b1 & 0xFFU) == 0x41U && (b2 & 0xFFU) == 0x61U);
    EXPECT_EQ(q.steps, 179);
}

// Missing values: a field with none valid decodes to the missing value
// everywhere; partly missing points are filled from their row neighbours
// (a running sum cannot come back from 1E30 to ordinary values).
TEST(GridWriterCases, MissingValues) {
    const float m = 9.9e31F;
    gw::PackResult all = gw::pack_field(std::vector<float>(12, m), 4, 3, {});
    ASSERT_TRUE(all.ok);
    EXPECT_TRUE(all.all_missing);
    for (float x : all.decoded) EXPECT_EQ(x, m);

    std::vector<float> v{1, 2, m, 4, m, m, m, m, 5, m, 7, 8};
    gw::PackResult part = gw::pack_field(v, 4, 3, {});
    ASSERT_TRUE(part.ok);
    EXPECT_EQ(part.filled_missing, 6);
    const float want[] = {1, 2, 2, 4, 1, 2, 2, 4, 5, 5, 7, 8};  // row 2 copied from row 1
    for (size_t k = 0; k < 12; ++k) EXPECT_NEAR(part.decoded[k], want[k], 0.5 * part.delta + 1e-5) << k;
}

// Requests the format cannot hold are refused with a reason.
TEST(GridWriterCases, RefusedDescriptions) {
    struct Row { const char* why; int version, nx, ny; std::function<void(gw::FileDesc&)> tweak; };
    const Row rows[] = {
        {"version 3", 3, 10, 10, nullptr},
        {"XS = XE", 2, 10, 10, [](auto& s) { s.xe = s.xs; }},
        {"blank grid identifier", 2, 10, 10, [](auto& s) { s.grid_id = gw::code4("    "); }},
        {"version 1 without ALAT", 1, 10, 10, [](auto& s) { s.fields[1].parm = gw::code4("TMPK"); }},
        {"record above 32766 bytes", 2, 200, 200, nullptr},
        {"slots do not fit", 2, 40, 40, [](auto& s) { s.slots = 200; }},
        {"field of the wrong size", 2, 10, 10, [](auto& s) { s.fields[0].values.pop_back(); }},
        {"parameter code 9999", 2, 10, 10, [](auto& s) { s.fields[0].parm = {0x0F, 0x27, 0, 0}; }},
        {"178 steps with base 100", 2, 10, 10,
         [](auto& s) { s.fields[0].pack.base = gw::Base::B100; s.fields[0].pack.steps178 = true; }},
    };
    for (const Row& r : rows) {
        gw::FileDesc s = base_desc(r.version, r.nx, r.ny, 2);
        if (r.tweak) r.tweak(s);
        gw::WriteResult res;
        std::vector<uint8_t> d = gw::build_grid_file(s, res);
        EXPECT_FALSE(res.ok) << r.why;
        EXPECT_FALSE(res.error.empty()) << r.why;
        EXPECT_TRUE(d.empty()) << r.why;
    }
}

// Map fields and description words of the four projections.
TEST(GridWriterCases, MapGridsAgreeWithCatalogueGrids) {
    // NCEP grid 211 (Lambert conformal) and grid 6 (polar stereographic).
    gw::GridDef lam;
    lam.proj = gw::Projection::Lambert;
    lam.nx = 93; lam.ny = 65; lam.lat1 = 12.19; lam.lon1 = -133.459;
    lam.dx = lam.dy = 81271; lam.lov = -95; lam.latin1 = lam.latin2 = 25;
    auto w = gw::gds_words(lam);
    const std::array<int32_t, 13> want211{3, 93, 65, 12190, -133459, 8, -95000, 81271, 81271, 0, 64, 25000, 25000};
    for (size_t k = 0; k < want211.size(); ++k) EXPECT_EQ(w[k], want211[k]) << "word " << k + 1;
    auto m = gw::map_fields(lam);
    EXPECT_NEAR(m.alat[0], 12.19, 1e-3);
    EXPECT_NEAR(m.alon[0], 133.459, 1e-3);            // west positive
    EXPECT_NEAR(m.alat.back(), 57.29, 0.05);           // grid 211's far corner
    EXPECT_NEAR(m.alon.back(), 49.42, 0.05);
    EXPECT_NEAR(m.edir[0], std::sin(25 * std::numbers::pi / 180) * (-133.459 + 95), 1e-3);

    gw::GridDef ps;
    ps.proj = gw::Projection::Polar;
    ps.nx = 53; ps.ny = 45; ps.lat1 = 7.647; ps.lon1 = -133.443;
    ps.dx = ps.dy = 190500; ps.lov = -105;
    auto wp = gw::gds_words(ps);
    const std::array<int32_t, 11> want6{5, 53, 45, 7647, -133443, 8, -105000, 190500, 190500, 0, 64};
    for (size_t k = 0; k < want6.size(); ++k) EXPECT_EQ(wp[k], want6[k]) << "word " << k + 1;
    // The pole of grid 6 lies at column 27, row 49.
    double lat = 0, lon = 0;
    gw::grid_to_earth(ps, 27, 49, lat, lon);
    EXPECT_NEAR(lat, 90.0, 0.01);

    gw::GridDef ll;
    ll.proj = gw::Projection::LatLon;
    ll.nx = 144; ll.ny = 73; ll.lat1 = -90; ll.lon1 = 0; ll.dlon = ll.dlat = 2.5;
    auto wl = gw::gds_words(ll);
    const std::array<int32_t, 11> want2{0, 144, 73, 90000, 0, 128, -90000, -2500, 2500, 2500, 0};
    for (size_t k = 0; k < want2.size(); ++k) EXPECT_EQ(wl[k], want2[k]) << "word " << k + 1;
    auto ml = gw::map_fields(ll);
    EXPECT_EQ(ml.alat[0], -90.0F);
    EXPECT_GT(ml.dmap[0], 0.0F);                         // finite spacing at the pole
    EXPECT_NEAR(ml.dmap[36 * 144], 6371200 * 2.5 * std::numbers::pi / 180, 1.0);  // equator
    EXPECT_NEAR(ml.ffff[72 * 144], 2 * 7.292116e-5, 1e-9);

    gw::GridDef me;
    me.proj = gw::Projection::Mercator;
    me.nx = 20; me.ny = 10; me.lat1 = -10; me.lon1 = 100; me.dx = me.dy = 40635; me.latin1 = 20;
    auto wm = gw::gds_words(me);
    EXPECT_EQ(wm[0], 1);
    EXPECT_EQ(wm[3], -10000);
    EXPECT_EQ(wm[8], 20000);    // word 9: latitude where the cylinder cuts
    EXPECT_EQ(wm[10], 64);      // word 11: scanning
    EXPECT_EQ(wm[12], 40635);   // word 13: grid length in y
    auto mm = gw::map_fields(me);
    EXPECT_NEAR(mm.alat[0], -10.0, 1e-4);
    EXPECT_NEAR(mm.edir[5], 0.0, 1e-9);
}

// A south polar grid (the southern African sample's) as the program's own
// projection places it: every point of the writer's geometry goes back to
// its own column and row through W3FBA4 with the negative mesh and the pole
// GDSWIZ05 finds from the description words; "EDIR" is the direction of
// the grid's +y from north there, "DMAP" the distance to the next column.
TEST(GridWriterCases, SouthPolarGridLiesWhereTheProgramProjectsIt) {
    constexpr double kRad = std::numbers::pi / 180;
    gw::GridDef sp;
    sp.proj = gw::Projection::Polar;
    sp.south_pole = true;
    sp.nx = 210; sp.ny = 140; sp.lat1 = -0.462; sp.lon1 = 52.961;
    sp.dx = sp.dy = 47625; sp.lov = 28;
    ASSERT_EQ(gw::check_grid(sp), "");
    const auto w = gw::gds_words(sp);
    const std::array<int32_t, 11> want{5, 210, 140, -462, 52961, 8, 28000, 47625, 47625, 128, 64};
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(w[k], want[k]) << "word " << k + 1;
    zlv::Kgds k{};
    std::copy(w.begin(), w.end(), k.begin());
    std::array<float, 1> pi{0}, pj{0}, plat{-90}, plon{0};
    int32_t nret = 0;
    zlv::GDSWIZ05(k, -1, 1, pi, pj, nret, plat, plon);
    const float mesh = -47.625f, orient = -28.0f;  // the geometry step's XMESHW, ORIENW
    const auto m = gw::map_fields(sp);
    struct Point { int i, j; };
    const Point points[] = {{1, 1}, {210, 1}, {1, 140}, {210, 140}, {105, 70}, {40, 120}, {180, 20}};
    for (const Point& p : points) {
        SCOPED_TRACE(std::to_string(p.i) + "," + std::to_string(p.j));
        double lat = 0, lon = 0;
        gw::grid_to_earth(sp, p.i, p.j, lat, lon);
        float xi = 0, xj = 0;
        zlv::W3FBA4(static_cast<float>(lat), static_cast<float>(-lon), mesh, orient, 60.0f, xi, xj);
        EXPECT_NEAR(xi + pi[0], p.i, 0.01);
        EXPECT_NEAR(xj + pj[0], p.j, 0.01);
        // North as the program's projection turns it on the grid.
        float ni = 0, nj = 0;
        zlv::W3FBA4(static_cast<float>(lat + 0.05), static_cast<float>(-lon), mesh, orient, 60.0f, ni, nj);
        const double north_from_y = std::atan2(ni - xi, nj - xj) / kRad;  // clockwise from +y
        const size_t at = static_cast<size_t>(p.j - 1) * 210 + static_cast<size_t>(p.i - 1);
        EXPECT_NEAR(std::remainder(m.edir[at] + north_from_y, 360.0), 0.0, 0.05);
        EXPECT_LT(m.ffff[at], 0.0F);
        if (p.i < 210) {
            double lat2 = 0, lon2 = 0;
            gw::grid_to_earth(sp, p.i + 1, p.j, lat2, lon2);
            const double a = std::pow(std::sin(0.5 * (lat2 - lat) * kRad), 2) +
                             std::cos(lat * kRad) * std::cos(lat2 * kRad) *
                                 std::pow(std::sin(0.5 * (lon2 - lon) * kRad), 2);
            EXPECT_NEAR(m.dmap[at], 2 * gw::kEarthRadiusM * std::asin(std::sqrt(a)), 0.002 * m.dmap[at]);
        }
    }
    // The pole of the grid's far side cannot be projected.
    sp.lat1 = 89.95;
    EXPECT_EQ(gw::check_grid(sp), "first point too close to the north pole");
}
