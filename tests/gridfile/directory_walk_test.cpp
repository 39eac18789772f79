// The directory walk and its caches: the exact record layouts, a cached
// open without a walk, a grown file walked again, the "EXTRA.GRD" spill,
// and the refusals of malformed files (the active file stays untouched).
#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "gridfile/code_sort.h"
#include "gridfile/directory_walk.h"
#include "gridfile/grid_format.h"
#include "open_env.h"

namespace zlv::test {
namespace {

namespace gf = gridfmt;

Word word_of(const gw::Code4& c) { return Word(std::string_view(c.data(), 4)); }

// The inventory block an independent builder makes of the writer's report.
std::vector<std::vector<char>> expected_block(const gw::WriteResult& w, int32_t base,
                                              const std::string& scratch) {
    std::vector<testfix::InvEntry> entries;
    for (const auto& f : w.fields)
        entries.push_back({word_of(f.parm), gf::level_name(word_of(f.level)), f.hour, f.position});
    constexpr int kScratchUnit = 77;
    io::open(kScratchUnit, {.file = scratch, .status = io::Status::Replace,
                            .access = io::Access::Direct, .form = io::Form::Unformatted,
                            .recl = kCacheRecordBytes});
    const testfix::InvCounts n = testfix::write_inventory(kScratchUnit, base, entries);
    std::vector<std::vector<char>> out;
    for (int64_t r = 0; r < n.records; ++r) {
        std::vector<char> rec(kCacheRecordBytes, 0);
        io::read_record(kScratchUnit, int32_t(base + r), rec);
        out.push_back(rec);
    }
    io::close(kScratchUnit, true);
    return out;
}

// Levels "0000" become " SFC", a field listed twice points to its later
// entry, blanks sort lowest, and the header entries never appear as fields.
gw::FileDesc mixed_desc(int version) {
    const int nx = 8, ny = 6;
    gw::FileDesc d = open_desc(version, nx, ny,
                               {open_field("HGHT", "1000", 0, nx, ny, 2),
                                open_field("HGHT", " 850", 0, nx, ny, 3),
                                open_field("TEMP", " 500", 6, nx, ny, 4),
                                open_field("HGHT", " 850", 0, nx, ny, 5),  // the same field again
                                open_field("UGRD", " 10M", 3, nx, ny, 6)});
    d.sfc_as_zeros = true;
    d.slots = 3;  // several directory records; F = 3 is also one of the hours
    return d;
}

TEST_F(OpenTest, SlotRecordInventoryAndGdsLayouts) {
    for (int version : {1, 2}) {
        SCOPED_TRACE("version " + std::to_string(version));
        TearDown();
        SetUp();
        const gw::WriteResult w = write("MIXED.GRD", mixed_desc(version));
        ASSERT_GT(w.blocks, 2);
        ASSERT_EQ(open_new("MIXED.GRD"), 0);

        const std::vector<char> s = cache_record(kUnitGridCache, 1, kCacheRecordBytes);
        EXPECT_EQ(std::string(s.data(), 60), "MIXED.GRD" + std::string(51, ' '));
        EXPECT_EQ(gf::get_i4(s, 60), w.slots);
        EXPECT_EQ(gf::get_i4(s, 64), 36);
        EXPECT_EQ(gf::get_a4(s, 68), "211E");
        EXPECT_EQ(gf::get_i2(s, 72), 2024);
        EXPECT_EQ(gf::get_i2(s, 74), 3);
        EXPECT_EQ(gf::get_i2(s, 76), 7);
        EXPECT_EQ(gf::get_i2(s, 78), 12);
        EXPECT_EQ(gf::get_i4(s, 80), w.gsz);
        EXPECT_EQ(gf::get_i2(s, 84), 1);
        EXPECT_EQ(gf::get_i2(s, 86), 8);
        EXPECT_EQ(gf::get_i2(s, 88), 1);
        EXPECT_EQ(gf::get_i2(s, 90), 6);
        EXPECT_EQ(gf::get_i4(s, 92), w.last);
        EXPECT_EQ(gf::get_i2(s, 96), w.record_length);
        EXPECT_EQ(gf::get_i2(s, 98), 1);
        EXPECT_EQ(gf::get_i2(s, 100), 0);
        EXPECT_EQ(gf::get_a4(s, 102), "NLCC");
        EXPECT_EQ(gf::get_r4(s, 106), GRDGEO.ORIENF);
        EXPECT_EQ(gf::get_r4(s, 118), GRDGEO.XMESHF);
        EXPECT_EQ(gf::get_r4(s, 126), GRDGEO.ALAT1);
        EXPECT_EQ(gf::get_r4(s, 130), GRDGEO.ALON1);
        EXPECT_EQ(gf::get_i2(s, 134), GRDGEO.NXF);
        EXPECT_EQ(gf::get_i2(s, 136), GRDGEO.NYF);
        EXPECT_EQ(gf::get_i4(s, 138), 4);  // ALAT HGHT TEMP UGRD
        EXPECT_EQ(gf::get_i4(s, 142), 5);  // " 10M" " 500" " 850" " SFC" "1000"
        EXPECT_EQ(gf::get_i4(s, 146), 3);  // 0 3 6
        EXPECT_EQ(gf::get_i4(s, 150), 0);
        for (std::size_t k = 154; k < 164; ++k) EXPECT_EQ(s[k], 0) << k;
        // The other slot records are blank: 60 blanks, the rest zero.
        const std::vector<char> s2 = cache_record(kUnitGridCache, 2, kCacheRecordBytes);
        EXPECT_EQ(std::string(s2.data(), 60), std::string(60, ' '));
        for (std::size_t k = 60; k < 164; ++k) EXPECT_EQ(s2[k], 0) << k;

        // The grid description words of slot 1.
        const std::vector<char> g = cache_record(kUnitGridGds, 1, kGdsRecordBytes);
        for (int k = 0; k < 100; ++k) EXPECT_EQ(gf::get_i4(g, 4 * k), GDSCOM.KGDS[std::size_t(k)]);
        EXPECT_EQ(GRDGEO.KGDSC, GDSCOM.KGDS);

        // The inventory block, record by record, against the independent builder.
        const auto want = expected_block(w, 36, (home_.dir() / "EXPECT.DAT").string());
        ASSERT_EQ(want.size(), std::size_t(1 + 1 + 1 + 3 * 1));
        for (std::size_t r = 0; r < want.size(); ++r)
            EXPECT_EQ(cache_record(kUnitGridCache, int32_t(36 + r), kCacheRecordBytes), want[r])
                << "record " << 36 + r;
        const std::vector<char> levels = cache_record(kUnitGridCache, 37, kCacheRecordBytes);
        EXPECT_EQ(std::string(levels.data(), 20), " 10M 500 850 SFC1000");
    }
}

// Opening a file, another, and the first again takes the first file's
// slot without a walk; a file that grew is walked again into a new block.
TEST_F(OpenTest, CachedOpenWithoutWalkAndGrownFileWalkedAgain) {
    const gw::WriteResult wa = write("A.GRD", mixed_desc(2));
    write("B.GRD", open_desc(2, 8, 6, {open_field("TEMP", " 850", 0, 8, 6, 9)}));
    ASSERT_EQ(open_new("A.GRD"), 0);
    ASSERT_EQ(open_new("B.GRD"), 0);
    const GridWalkStats after_two = grid_walk_stats();
    EXPECT_EQ(after_two.walks, 2);
    const int32_t b_base = INVCOM.IINVB;
    EXPECT_GT(b_base, 36);

    ASSERT_EQ(reopen(1), 0);
    EXPECT_EQ(grid_walk_stats().walks, 2);
    EXPECT_EQ(grid_walk_stats().cache_hits, 1);
    EXPECT_EQ(grid_walk_stats().directory_records, after_two.directory_records);
    EXPECT_EQ(INVCOM.IINVB, 36);
    EXPECT_EQ(INVCOM.NPRM, 4);
    EXPECT_EQ(GRDFILE.IFILE, 1);
    EXPECT_EQ(GRDFILE.LASTREC, wa.last);
    EXPECT_EQ(GRDFILE.IYR, 2024);
    int32_t st = 0;
    CHEKIT(Word("UGRD"), work_, Word(" 10M"), 3, st);
    EXPECT_EQ(st, 0);

    // A grows by two fields (more directory records, a larger LAST).
    gw::FileDesc grown = mixed_desc(2);
    grown.fields.push_back(open_field("VGRD", " 10M", 9, 8, 6, 7));
    grown.fields.push_back(open_field("VGRD", " 10M", 12, 8, 6, 8));
    const gw::WriteResult wg = write("A.GRD", grown);
    ASSERT_GT(wg.last, wa.last);
    ASSERT_EQ(open_new("B.GRD"), 999);  // B is open already: nothing changes
    ASSERT_EQ(reopen(2), 0);
    const int32_t next_free = INVCOM.IINVB + 1 + 1 + 1 + 1;  // B's block: 1 hour, 1 pointer record
    ASSERT_EQ(reopen(1), 0);
    EXPECT_EQ(grid_walk_stats().walks, 3);
    EXPECT_EQ(INVCOM.IINVB, next_free);
    EXPECT_EQ(INVCOM.NFHR, 5);
    EXPECT_EQ(GRDFILE.LASTREC, wg.last);
    const RctySlot slot = read_cache_slot(1);
    EXPECT_EQ(slot.inventory, next_free);
    EXPECT_EQ(slot.last, wg.last);
    CHEKIT(Word("VGRD"), work_, Word(" 10M"), 12, st);
    EXPECT_EQ(st, 0);
    const auto want = expected_block(wg, next_free, (home_.dir() / "EXPECT.DAT").string());
    for (std::size_t r = 0; r < want.size(); ++r)
        EXPECT_EQ(cache_record(kUnitGridCache, int32_t(next_free + r), kCacheRecordBytes), want[r])
            << "record " << next_free + r;
}

// A directory of more than 10000 entries spills the rest to "EXTRA.GRD"
// (unformatted records: code I4, level I4, hour I2) and gives the same
// pointers as if all entries were in memory.
TEST_F(OpenTest, ExtraGrdSpillBeyond10000Entries) {
    const int nx = 14, ny = 14;  // RL 208: ten 20-byte slots per directory record
    gw::FileDesc d = open_desc(1, nx, ny);
    d.fields.clear();
    d.fields.push_back(open_field("ALON", " SFC", 0, nx, ny, 0));
    d.fields.push_back(open_field("ALAT", " SFC", 0, nx, ny, 1));
    for (int p = 0; p < 101; ++p)
        for (int l = 0; l < 10; ++l)
            for (int h = 0; h < 10; ++h) {
                char parm[5];
                std::snprintf(parm, sizeof parm, "P%03d", p);
                gw::Field f;
                f.parm = gw::code4(parm);
                f.level = gw::level_code(100 * (l + 1));
                f.hour = int16_t(3 * h);
                f.values.assign(std::size_t(nx * ny), float(p + l + h));
                d.fields.push_back(std::move(f));
            }
    const gw::WriteResult w = write("BIG.GRD", d);
    ASSERT_EQ(w.slots, 10);
    ASSERT_EQ(open_new("BIG.GRD"), 0);
    const int64_t positions = int64_t(w.blocks - 1) * w.slots + 1 + (w.fields.back().position -
                                                                      int64_t(w.blocks - 1) * w.slots - 1);
    EXPECT_EQ(grid_walk_stats().spilled_entries, positions - 10000);

    const std::vector<char> extra = [&] {
        std::ifstream in(home_.dir() / "EXTRA.GRD", std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    ASSERT_EQ(int64_t(extra.size()), (positions - 10000) * 18);
    // Entry 10001: position E = H F + p.
    const int64_t e = 10001, hb = (e - 1) / w.slots, p = e - hb * w.slots;
    EXPECT_EQ(gf::get_i4(extra, 0), 10);
    EXPECT_EQ(gf::get_i4(extra, 14), 10);
    if (p == 1) {
        EXPECT_EQ(gf::get_a4(extra, 4), "211E");
    } else {
        const auto& f = *std::find_if(w.fields.begin(), w.fields.end(),
                                      [&](const gw::FieldReport& r) { return r.position == e; });
        EXPECT_EQ(gf::get_a4(extra, 4), word_of(f.parm));
        EXPECT_EQ(gf::get_a4(extra, 8), word_of(f.level));
        EXPECT_EQ(gf::get_i2(extra, 12), f.hour);
    }

    const auto want = expected_block(w, 36, (home_.dir() / "EXPECT.DAT").string());
    for (std::size_t r = 0; r < want.size(); ++r)
        ASSERT_EQ(cache_record(kUnitGridCache, int32_t(36 + r), kCacheRecordBytes), want[r])
            << "record " << 36 + r;
    int32_t st = 0;
    CHEKIT(Word("P100"), work_, Word("1000"), 27, st);
    EXPECT_EQ(st, 0);
}

// Sorting: blanks lowest in mode "C", hours ascending.
TEST(CodeSort, Order4AndOrder2) {
    std::vector<Text<4>> codes = {"1000", " SFC", " 850", " 500", "  2M", "HGHT"};
    ORDER4(codes, 6, 'C');
    EXPECT_EQ(codes, (std::vector<Text<4>>{"  2M", " 500", " 850", " SFC", "1000", "HGHT"}));
    std::vector<Text<4>> low = {"A\x01  ", "A   "};
    ORDER4(low, 2, 'C');  // a blank is below byte 1 in mode "C" only
    EXPECT_EQ(low[0], "A   ");
    ORDER4(low, 2, ' ');
    EXPECT_EQ(low[0], "A\x01  ");
    std::vector<int16_t> h = {24, -1, 0, 12, 6};
    ORDER2(h, 5);
    EXPECT_EQ(h, (std::vector<int16_t>{-1, 0, 6, 12, 24}));
    ORDER2(h, 1);
}

// ---- refusals --------------------------------------------------------------

// A byte change of a good file at OFFSET (I2 or I4), or a cut to SIZE.
struct Damage {
    const char* what;
    int version;
    int64_t offset;  // -1: none
    int width;       // 2 or 4 bytes
    int32_t value;
    int64_t cut;     // bytes removed from the end; negative: keep only -cut bytes
    int16_t msg;     // expected message
};

TEST_F(OpenTest, MalformedFilesAreRefusedAndTheActiveFileStays) {
    // Version 1: 8 x 6, RL 60, F 3; version 2: RL 2012, F 3. Records of a
    // three-block file: directory records 1, 4, 7.
    const Damage rows[] = {
        {"GSZ 0", 1, 4, 4, 0, 0, 135},
        {"GSZ negative", 1, 4, 4, -48, 0, 135},
        {"GSZ absurd", 2, 4, 4, 1000000, 0, 135},
        {"GSZ other than P (records per field)", 1, 4, 4, 3, 0, 135},
        {"XS = XE", 1, 8, 2, 8, 0, 135},
        {"YS > YE", 2, 12, 2, 9, 0, 135},
        {"grid too wide", 2, 8, 2, -32768, 0, 135},
        {"F 0", 1, 16, 2, 0, 0, 135},
        {"F 1", 2, 16, 4, 1, 0, 135},
        {"F negative", 2, 16, 4, -5, 0, 135},
        {"F absurd", 2, 16, 4, 100000, 0, 135},
        {"F beyond the record", 1, 16, 2, 4, 0, 135},
        {"LAST 0", 1, 18, 2, 0, 0, 135},
        {"LAST negative", 2, 20, 4, -7, 0, 135},
        {"LAST off the chain", 2, 20, 4, 6, 0, 135},
        {"LAST absurd", 2, 20, 4, 2000000001, 0, 135},
        {"later header differs (version 1)", 1, 3 * 60 + 4, 4, 49, 0, 135},
        {"later header differs (version 2)", 2, 3 * 2012 + 16, 4, 4, 0, 135},
        {"later F and LAST both differ (version 2)", 2, 3 * 2012 + 20, 4, 4, 0, 135},
        {"empty slot in the middle (version 1)", 1, 20, 4, 9999, 0, 135},
        {"empty slot in the middle (version 2)", 2, 432, 4, 0, 0, 135},
        {"blank slot in the middle", 2, 3 * 2012 + 432, 4, 0x20202020, 0, 135},
        {"empty header slot", 2, 3 * 2012, 4, 0, 0, 135},
        {"trailing slot not empty (version 2)", 2, 452, 4, 0x54414548, 0, 135},
        {"truncated in the last field", 2, -1, 0, 0, 100, 135},
        {"truncated before the last directory record", 1, -1, 0, 0, 3 * 60, 135},
        {"truncated to 10 bytes", 2, -1, 0, 0, -10, 135},
        {"empty file", 1, -1, 0, 0, -1000000000, 135},
    };
    for (const Damage& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        write("GOOD.GRD", open_desc(2, 9, 7, {open_field("TEMP", " 850", 6, 9, 7, 4)}));
        ASSERT_EQ(open_new("GOOD.GRD"), 0);
        gw::FileDesc d = open_desc(row.version, 8, 6,
                                   {open_field("HGHT", " 500", 0, 8, 6, 2),
                                    open_field("HGHT", " 850", 0, 8, 6, 3),
                                    open_field("TEMP", " 500", 0, 8, 6, 4),
                                    open_field("TEMP", " 850", 0, 8, 6, 5)});
        d.slots = 3;
        const gw::WriteResult w = write("BAD.GRD", d);
        ASSERT_EQ(w.last, 7);
        std::vector<char> b = bytes_of("BAD.GRD");
        if (row.offset >= 0) {
            if (row.width == 2) gf::put_i2(b, row.offset, int16_t(row.value));
            else gf::put_i4(b, row.offset, row.value);
        }
        if (row.cut > 0) b.resize(b.size() - std::size_t(row.cut));
        if (row.cut < 0) b.resize(std::min<std::size_t>(b.size(), std::size_t(-row.cut)));
        if (row.cut == -1000000000) b.clear();
        put_bytes("BAD.GRD", b);

        const GrdFile file = GRDFILE;
        const GrdGeo geo = GRDGEO;
        const InvCom inv = INVCOM;
        const int16_t version = GDSCOM.IFVERS;
        const GridWalkStats stats = grid_walk_stats();
        EXPECT_EQ(open_new("BAD.GRD"), 999);
        EXPECT_EQ(grid_open_last_message(), row.msg);
        EXPECT_TRUE(io::is_open(kUnitGridFile));
        EXPECT_EQ(io::unit_path(kUnitGridFile).filename(), "GOOD.GRD");
        EXPECT_EQ(GRDFILE.FNAME, file.FNAME);
        EXPECT_EQ(GRDFILE.IFILE, file.IFILE);
        EXPECT_EQ(GRDFILE.NFILES, file.NFILES);
        EXPECT_EQ(GRDFILE.IRECL, file.IRECL);
        EXPECT_EQ(GRDFILE.LASTREC, file.LASTREC);
        EXPECT_EQ(GRDFILE.IGRDID, file.IGRDID);
        EXPECT_EQ(GRDGEO.IGRWIN, geo.IGRWIN);
        EXPECT_EQ(GRDGEO.IRDWIN, geo.IRDWIN);
        EXPECT_EQ(GRDGEO.PROJ, geo.PROJ);
        EXPECT_EQ(INVCOM.IINVB, inv.IINVB);
        EXPECT_EQ(GDSCOM.IFVERS, version);
        EXPECT_EQ(grid_walk_stats().walks, stats.walks);
        EXPECT_TRUE(read_cache_slot(2).name.blank());
        // The active file still reads.
        int32_t st = 0;
        CHEKIT(Word("TEMP"), work_, Word(" 850"), 6, st);
        EXPECT_EQ(st, 0);
    }
}

// A missing file is refused with 133 and creates nothing.
TEST_F(OpenTest, MissingFileIs133AndCreatesNothing) {
    EXPECT_EQ(open_new("NONE.GRD"), 999);
    EXPECT_EQ(grid_open_last_message(), 133);
    EXPECT_FALSE(std::filesystem::exists(home_.dir() / "GRIDDATA" / "NONE.GRD"));
    EXPECT_EQ(GRDFILE.NFILES, 0);
}

// More entries than 2-byte positions hold: 10923 blocks of three slots
// (LAST 32767, the largest 2-byte record number) make 32769 entries.
TEST_F(OpenTest, MoreEntriesThanPositionsHoldIsRefused) {
    gw::FileDesc d = open_desc(1, 8, 6);
    d.slots = 3;
    const gw::WriteResult w1 = write("ONE.GRD", d);
    ASSERT_EQ(w1.record_length, 60);
    ASSERT_EQ(w1.last, 1);
    const std::vector<char> one = bytes_of("ONE.GRD");
    ASSERT_EQ(one.size(), 180U);
    std::vector<char> block(one);
    gf::put_i2(block, 18, 32767);
    std::vector<char> big;
    for (int k = 0; k < 10923; ++k) big.insert(big.end(), block.begin(), block.end());
    put_bytes("BIG.GRD", big);
    EXPECT_EQ(open_new("BIG.GRD"), 999);
    EXPECT_EQ(grid_open_last_message(), 135);
    EXPECT_TRUE(logged(" GRID FILE REFUSED: MORE DIRECTORY ENTRIES THAN POSITIONS HOLD - BIG.GRD"));
    // One block fewer (32766 entries, LAST 32764) opens.
    gf::put_i2(block, 18, 32764);
    big.clear();
    for (int k = 0; k < 10922; ++k) big.insert(big.end(), block.begin(), block.end());
    put_bytes("BIG2.GRD", big);
    EXPECT_EQ(open_new("BIG2.GRD"), 0);
}

}  // namespace
}  // namespace zlv::test
