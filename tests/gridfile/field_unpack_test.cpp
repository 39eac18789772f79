// Field decoding through GETIT: bit-identical values for every packing
// case of the writer, hand-checked increments, read windows with strides,
// and the records a read needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "gridfile/field_search.h"
#include "gridfile/field_unpack.h"
#include "reader_env.h"

namespace zlv::rdtest {
namespace {

namespace gf = gridfmt;

// Reads NAME at LEVEL, HOUR with the current window into a fresh array;
// the values after the output are a sentinel pattern outside the buffer.
struct ReadOut {
    int32_t ier = -1;
    int32_t nxo = 0, nyo = 0;
    std::vector<float> grid;
};
ReadOut read_field(const char* name, const char* level, int16_t hour, int32_t ier_in = 0) {
    ReadOut r;
    const auto& w = GRDGEO.IRDWIN;
    r.nxo = (w[1] - w[0]) / GRDGEO.ISTRID + 1;
    r.nyo = (w[3] - w[2]) / GRDGEO.ISTRID + 1;
    r.grid.assign(static_cast<std::size_t>(r.nxo) * r.nyo + GRDFILE.IRECL / 4 + 1 + 16, 12345.0F);
    r.ier = ier_in;
    GETIT(Word(name), r.grid, Word(level), hour, r.ier);
    return r;
}

const gw::FieldReport& report_of(const gw::WriteResult& res, const char* parm) {
    for (const auto& f : res.fields)
        if (gw::code_text(f.parm) == parm) return f;
    throw std::runtime_error("no such field");
}

struct PackCase {
    const char* name;
    int version, nx, ny, b;
    gw::PackOptions pack;
};

TEST_F(ReaderTest, FullDecodeIsBitIdenticalForEveryCase) {
    gw::PackOptions b100, b181, s178, nozero, negfirst, flat;
    b100.base = gw::Base::B100;
    b181.base = gw::Base::B181;
    s178.base = gw::Base::B181;
    s178.steps178 = true;
    nozero.base = gw::Base::B181;
    nozero.zero_code = false;
    negfirst.first_code = -5;
    flat.base = gw::Base::B100;
    flat.vmin = 1.5F;
    flat.vmax = 1.5F;
    const PackCase cases[] = {
        {"base 100, version 1", 1, 23, 17, 1, b100},
        {"base 181, version 2", 2, 23, 17, 1, b181},
        {"178 steps", 2, 31, 9, 1, s178},
        {"base 181 without the zero code", 1, 12, 12, 1, nozero},
        {"negative first word", 2, 10, 7, 1, negfirst},
        {"V1 = V2", 2, 6, 4, 1, flat},
        {"odd point count", 1, 41, 13, 1, b100},
        {"B = 3", 1, 60, 45, 3, b181},
        {"B = 7, version 2", 2, 101, 77, 7, b100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_field_search();
        auto desc = file_desc(c.version, c.nx, c.ny, {field("HGHT", " 500", 12, c.nx, c.ny, 1, c.pack)},
                              c.b);
        open_file(desc);
        const auto& want = report_of(result_, "HGHT").pack;
        ASSERT_TRUE(want.ok);
        const ReadOut r = read_field("HGHT", " 500", 12);
        ASSERT_EQ(r.ier, 0);
        ASSERT_EQ(r.nxo, c.nx);
        ASSERT_EQ(r.nyo, c.ny);
        for (std::size_t k = 0; k < want.decoded.size(); ++k)
            ASSERT_TRUE(same_bits(r.grid[k], want.decoded[k])) << "point " << k << ": "
                                                               << r.grid[k] << " vs " << want.decoded[k];
        io::close_all();
        io::open_text(kUnitRunLog, path("M.OUT"), io::Status::Old);
    }
}

// START 10 and V1 = V2 = 1.5: DELTA 0, every code is the increment 1.5, so
// row 1 is 11.5, 13, 14.5 and each row starts from the row below's first.
TEST_F(ReaderTest, EqualRangeEndsGiveConstantIncrements) {
    gw::PackOptions flat;
    flat.base = gw::Base::B100;  // V1 = V2 is base 100 (V1 <= V2)
    flat.vmin = 1.5F;
    flat.vmax = 1.5F;
    flat.start = 10.0F;
    auto desc = file_desc(2, 3, 2, {field("TEMP", " 850", 0, 3, 2, 3, flat)});
    open_file(desc);
    const ReadOut r = read_field("TEMP", " 850", 0);
    ASSERT_EQ(r.ier, 0);
    const std::vector<float> want = {11.5F, 13.0F, 14.5F, 13.0F, 14.5F, 16.0F};
    EXPECT_EQ(std::vector<float>(r.grid.begin(), r.grid.begin() + 6), want);
}

// Patches the first record of the field in slot 2 (record 2 of a B = 1
// file) with START, V1, V2 and the given codes, pairwise into words.
void patch_field(const std::string& file, int32_t recl, float start, float v1, float v2,
                 const std::vector<int>& codes, int base, bool v1_marks = false) {
    std::vector<char> bytes = testfix::read_file(file);
    std::span<char> rec(bytes.data() + recl, static_cast<std::size_t>(recl));
    std::memcpy(rec.data(), &start, 4);
    std::memcpy(rec.data() + 4, &v1, 4);
    std::memcpy(rec.data() + 8, &v2, 4);
    if (v1_marks) {
        rec[4] = 'A';
        rec[8] = 'a';
    }
    for (std::size_t k = 0; k < codes.size(); k += 2) {
        const int low = k + 1 < codes.size() ? codes[k + 1] : 0;
        gf::put_i2(rec, 12 + static_cast<int64_t>(k), static_cast<int16_t>(codes[k] * base + low));
    }
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(ReaderTest, ZeroCodeAndStepCountsByHand) {
    // 4 x 2 grid, version 2, the field in slot 2 (record 2) is "ALAT".
    gw::FileDesc d = file_desc(2, 4, 2, {});
    result_ = gw::write_grid_file(path("Z.GRD"), d);
    ASSERT_TRUE(result_.ok) << result_.error;
    ASSERT_EQ(report_of(result_, "ALAT").first_record, 2);
    // Base 181 (V1 > V2): VMIN = 1; code 180 adds exactly 0, code 0 adds 1.
    patch_field(path("Z.GRD"), result_.record_length, 10.0F, 90.0F, 1.0F,
                {0, 180, 180, 0, 180, 0, 0, 180}, 181);
    ASSERT_TRUE(testfix::activate_grid_file(path("Z.GRD"), home_.dir().string()).ok);
    ReadOut r = read_field("ALAT", " SFC", 0);
    ASSERT_EQ(r.ier, 0);
    // Row 1: 11, 11, 11, 12. Row 2 starts from 11: 11, 12, 13, 13.
    EXPECT_EQ(std::vector<float>(r.grid.begin(), r.grid.begin() + 8),
              (std::vector<float>{11, 11, 11, 12, 11, 12, 13, 13}));

    // Code 178 is VMAX with 178 steps (the "A"/"a" marks), 178/179 of the
    // range without them.
    for (bool marked : {false, true}) {
        io::close_all();
        io::open_text(kUnitRunLog, path("M.OUT"), io::Status::Old);
        reset_field_search();
        patch_field(path("Z.GRD"), result_.record_length, 0.0F, 90.0F, 1.0F,
                    {178, 180, 180, 180, 180, 180, 180, 180}, 181, marked);
        ASSERT_TRUE(testfix::activate_grid_file(path("Z.GRD"), home_.dir().string()).ok);
        r = read_field("ALAT", " SFC", 0);
        ASSERT_EQ(r.ier, 0);
        float v1 = 90.0F;
        if (marked) std::memset(&v1, 'A', 1);  // the mark is the lowest byte of V1
        const double range = double(v1) - 1.0;
        const double want = marked ? range + 1.0 : 178.0 * range / 179.0 + 1.0;
        EXPECT_NEAR(r.grid[0], want, 1e-4) << (marked ? "178 steps" : "179 steps");
        EXPECT_EQ(r.grid[3], r.grid[0]);  // code 180: no change along the row
    }
}

TEST_F(ReaderTest, NegativeFirstWordGivesNegativeFirstCode) {
    gw::FileDesc d = file_desc(2, 4, 2, {});
    result_ = gw::write_grid_file(path("N.GRD"), d);
    ASSERT_TRUE(result_.ok);
    // Base 100, VMIN 0, VMAX 87: DELTA 1. Words -0307, -0405: the first word
    // gives -3 and 7, the second 4 and 5 (its sign is dropped).
    std::vector<char> bytes = testfix::read_file(path("N.GRD"));
    const int32_t rl = result_.record_length;
    std::span<char> rec(bytes.data() + rl, static_cast<std::size_t>(rl));
    const float start = 100, v1 = 0, v2 = 87;
    std::memcpy(rec.data(), &start, 4);
    std::memcpy(rec.data() + 4, &v1, 4);
    std::memcpy(rec.data() + 8, &v2, 4);
    gf::put_i2(rec, 12, -307);
    gf::put_i2(rec, 14, -405);
    gf::put_i2(rec, 16, 0);
    gf::put_i2(rec, 18, 0);
    std::ofstream(path("N.GRD"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(testfix::activate_grid_file(path("N.GRD"), home_.dir().string()).ok);
    const ReadOut r = read_field("ALAT", " SFC", 0);
    ASSERT_EQ(r.ier, 0);
    EXPECT_EQ(std::vector<float>(r.grid.begin(), r.grid.begin() + 4), (std::vector<float>{97, 104, 108, 113}));
}

// Windows and strides against the full decode: every kept point is the
// full field's value at that column and row, bit for bit, and nothing is
// written after the output and its record buffer.
TEST_F(ReaderTest, WindowsAndStridesMatchTheFullDecode) {
    const int nx = 37, ny = 29;
    for (int b : {1, 4}) {
        SCOPED_TRACE(b);
        reset_field_search();
        auto desc = file_desc(2, nx, ny, {field("UGRD", " 250", 6, nx, ny, 5)}, b);
        open_file(desc, b == 1 ? "W1.GRD" : "W4.GRD");
        const auto& full = report_of(result_, "UGRD").pack.decoded;
        struct Win { int i1, i2, j1, j2, s; };
        const Win wins[] = {{1, nx, 1, ny, 1}, {5, 20, 1, ny, 4}, {1, nx, 1, ny, 8}, {3, 3, 7, 7, 1},
                            {2, 36, 2, 28, 3}, {10, 37, 20, 29, 2}, {1, 1, 1, ny, 1}, {4, 30, 5, 26, 5}};
        for (const auto& w : wins) {
            GRDGEO.IRDWIN = {w.i1, w.i2, w.j1, w.j2};
            GRDGEO.ISTRID = w.s;
            const ReadOut r = read_field("UGRD", " 250", 6);
            ASSERT_EQ(r.ier, 0);
            ASSERT_EQ(r.nxo, (w.i2 - w.i1) / w.s + 1);
            for (int jo = 0; jo < r.nyo; ++jo)
                for (int io_ = 0; io_ < r.nxo; ++io_) {
                    const int i = w.i1 + io_ * w.s, j = w.j1 + jo * w.s;
                    ASSERT_TRUE(same_bits(r.grid[static_cast<std::size_t>(jo * r.nxo + io_)],
                                          full[static_cast<std::size_t>((j - 1) * nx + i - 1)]))
                        << "window " << w.i1 << ".." << w.i2 << " x " << w.j1 << ".." << w.j2
                        << " / " << w.s << " at " << i << "," << j;
                }
            const std::size_t after = static_cast<std::size_t>(r.nxo) * r.nyo + GRDFILE.IRECL / 4 + 1;
            for (std::size_t k = after; k < r.grid.size(); ++k) ASSERT_EQ(r.grid[k], 12345.0F);
        }
    }
}

TEST_F(ReaderTest, ColumnsFiveToTwentyByFour) {
    auto desc = file_desc(1, 24, 3, {field("VGRD", " 500", 0, 24, 3, 2)});
    open_file(desc);
    GRDGEO.IRDWIN = {5, 20, 1, 1};
    GRDGEO.ISTRID = 4;
    const ReadOut r = read_field("VGRD", " 500", 0);
    ASSERT_EQ(r.ier, 0);
    ASSERT_EQ(r.nxo, 4);
    const auto& full = report_of(result_, "VGRD").pack.decoded;
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(same_bits(r.grid[k], full[4 + 4 * k]));  // 5, 9, 13, 17
}

// A window in the first rows of a B > 1 field reads only the record that
// holds its codes; the whole field reads all B; nothing after the last
// kept row is read.
TEST_F(ReaderTest, ReadsOnlyTheRecordsItNeeds) {
    const int nx = 200, ny = 100;  // 20000 points, B = 8: about 2500 codes a record
    auto desc = file_desc(1, nx, ny, {field("HGHT", " 700", 24, nx, ny, 4)}, 8);
    open_file(desc);
    const int64_t codes_per_record = GRDFILE.IRECL - 12;  // two codes a word after the header
    ASSERT_GT(codes_per_record, 5 * nx);
    GRDGEO.IRDWIN = {1, nx, 1, 5};
    ASSERT_EQ(read_field("HGHT", " 700", 24).ier, 0);
    EXPECT_EQ(field_read_stats().records_read, 1);

    reset_field_read_stats();
    GRDGEO.IRDWIN = {1, nx, 1, ny};
    ASSERT_EQ(read_field("HGHT", " 700", 24).ier, 0);
    EXPECT_EQ(field_read_stats().records_read, 8);
    EXPECT_EQ(field_read_stats().codes_decoded, nx * ny);

    // Thinned whole grid: every row costs its first code, kept rows all.
    reset_field_read_stats();
    GRDGEO.ISTRID = 8;
    const ReadOut r = read_field("HGHT", " 700", 24);
    ASSERT_EQ(r.ier, 0);
    // Kept rows 1, 9, .., 97 (13 of them) decode all 200 columns; the 84
    // rows between them their first code; rows 98..100 nothing.
    EXPECT_EQ(field_read_stats().codes_decoded, 13 * nx + 84);
    EXPECT_EQ(r.nyo, 13);
}

// Direct unpacker runs on records held in memory.
class MemorySource final : public unpack::RecordSource {
public:
    MemorySource(int32_t recl, std::vector<std::vector<char>> recs) : recl_(recl), recs_(std::move(recs)) {}
    int read(int64_t rec, std::span<char> buf) override {
        ++reads;
        if (rec < 1 || rec > static_cast<int64_t>(recs_.size())) return io::kErrNoRecord;
        std::memcpy(buf.data(), recs_[static_cast<std::size_t>(rec - 1)].data(), buf.size());
        return 0;
    }
    int reads = 0;
private:
    int32_t recl_;
    std::vector<std::vector<char>> recs_;
};

TEST(FieldUnpack, CodesThatFillTheRecordsExactlyNeedNoFurtherRecord) {
    // RL 14 = 7 words: 1 code word in the first record, 7 in the second:
    // 16 codes, a 4 x 4 grid exactly. Every code 1 with DELTA 1, VMIN 0.
    std::vector<char> r1(14, 0), r2(14, 0);
    const float start = 0, v1 = 0, v2 = 87;
    std::memcpy(r1.data(), &start, 4);
    std::memcpy(r1.data() + 4, &v1, 4);
    std::memcpy(r1.data() + 8, &v2, 4);
    gf::put_i2(r1, 12, 101);
    for (int k = 0; k < 7; ++k) gf::put_i2(r2, 2 * k, 101);
    MemorySource src(14, {r1, r2});
    std::vector<char> buf(14);
    std::vector<float> out(16, -1);
    unpack::Layout lay{1, 2, 14, 4, 4};
    gf::Packing pack;
    ASSERT_EQ(unpack::read_first(lay, buf, src, pack).fault, unpack::Fault::None);
    const auto res = unpack::walk(lay, pack, {1, 4, 1, 4, 1}, 4, 4, out, buf, src);
    EXPECT_EQ(res.fault, unpack::Fault::None);
    EXPECT_EQ(src.reads, 2);
    EXPECT_EQ(out[15], 7.0F);  // row 4 starts at 4, then 5, 6, 7

    // One more row needs a third record, which the field does not have.
    std::vector<float> out5(20, -1);
    unpack::Layout lay5{1, 2, 14, 4, 5};
    const auto bad = unpack::walk(lay5, pack, {1, 4, 1, 5, 1}, 4, 5, out5, buf, src);
    EXPECT_EQ(bad.fault, unpack::Fault::PastField);
    EXPECT_EQ(src.reads, 3);  // the third record was never asked for
}

TEST(FieldUnpack, RowsPastTheLastKeptRowAreNeverStored) {
    // J1 1, J2 10, stride 4: rows 1, 5, 9 (NYO 3) even though row 13 exists.
    std::vector<char> r1(2 + 12 + 2 * 100, 0);
    const float start = 0, v1 = 0, v2 = 87;
    std::memcpy(r1.data(), &start, 4);
    std::memcpy(r1.data() + 4, &v1, 4);
    std::memcpy(r1.data() + 8, &v2, 4);
    const int32_t recl = static_cast<int32_t>(r1.size());
    MemorySource src(recl, {r1});
    std::vector<char> buf(static_cast<std::size_t>(recl));
    std::vector<float> out(3 * 3 + 1, -7.0F);
    unpack::Layout lay{1, 1, recl, 12, 16};
    gf::Packing pack;
    ASSERT_EQ(unpack::read_first(lay, buf, src, pack).fault, unpack::Fault::None);
    EXPECT_EQ(unpack::walk(lay, pack, {1, 12, 1, 10, 4}, 3, 3, out, std::span<char>(buf), src).fault,
              unpack::Fault::None);
    EXPECT_EQ(out[9], -7.0F);
    // An output that does not match the window is refused before any write.
    EXPECT_EQ(unpack::walk(lay, pack, {1, 12, 1, 10, 4}, 3, 4, out, buf, src).fault,
              unpack::Fault::BadWindow);
}

}  // namespace
}  // namespace zlv::rdtest
