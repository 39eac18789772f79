// Damaged grid files are refused by the open with their reason: a table of damaged files, each opened in automatic
// mode, each refused before the walk with a run-log line " GRID FILE
// REFUSED: <why> - <name>"; grid description words out of range in every
// projection and in a later directory record; the grid description check
// and the polar stereographic set-up on the largest integers; and the
// bytes of a damaged grid identifier in the run log.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gridfile/grid_file_check.h"
#include "gridfile/grid_format.h"
#include "gridfile/proj_polar_stereo.h"
#include "gridfile/projections.h"
#include "open_env.h"

namespace zlv::test {
namespace {

namespace gf = gridfmt;

constexpr int32_t kNx = 8, kNy = 6;

// The grid description words of each projection, as the converter writes
// them (the CMC polar run, the GFS latitude/longitude run, the regional
// Lambert run, a Mercator grid).
gw::FileDesc desc_of(int type) {
    gw::FileDesc d = open_desc(2, kNx, kNy, {open_field("HGHT", " 500", 12, kNx, kNy, 2)});
    switch (type) {
        case 0: d.gds = {0, kNx, kNy, 90000, 0, 128, -90000, -2500, 2500, 2500, 0}; break;
        case 1:
            d.gds = {1, kNx, kNy, -25000, 110000, 128, 60644, -109128, 20000, 0, 64, 160000, 160000};
            break;
        case 5: d.gds = {5, kNx, kNy, 27203, -135213, 8, -111000, 60035, 60035, 0, 64}; break;
        default: break;  // 3: open_desc's Lambert words
    }
    return d;
}

}  // namespace

// The fixture's helpers for the table.
class GridFileRefusal : public OpenTest {
public:
    std::string path_of(const std::string& name) const { return data_path(name); }
    void write_desc(const std::string& name, const gw::FileDesc& d) { write(name, d); }
    // Writes the file of D with the four (two) bytes at AT set to V.
    void write_with_i4(const std::string& name, const gw::FileDesc& d, int64_t at, int32_t v) {
        write(name, d);
        std::vector<char> b = bytes_of(name);
        ASSERT_GE(int64_t(b.size()), at + 4);
        gf::put_i4(b, at, v);
        put_bytes(name, b);
    }
    void write_with_i2(const std::string& name, const gw::FileDesc& d, int64_t at, int16_t v) {
        write(name, d);
        std::vector<char> b = bytes_of(name);
        gf::put_i2(b, at, v);
        put_bytes(name, b);
    }
    void write_bytes(const std::string& name, const std::vector<char>& b) { put_bytes(name, b); }
    std::vector<char> bytes(const std::string& name) const { return bytes_of(name); }
    int walk_lines() const {
        int n = 0;
        for (const auto& l : log_lines())
            if (l.rfind(" GSZ,XS/E,YS/E=", 0) == 0) ++n;
        return n;
    }
};

namespace {

// One damaged file: how it is made and what the open must say.
struct Damaged {
    std::string name;
    std::function<void(GridFileRefusal&, const std::string&)> make;  // writes GRIDDATA/<name>
    int16_t message;   // the console message (133 cannot open, 135 bad header)
    std::string why;   // the run-log reason after " GRID FILE REFUSED: "
};

// Byte offset of grid description word K (1-based) of directory record 1.
int64_t gds_at(int k) { return gf::kGdsOffsetV2 + 4 * int64_t(k - 1); }

Damaged word_row(const std::string& name, int type, int k, int32_t v, const std::string& why) {
    return {name,
            [type, k, v](GridFileRefusal& t, const std::string& n) {
                t.write_with_i4(n, desc_of(type), gds_at(k), v);
            },
            135, why};
}

std::vector<Damaged> damaged_files() {
    std::vector<Damaged> t;
    // the polar stereographic grid with word 2 or 3 (bytes 36, 40)
    // set to 0x7FFFFFFF, and the other words of every projection.
    t.push_back(word_row("P36.GRD", 5, 2, INT32_MAX,
                         "DESCRIPTION WORD 2 (COLUMNS) 2147483647 NOT IN 1..32767"));
    t.push_back(word_row("P40.GRD", 5, 3, INT32_MAX,
                         "DESCRIPTION WORD 3 (ROWS) 2147483647 NOT IN 1..32767"));
    t.push_back(word_row("PNEG.GRD", 5, 2, INT32_MIN,
                         "DESCRIPTION WORD 2 (COLUMNS) -2147483648 NOT IN 1..32767"));
    t.push_back(word_row("PDX.GRD", 5, 8, -60035,
                         "DESCRIPTION WORD 8 (COLUMN LENGTH) -60035 NOT IN 1..20000000"));
    // Words a projection divides by, or takes a logarithm or tangent of,
    // at the values that make every position NaN.
    t.push_back(word_row("LDX0.GRD", 3, 8, 0,
                         "DESCRIPTION WORD 8 (COLUMN LENGTH) 0 NOT IN 1..20000000"));
    t.push_back(word_row("LTRUE0.GRD", 3, 12, 0, "DESCRIPTION WORD 12 (TRUE LATITUDE 1) 0: NO CONE"));
    t.push_back(word_row("LTRUE1.GRD", 3, 12, 1000,
                         "DESCRIPTION WORD 12 (TRUE LATITUDE 1) 1000 TOO NEAR THE EQUATOR FOR GRID "
                         "LENGTH 81271"));
    t.push_back(word_row("PDX0.GRD", 5, 8, 0,
                         "DESCRIPTION WORD 8 (COLUMN LENGTH) 0 NOT IN 1..20000000"));
    t.push_back(word_row("PDY0.GRD", 5, 9, 0, "DESCRIPTION WORD 9 (ROW LENGTH) 0 NOT IN 1..20000000"));
    t.push_back(word_row("PFAR.GRD", 5, 4, -90000,
                         "DESCRIPTION WORD 4 (FIRST LATITUDE) -90000 AT THE FAR POLE"));
    t.push_back(word_row("GSTEP0.GRD", 0, 9, 0, "DESCRIPTION WORD 9 (COLUMN STEP) 0 NOT IN 1..360000"));
    t.push_back(word_row("MDY0.GRD", 1, 13, 0, "DESCRIPTION WORD 13 (ROW LENGTH) 0 NOT IN 1..20000000"));
    t.push_back(word_row("PCTR.GRD", 5, 10, INT32_MAX,
                         "DESCRIPTION WORD 10 (PROJECTION CENTRE) 2147483647 NOT IN 0..255"));
    t.push_back(word_row("PLAT.GRD", 5, 4, 90001,
                         "DESCRIPTION WORD 4 (FIRST LATITUDE) 90001 NOT IN -90000..90000"));
    t.push_back(word_row("PLON.GRD", 5, 7, INT32_MIN,
                         "DESCRIPTION WORD 7 (ORIENTATION) -2147483648 NOT IN -360000..360000"));
    t.push_back(word_row("LCOLS.GRD", 3, 2, INT32_MAX,
                         "DESCRIPTION WORD 2 (COLUMNS) 2147483647 NOT IN 1..32767"));
    t.push_back(word_row("LTRUE.GRD", 3, 12, INT32_MAX,
                         "DESCRIPTION WORD 12 (TRUE LATITUDE 1) 2147483647 NOT IN -90000..90000"));
    t.push_back(word_row("LSCAN.GRD", 3, 11, -64,
                         "DESCRIPTION WORD 11 (SCANNING MODE) -64 NOT IN 0..255"));
    t.push_back(word_row("GSTEP.GRD", 0, 9, INT32_MAX,
                         "DESCRIPTION WORD 9 (COLUMN STEP) 2147483647 NOT IN 1..360000"));
    t.push_back(word_row("GROWS.GRD", 0, 3, 0, "DESCRIPTION WORD 3 (ROWS) 0 NOT IN 1..32767"));
    t.push_back(word_row("MCOLS.GRD", 1, 2, 1, "DESCRIPTION WORD 2 (COLUMNS) 1 NOT IN 2..32767"));
    t.push_back(word_row("MTRUE.GRD", 1, 9, 90000,
                         "DESCRIPTION WORD 9 (TRUE LATITUDE) 90000 NOT IN -89999..89999"));
    t.push_back(word_row("MDY.GRD", 1, 13, INT32_MAX,
                         "DESCRIPTION WORD 13 (ROW LENGTH) 2147483647 NOT IN 1..20000000"));
    t.push_back(word_row("TYPE4.GRD", 3, 1, 4, "DESCRIPTION WORD 1 (GRID TYPE) 4 NOT 0, 1, 3 OR 5"));
    t.push_back(word_row("WORLD7.GRD", 3, 100, 7, "DESCRIPTION WORD 100 (WORLD AREA) 7 NOT 0, 1 OR 2"));
    t.push_back({"WORLD2.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     gw::FileDesc d = desc_of(3);
                     d.gds[99] = 2;         // a world-area grid
                     d.gds[8] = INT32_MAX;  // word 9, its grid step
                     g.write_desc(n, d);
                 },
                 135, "DESCRIPTION WORD 9 (GRID STEP) 2147483647 NOT IN 1..360000"});
    // The words of a later directory record (the walk reads every record's).
    t.push_back({"LATER.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     gw::FileDesc d = desc_of(5);
                     for (int h = 18; h <= 30; h += 6)
                         d.fields.push_back(open_field("HGHT", " 500", int16_t(h), kNx, kNy, h));
                     d.slots = 3;
                     const gw::WriteResult w = gw::write_grid_file(g.path_of(n), d);
                     ASSERT_TRUE(w.ok) << w.error;
                     ASSERT_GT(w.last, 1);
                     std::vector<char> b = g.bytes(n);
                     gf::put_i4(b, int64_t(w.last - 1) * w.record_length + gds_at(2), INT32_MAX);
                     g.write_bytes(n, b);
                 },
                 135, "DESCRIPTION WORD 2 (COLUMNS) 2147483647 NOT IN 1..32767"});

    // files under 44 bytes, bad headers, a missing file.
    for (int size : {0, 10, 43})
        t.push_back({"CUT" + std::to_string(size) + ".GRD",
                     [size](GridFileRefusal& g, const std::string& n) {
                             g.write_desc("WHOLE.GRD", desc_of(3));
                         std::vector<char> b = g.bytes("WHOLE.GRD");
                         b.resize(std::size_t(size));
                         g.write_bytes(n, b);
                     },
                     135, "FILE HAS " + std::to_string(size) + " BYTES, A HEADER NEEDS 44"});
    t.push_back({"NONE.GRD", [](GridFileRefusal&, const std::string&) {}, 133, "NO SUCH FILE"});
    t.push_back({"GSZ0.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     g.write_with_i4(n, desc_of(3), 4, 0);
                 },
                 135, "GSZ 0 NOT IN 1..999999"});
    t.push_back({"GSZBIG.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     g.write_with_i4(n, desc_of(3), 4, INT32_MAX);
                 },
                 135, "GSZ 2147483647 NOT IN 1..999999"});
    t.push_back({"XS.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     g.write_with_i2(n, desc_of(3), 8, 9);
                 },
                 135, "XS 9 NOT BELOW XE 8"});
    t.push_back({"YE.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     g.write_with_i2(n, desc_of(3), 14, -32768);
                 },
                 135, "YS 1 NOT BELOW YE -32768"});
    t.push_back({"F1.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     g.write_with_i4(n, desc_of(3), 16, 1);
                 },
                 135, "SLOTS PER DIRECTORY RECORD BELOW 2"});
    t.push_back({"FMAX.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     g.write_with_i4(n, desc_of(3), 16, INT32_MAX);
                 },
                 135, "DIRECTORY SLOTS DO NOT FIT THE RECORD"});
    t.push_back({"LASTMAX.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     g.write_with_i4(n, desc_of(3), 20, INT32_MAX);
                 },
                 135, "MORE DIRECTORY ENTRIES THAN POSITIONS HOLD"});
    t.push_back({"LAST4.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     g.write_with_i4(n, desc_of(3), 20, 4);  // one block on, past the end
                 },
                 135, "FILE ENDS BEFORE ITS LAST DIRECTORY RECORD"});
    // Version 1: the same header rules on its two-byte words.
    t.push_back({"V1XS.GRD",
                 [](GridFileRefusal& g, const std::string& n) {
                     g.write_with_i2(n, open_desc(1, kNx, kNy), 8,
                                                                    INT16_MAX);
                 },
                 135, "XS 32767 NOT BELOW XE 8"});
    return t;
}

TEST_F(GridFileRefusal, EveryDamagedFileIsRefusedWithItsReasonBeforeTheWalk) {
    for (const Damaged& row : damaged_files()) {
        SCOPED_TRACE(row.name);
        row.make(*this, row.name);
        if (HasFatalFailure()) return;
        capture_console();
        EXPECT_GT(open_new(row.name), 0);
        plat::detail::set_text_echo({});
        EXPECT_EQ(grid_open_last_message(), row.message);
        const std::string line = " GRID FILE REFUSED: " + row.why + " - " + row.name;
        EXPECT_TRUE(logged(line)) << line;
        // The console line: the message, the name and the reason (as much
        // of it as the 78 columns hold).
        const std::string shown = row.name + " - " + row.why.substr(0, 20);
        EXPECT_NE(console_text().find(shown), std::string::npos) << console_text();
        EXPECT_EQ(GRDFILE.NFILES, 0);
    }
    // None of them reached the walk; a good file opens after them.
    EXPECT_EQ(walk_lines(), 0);
    for (int type : {0, 1, 3, 5}) {
        const std::string name = "GOOD" + std::to_string(type) + ".GRD";
        write(name, desc_of(type));
        EXPECT_EQ(open_new(name) <= 0, true) << name;
    }
    EXPECT_EQ(GRDFILE.NFILES, 4);
}

// The words the open judges are the ones the walk takes: the converted
// runs and the test files pass, the largest integers do not.
TEST(GridDescription, RangesOfTheWords) {
    using K = std::array<int32_t, 100>;
    auto words = [](std::initializer_list<int32_t> w) {
        K k{};
        std::copy(w.begin(), w.end(), k.begin());
        return k;
    };
    // The converted ETA, GFS and CMC runs.
    EXPECT_EQ(grid_description_refusal(
                  words({3, 93, 65, 12190, -133459, 8, -95000, 81271, 81271, 0, 64, 25000, 25000})),
              "");
    EXPECT_EQ(grid_description_refusal(words({0, 144, 73, 90000, 0, 128, -90000, -2500, 2500, 2500})),
              "");
    EXPECT_EQ(grid_description_refusal(
                  words({5, 135, 95, 27203, -135213, 8, -111000, 60035, 60035, 0, 64})),
              "");
    // A Lambert grid with only its size has no grid length to divide by.
    EXPECT_EQ(grid_description_refusal(words({3, 93, 65})),
              "DESCRIPTION WORD 8 (COLUMN LENGTH) 0 NOT IN 1..20000000");
    // Every word of the polar grid the geometry reads, at the largest integer.
    for (int k : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        K w = words({5, 135, 95, 27203, -135213, 8, -111000, 60035, 60035, 0, 64});
        w[std::size_t(k - 1)] = INT32_MAX;
        EXPECT_NE(grid_description_refusal(w).find("DESCRIPTION WORD " + std::to_string(k) + " "),
                  std::string::npos)
            << k;
    }
    EXPECT_EQ(grid_description_refusal(std::span<const int32_t>()), "GRID DESCRIPTION INCOMPLETE");
}

// The polar set-up forms the grid's extent without an integer overflow.
TEST(PolarStereographic, LargestColumnAndRowCountsDoNotOverflow) {
    Kgds k{5, INT32_MAX, INT32_MAX, 27203, -135213, 8, -111000, 60035, 60035, 0, 64};
    std::array<float, 1> x{0}, y{0}, lat{90}, lon{0};
    int32_t nret = 0;
    GDSWIZ05(k, -1, 1, x, y, nret, lat, lon);
    EXPECT_TRUE(std::isfinite(x[0]));
    EXPECT_TRUE(std::isfinite(y[0]));
    x = {10}, y = {10};
    GDSWIZ05(k, 0, 1, x, y, nret, lat, lon);
    EXPECT_EQ(nret, 1);
}

// a damaged grid identifier (bytes 0..3) reaches the run log with
// its non-printing bytes as "?"; the whole log stays printable.
TEST_F(GridFileRefusal, DamagedGridIdentifierIsLoggedPrintable) {
    gw::FileDesc d = desc_of(3);
    d.grid_id = {'\x1b', '[', '\x07', 'E'};  // the grid letter E stays listed
    write("ESC.GRD", d);
    std::vector<char> b = bytes("ESC.GRD");
    gf::put_i4(b, 4, 0);  // and a bad GSZ: refused after its header line
    write_bytes("ESC.GRD", b);
    EXPECT_GT(open_new("ESC.GRD"), 0);
    EXPECT_TRUE(logged_prefix(" OPENED - ?[?E     0     1     8     1     6"));
    io::flush(kUnitRunLog);
    const std::string all = home_.read_file("M.OUT");
    for (char c : all) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (u >= 0x20 && u < 0x7F)) << int(u);
    }
}

}  // namespace
}  // namespace zlv::test
