// Byte layout of small grid files against hand-computed bytes.
#include <gtest/gtest.h>

#include "grid_file_decoder.h"
#include "gridwrite/grid_file_writer.h"

namespace gw = zlv::gridwrite;
using gridtest::rd_a4;
using gridtest::rd_i2;
using gridtest::rd_i4;
using gridtest::rd_r4;

namespace {

gw::Field field(const char* parm, const char* level, int hour, std::vector<float> v) {
    gw::Field f;
    f.parm = gw::code4(parm);
    f.level = gw::code4(level);
    f.hour = static_cast<int16_t>(hour);
    f.values = std::move(v);
    return f;
}

}  // namespace

// Version 2, 3 x 2 grid: P is raised to 2000, so GSZ 2000 and RL 2012.
// Base 100 with VMIN 0, VMAX 87 gives DELTA 1: the rows
//   row 2:  12 12 15
//   row 1:  10 11 13
// are the codes 0 1 2 (row 1 from START 10) and 2 0 3 (row 2 from 10),
// packed as the words 0*100+1, 2*100+2, 0*100+3.
TEST(GridWriterLayout, Version2HeaderSlotAndBase100Field) {
    gw::FileDesc desc;
    desc.version = 2;
    desc.year = 2024; desc.month = 3; desc.day = 7; desc.hour = 12;
    desc.grid_id = gw::code4("211E");
    desc.xs = 1; desc.xe = 3; desc.ys = 1; desc.ye = 2;
    desc.gds[0] = 3; desc.gds[1] = 3; desc.gds[2] = 2; desc.gds[99] = 0;
    gw::Field f = field("HGHT", " 500", 24, {10, 11, 13, 12, 12, 15});
    f.pack.base = gw::Base::B100;
    f.pack.vmin = 0.0F;
    f.pack.vmax = 87.0F;
    desc.fields.push_back(f);
    desc.fields.push_back(field("ALAT", " SFC", 0, {1, 2, 3, 4, 5, 6}));

    gw::WriteResult r;
    std::vector<uint8_t> d = gw::build_grid_file(desc, r);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.record_length, 2012);
    EXPECT_EQ(r.slots, 3);
    EXPECT_EQ(r.last, 1);
    ASSERT_EQ(d.size(), 3U * 2012U);  // directory + two one-record fields

    EXPECT_EQ(rd_a4(d, 0), "211E");
    EXPECT_EQ(rd_i4(d, 4), 2000);
    EXPECT_EQ(rd_i2(d, 8), 1); EXPECT_EQ(rd_i2(d, 10), 3);
    EXPECT_EQ(rd_i2(d, 12), 1); EXPECT_EQ(rd_i2(d, 14), 2);
    EXPECT_EQ(rd_i4(d, 16), 3);  // F
    EXPECT_EQ(rd_i4(d, 20), 1);  // LAST
    EXPECT_EQ(rd_i2(d, 24), 2024); EXPECT_EQ(rd_i2(d, 26), 3);
    EXPECT_EQ(rd_i2(d, 28), 7); EXPECT_EQ(rd_i2(d, 30), 12);
    EXPECT_EQ(rd_i4(d, 32), 3);   // word 1
    EXPECT_EQ(rd_i4(d, 40), 2);   // word 3 (not a version-1 marker)
    // First field slot at byte 432, second at 442, the closing empty slot at 452.
    EXPECT_EQ(rd_a4(d, 432), "HGHT");
    EXPECT_EQ(rd_a4(d, 436), " 500");
    EXPECT_EQ(rd_i2(d, 440), 24);
    EXPECT_EQ(rd_a4(d, 442), "ALAT");
    for (size_t k = 452; k < 462; ++k) EXPECT_EQ(d[k], 0) << k;

    // The field in slot 2 of block 0 starts at record 2.
    const size_t rec = 2012;
    EXPECT_EQ(rd_r4(d, rec), 10.0F);     // START
    EXPECT_EQ(rd_r4(d, rec + 4), 0.0F);  // V1 = VMIN
    EXPECT_EQ(rd_r4(d, rec + 8), 87.0F); // V2 = VMAX
    EXPECT_EQ(rd_i2(d, rec + 12), 1);
    EXPECT_EQ(rd_i2(d, rec + 14), 202);
    EXPECT_EQ(rd_i2(d, rec + 16), 3);
    EXPECT_EQ(rd_i2(d, rec + 18), 0);    // unused words stay zero
}

// Base 181 with VMIN -5.5, VMAX 173.5 (DELTA 1): an increment of 0 cannot be
// made from a step code, so the exact-zero code 180 is used.
//   row 2:  9.5  9.5  9.5   codes 5 180 180
//   row 1: 10   10   12.5   codes 0 180 8     START = 10 + 5.5
// Words: 0*181+180 = 180, 8*181+5 = 1453, 180*181+180 = 32760.
TEST(GridWriterLayout, Base181ZeroCodeWords) {
    gw::Field f = field("TEMP", " 850", 0, {10, 10, 12.5F, 9.5F, 9.5F, 9.5F});
    f.pack.base = gw::Base::B181;
    f.pack.vmin = -5.5F;
    f.pack.vmax = 173.5F;
    gw::PackResult p = gw::pack_field(f.values, 3, 2, f.pack);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.start, 15.5F);
    EXPECT_EQ(p.v1, 173.5F);  // V1 > V2 tells BASE 181
    EXPECT_EQ(p.v2, -5.5F);
    EXPECT_EQ(p.delta, 1.0F);
    EXPECT_EQ(p.codes, (std::vector<int>{0, 180, 8, 5, 180, 180}));
    EXPECT_EQ(p.words, (std::vector<int16_t>{180, 1453, 32760}));
    EXPECT_EQ(p.zero_codes, 3);
}

// Version 1, 8 x 6 grid: P 48, NWORD 24, RL 60, so F = 3 slots of 20 bytes.
TEST(GridWriterLayout, Version1HeaderAndSlots) {
    gw::FileDesc desc;
    desc.version = 1;
    desc.year = 1999; desc.month = 12; desc.day = 31; desc.hour = 6;
    desc.two_digit_year = true;
    desc.sfc_as_zeros = true;
    desc.grid_id = gw::code4("006N");
    desc.xs = 1; desc.xe = 8; desc.ys = 1; desc.ye = 6;
    std::vector<float> v(48, 1.0F);
    // ALAT is moved to the second entry, where the version probe looks.
    desc.fields.push_back(field("ALAT", " SFC", 0, v));
    desc.fields.push_back(field("ALON", " SFC", -1, v));
    gw::WriteResult r;
    std::vector<uint8_t> d = gw::build_grid_file(desc, r);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.record_length, 60);
    EXPECT_EQ(r.gsz, 48);
    ASSERT_EQ(d.size(), 3U * 60U);
    EXPECT_EQ(rd_a4(d, 0), "006N");
    EXPECT_EQ(rd_i4(d, 4), 48);
    EXPECT_EQ(rd_i2(d, 16), 3);   // F, 2 bytes
    EXPECT_EQ(rd_i2(d, 18), 1);   // LAST, 2 bytes
    EXPECT_EQ(rd_a4(d, 20), "ALON");
    EXPECT_EQ(rd_a4(d, 24), "0000");
    EXPECT_EQ(rd_i2(d, 28), 99);  // two-digit year
    EXPECT_EQ(rd_i2(d, 30), 12);
    EXPECT_EQ(rd_i2(d, 32), 31);
    EXPECT_EQ(rd_i2(d, 34), 6);
    EXPECT_EQ(rd_i2(d, 36), -1);  // analysis
    EXPECT_EQ(rd_a4(d, 40), "ALAT");
    auto file = gridtest::decode_grid_file(d);
    ASSERT_TRUE(file.error.empty()) << file.error;
    EXPECT_EQ(file.version, 1);
    EXPECT_EQ(file.year, 1999);
    ASSERT_EQ(file.fields.size(), 2U);
    EXPECT_EQ(file.fields[0].level, " SFC");
}

// Sizes of the format, rows {nx, ny, B, version, P, GSZ, NWORD, RL}.
TEST(GridWriterLayout, RecordSizes) {
    struct Row { int nx, ny, b, version, p, gsz, nword, rl; };
    const Row rows[] = {
        {100, 100, 1, 1, 10000, 10000, 5000, 10012},  // one record per field
        {40, 40, 1, 2, 2000, 2000, 1000, 2012},       // version 2 raises P to 2000
        {40, 40, 1, 1, 1600, 1600, 800, 1612},
        {7, 7, 1, 1, 49, 49, 25, 62},                 // odd count: ceil(P/2) words
        {100, 100, 2, 2, 10000, 2, 5000, 5006},
        {200, 200, 3, 2, 40000, 3, 20000, 13338},
    };
    for (const Row& r : rows) {
        gw::RecordSizes s = gw::record_sizes(r.nx, r.ny, r.b, r.version);
        EXPECT_EQ(s.p, r.p) << r.nx << "x" << r.ny;
        EXPECT_EQ(s.gsz, r.gsz) << r.nx << "x" << r.ny;
        EXPECT_EQ(s.nword, r.nword) << r.nx << "x" << r.ny;
        EXPECT_EQ(s.record_length, r.rl) << r.nx << "x" << r.ny << " B" << r.b;
        // B records always hold the field header and all code words.
        EXPECT_GE(r.b * (s.record_length / 2) - 6, (r.nx * r.ny + 1) / 2);
    }
}
