// Byte layout rules of the grid data files: version probe, size rules,
// record of a directory position, word splitting and the packing header.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "gridfile/grid_format.h"
#include "gridwrite/grid_file_writer.h"

namespace gf = zlv::gridfmt;
namespace gw = zlv::gridwrite;

namespace {

// The buffer is zero everywhere but at the text, so a probe sees nothing else. The caller must
// keep at + text.size() within size, because memcpy does not check it.
std::vector<char> record_with(std::string_view text, int64_t at, std::size_t size = 100) {
    std::vector<char> r(size, 0);
    std::memcpy(r.data() + at, text.data(), text.size());
    return r;
}

// The mark is the four bytes 40 to 43, and its offset counts: the same "ALAT" one byte early reads
// as version 2. A file needs 44 bytes to be told apart, so 43 give 0.
TEST(GridFormat, VersionProbe) {
    EXPECT_EQ(gf::probe_version(record_with("ALAT", 40)), 1);
    EXPECT_EQ(gf::probe_version(record_with("MSG0", 40)), 1);
    EXPECT_EQ(gf::probe_version(record_with("ALON", 40)), 2);
    EXPECT_EQ(gf::probe_version(record_with("ALAT", 39)), 2);
    EXPECT_EQ(gf::probe_version(std::vector<char>(43, 0)), 0);  // too short to tell
}

struct SizeRow {
    int nx, ny, gsz, version;
    int64_t p, nword, recl;
    int32_t b;
    const char* source;
};

TEST(GridFormat, SizeRules) {
    // GSZ has two meanings. Equal to P it means one record per field (B = 1), otherwise it is B
    // itself, as in the row where 1600 misses the raised P of 2000. NWORD is P / 2 rounded up: 15
    // points need 8 words, and 2 * 8 + 12 = 28 bytes.
    const SizeRow rows[] = {
        {100, 100, 10000, 1, 10000, 5000, 10012, 1, "100 x 100, one record per field"},
        {40, 40, 2000, 2, 2000, 1000, 2012, 1, "version 2 raises P to 2000"},
        {40, 40, 1600, 2, 2000, 1000, 2, 1600, "GSZ 1600 is not P: 1600 records per field"},
        {5, 3, 15, 1, 15, 8, 28, 1, "odd point count"},
        // B = 4: int((4 + 2 * 500 + 11) / 4 + 1.02) = int(254.77) = 254.
        {50, 20, 4, 1, 1000, 500, 254, 4, "B > 1"},
        // int((3 + 2 * 500 + 11) / 3 + 1.02) = int(339.02) = 339, down to even 338.
        {50, 20, 3, 1, 1000, 500, 338, 3, "odd RL rounded down to even"},
    };
    for (const auto& r : rows) {
        const gf::Sizes s = gf::sizes_of(r.nx, r.ny, r.gsz, r.version);
        EXPECT_EQ(s.p, r.p) << r.source;
        EXPECT_EQ(s.b, r.b) << r.source;
        EXPECT_EQ(s.nword, r.nword) << r.source;
        EXPECT_EQ(s.recl, r.recl) << r.source;
    }
    // GSZ 1600 on a 40 x 40 version-2 grid gives a record too short to use.
    EXPECT_FALSE(gf::sizes_valid(gf::sizes_of(40, 40, 1600, 2)));
    // The 338-byte record passes, so B > 1 alone is no ground for refusal.
    EXPECT_TRUE(gf::sizes_valid(gf::sizes_of(50, 20, 3, 1)));
    // A field longer than 32766 bytes needs B > 1.
    EXPECT_FALSE(gf::sizes_valid(gf::sizes_of(200, 200, 40000, 1)));
}

TEST(GridFormat, SizesAgreeWithTheWriter) {
    for (int version : {1, 2})
        for (int nx : {3, 17, 40, 93, 181})
            for (int ny : {2, 11, 65})
                for (int b : {1, 2, 5, 31}) {
                    // B reaches the reader only through the writer's GSZ. If the two sides derived
                    // different record lengths, the reader would look for every record after the
                    // first at the wrong byte.
                    const auto w = gw::record_sizes(nx, ny, b, version);
                    const auto s = gf::sizes_of(nx, ny, w.gsz, version);
                    ASSERT_EQ(s.recl, w.record_length) << nx << "x" << ny << " B" << b << " v" << version;
                    ASSERT_EQ(s.nword, w.nword);
                    ASSERT_EQ(s.p, w.p);
                }
}

// Positions count from 1 and include the header place of each block. Position 7 with F = 5 is (7 -
// 1) / 5 = block 1, slot 2; that block starts at record 14, so its first field is at 15.
TEST(GridFormat, RecordOfPosition) {
    // F = 5 slots, B = 3 records per field: a block is 1 + 4 * 3 = 13 records.
    EXPECT_EQ(gf::place_of(2, 5, 3).record, 2);        // slot 2 of block 0
    EXPECT_EQ(gf::place_of(3, 5, 3).record, 5);        // slot 3 of block 0
    EXPECT_EQ(gf::place_of(7, 5, 3).record, 4 * 3 + 3);  // slot 2 of block 1: (F-1)B + 3
    EXPECT_EQ(gf::block_record(1, 5, 3), 4 * 3 + 2);   // second directory record
    // Position 10 is the last slot of block 1: 9 / 5 = 1 and 9 % 5 + 1 = 5.
    const gf::Place p = gf::place_of(10, 5, 3);
    EXPECT_EQ(p.h, 1);
    EXPECT_EQ(p.p, 5);
    EXPECT_EQ(gf::place_of(6, 5, 3).p, 1);  // a header place
}

TEST(GridFormat, WordSplit) {
    struct Row { int16_t w; int base; bool first; int high, low; };
    // The low code is never negative, so -34 as a first word loses its sign with its zero high
    // code. The absolute value of -32768 does not fit 16 bits and has to be taken in a wider type.
    const Row rows[] = {
        {1234, 100, false, 12, 34},
        {-1234, 100, false, 12, 34},   // later words by their absolute value
        {-1234, 100, true, -12, 34},   // the first word's high code keeps the sign
        {-34, 100, true, 0, 34},       // truncated toward zero
        {32760, 181, false, 180, 180},  // the largest base-181 word
        {-32768, 100, false, 327, 68},
    };
    for (const auto& r : rows) {
        const auto c = gf::split_word(r.w, r.base, r.first);
        EXPECT_EQ(c.high, r.high) << r.w;
        EXPECT_EQ(c.low, r.low) << r.w;
    }
}

TEST(GridFormat, PackingHeader) {
    auto header = [](float start, float v1, float v2) {
        std::array<char, 12> b{};
        std::memcpy(b.data(), &start, 4);
        std::memcpy(b.data() + 4, &v1, 4);
        std::memcpy(b.data() + 8, &v2, 4);
        return b;
    };
    // The two end values come in either order and the smaller becomes vmin. Here 85 - (-2) = 87
    // steps go with base 100; below, 179 steps go with base 181.
    auto k = *gf::decode_packing(header(1, -2, 85));
    EXPECT_EQ(k.base, 100);
    EXPECT_EQ(k.steps, 87);
    EXPECT_EQ(k.vmin, -2);
    EXPECT_EQ(k.delta, 1.0F);
    k = *gf::decode_packing(header(1, 177, -2));
    EXPECT_EQ(k.base, 181);
    EXPECT_EQ(k.steps, 179);
    EXPECT_EQ(k.vmin, -2);
    EXPECT_EQ(k.vmax, 177);
    // Code 180 lies above the 179 steps and yields 0, not -2 + 180 = 178. Code 0 yields vmin.
    EXPECT_EQ(gf::code_increment(180, k), 0.0L);
    EXPECT_EQ(gf::code_increment(0, k), -2.0L);
    // The letters overwrite the first byte of each end value, on a little-endian machine the
    // lowest mantissa byte, so 177 moves by only about 0.001. The pair 'A' and 'a' takes one step
    // off; 'A' with 'b' does not.
    auto marked = header(1, 177, -2);
    marked[4] = 'A';
    marked[8] = 'a';
    EXPECT_EQ(gf::decode_packing(marked)->steps, 178);
    marked[8] = 'b';
    EXPECT_EQ(gf::decode_packing(marked)->steps, 179);
    EXPECT_FALSE(gf::decode_packing(std::span<const char>(marked.data(), 11)));
}

TEST(GridFormat, SlotsAndEmptyCodes) {
    std::vector<char> rec(600, 0);
    std::memcpy(rec.data() + 432, "HGHT0000", 8);
    // A slot is 10 bytes: name, level, then the hour at 432 + 8. The value -1 shows that the hour
    // is read as signed.
    gf::put_i2(rec, 440, -1);
    const auto s = gf::decode_slot(rec, 2, 2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->parm, "HGHT");
    EXPECT_EQ(gf::level_name(s->level), " SFC");
    EXPECT_EQ(s->hour, -1);
    EXPECT_FALSE(gf::decode_slot(rec, 2, 18));  // 432 + 160 + 10 > 600
    zlv::Word w;
    // This stores the integer 9999 in the word's four bytes, not the digits as text. The fixture's
    // directory_entries skips an empty slot without giving it a position, so a missed empty form
    // would shift the positions of all later fields.
    gf::put_i4(std::span<char>(w.c.data(), 4), 0, 9999);
    EXPECT_TRUE(gf::is_empty_code(w));
    EXPECT_TRUE(gf::is_empty_code(zlv::Word("    ")));
    EXPECT_TRUE(gf::is_empty_code(zlv::Word()));
    EXPECT_FALSE(gf::is_empty_code(zlv::Word("TEMP")));
}

}  // namespace
