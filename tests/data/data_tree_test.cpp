// The shipped home tree data/: the item table agrees with the settings
// files it describes, and the start-up files read as the program reads them.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "control/run_state.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "support/plot_lists.h"
#include "support/settings_file.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

// Checks the data/ tree in two ways: the plain tests open files under kData directly and judge
// their raw lines, while the ShippedHome tests read a copy through the program's own readers.
// item_table() parses the table from the lines of lines_of(), and the item-table test follows each
// line number into the settings file that its key stands for. The fixture makes its copy both the
// working folder and the home folder, so names such as USER\\ZLVMODE.DAT are found there. Many
// expected values are literals, so a deliberate edit to a shipped file can need the matching edit
// here.
const fs::path kData = ZLV_SOURCE_DIR "/data";

// Opens in binary and strips one trailing carriage return itself, so CRLF and LF files give the
// same lines and the same widths. A file that does not open records a failure and yields no lines;
// the caller carries on with an empty vector.
std::vector<std::string> lines_of(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    EXPECT_TRUE(f) << p;
    std::vector<std::string> v;
    for (std::string l; std::getline(f, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        v.push_back(l);
    }
    return v;
}

// One block of the item table: lines[k] is the 1-based line number, in the file that key stands
// for, of item k + 1.
struct Block {
    std::string key;
    std::vector<int> lines;
};

// The item table read as POSFIL reads it: "N KEY", then N lines that each
// begin with a line number; ends at the key "$$$$$$".
std::vector<Block> item_table() {
    std::vector<Block> blocks;
    auto lines = lines_of(kData / "DATA" / "FILTBL.DAT");
    std::size_t i = 0;
    while (i < lines.size()) {
        std::istringstream head(lines[i++]);
        // A blank header line leaves n at -1, which the check below reports. Text that is no
        // number sets n to 0 and leaves the key empty, so the table test then meets it as an
        // unknown key.
        int n = -1;
        Block b;
        head >> n >> b.key;
        // i has already moved past the header, so it prints as the header's 1-based line number.
        EXPECT_GE(n, 0) << "header line " << i;
        if (b.key == "$$$$$$") return blocks;
        // The test on i keeps a count that is too large from running past the end of the file; the
        // size check after the loop then reports the shortfall.
        for (int k = 0; k < n && i < lines.size(); ++k) {
            std::istringstream item(lines[i++]);
            // An item line without a leading number leaves 0 here, which the table test refuses
            // because line numbers start at 1.
            int ln = 0;
            item >> ln;
            b.lines.push_back(ln);
        }
        EXPECT_EQ(b.lines.size(), static_cast<std::size_t>(n)) << b.key;
        blocks.push_back(b);
    }
    ADD_FAILURE() << "FILTBL.DAT has no $$$$$$ end block";
    return blocks;
}

TEST(DataTree, FoldersExistAndAreKept) {
    for (const char* d : {"DATA", "USER", "GRIB", "HELP", "MACROS", "MAPFIL", "PRTFIL", "ANIMATE",
                          "GRIDDATA", "BATCH"}) {
        // This must stop the test on a missing folder, because fs::is_empty throws for a path that
        // does not exist. The second check is needed because git records files, not folders.
        ASSERT_TRUE(fs::is_directory(kData / d)) << d;
        EXPECT_FALSE(fs::is_empty(kData / d)) << d << " would not be kept by git";
    }
}

TEST(DataTree, ItemTableLinesAreValueLinesOfTheirFiles) {
    // The keys are not the file names (ZLVMOD stands for USER/ZLVMODE.DAT), so this map gives each
    // key its file and the number of items its block must have. A new block in the table needs a
    // row here.
    const std::map<std::string, std::pair<std::string, std::size_t>> files = {
        {"ZLVMOD", {"USER/ZLVMODE.DAT", 16}},
        {"MNUCLR", {"USER/MNUCLR.DAT", 6}},
        {"ZLVLBL", {"USER/ZLVLBL.USR", 3}},
        {"PALETT", {"USER/PALETTE.DAT", 2}},
    };
    auto blocks = item_table();
    std::set<std::string> seen;
    for (const auto& b : blocks) {
        EXPECT_TRUE(seen.insert(b.key).second) << b.key << " twice";
        auto it = files.find(b.key);
        ASSERT_NE(it, files.end()) << "unknown key " << b.key;
        EXPECT_EQ(b.lines.size(), it->second.second) << b.key;
        auto lines = lines_of(kData / it->second.first);
        int prev = 0;
        for (std::size_t k = 0; k < b.lines.size(); ++k) {
            int ln = b.lines[k];
            ASSERT_GE(ln, 1) << b.key << " item " << k + 1;
            ASSERT_LE(static_cast<std::size_t>(ln), lines.size()) << b.key << " item " << k + 1;
            const auto& text = lines[static_cast<std::size_t>(ln - 1)];
            EXPECT_FALSE(text.empty() || text[0] == '*')
                << b.key << " item " << k + 1 << " points at a comment: " << text;
            EXPECT_GT(ln, prev) << b.key << " items out of order";
            prev = ln;
        }
    }
    // Keys outside the map have already ended the test, so equal sizes mean that every file in the
    // map has its block.
    EXPECT_EQ(seen.size(), files.size());
}

TEST(DataTree, LogoHas22LinesWithColumnOneBlank) {
    auto lines = lines_of(kData / "DATA" / "LOGO-32.DAT");
    EXPECT_EQ(lines.size(), 22u) << "22 lines are needed for the version line to show";
    for (const auto& l : lines) {
        // 81 is the blank first column plus up to 80 characters; a carriage return is already gone
        // and does not count.
        EXPECT_LE(l.size(), 81u);
        if (!l.empty()) {
            EXPECT_EQ(l[0], ' ');
        }
    }
}

TEST(DataTree, LevelNamesFitTheirColumns) {
    auto lines = lines_of(kData / "GRIB" / "GRIBLEVL.DAT");
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 50u);
    std::set<std::string> names;
    for (const auto& l : lines) {
        // The length must be known before the cut below: columns 5 to 8 hold the name, and a
        // shorter line would give a partial name or make substr throw.
        ASSERT_GE(l.size(), 8u) << l;
        // The name keeps its leading blank, so a level is looked up as " 850", not "850".
        std::string name = l.substr(4, 4);
        EXPECT_NE(name, "    ");
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
    }
    for (const char* n : {"1000", " 850", " 500", " 100", " SFC", " MSL"}) EXPECT_EQ(names.count(n), 1u) << n;
}

TEST(DataTree, MacroLinesAreCommandRecords) {
    int files = 0;
    for (const auto& e : fs::directory_iterator(kData / "MACROS")) {
        // The comparison is case-sensitive: a file ending in .cmd is neither checked nor counted.
        if (e.path().extension() != ".CMD") continue;
        ++files;
        for (const auto& l : lines_of(e.path())) {
            EXPECT_LE(l.size(), 79u) << e.path().filename() << ": " << l;
            EXPECT_EQ(l.find('\t'), std::string::npos) << e.path().filename();
        }
    }
    // Without a least count the test would pass on a folder in which no macro was found.
    EXPECT_GE(files, 2);
}

// The start-up files read through the program's own readers, in a copy of
// the tree (the readers resolve paths against the working folder).
class ShippedHome : public ::testing::Test {
protected:
    // The seed and the test name keep the folders of different tests apart. An old folder is
    // removed first, because fs::copy with only the recursive option fails on files that already
    // exist, such as those of a run that ended before TearDown. The old working folder is saved
    // before the change, so that TearDown can return to it.
    void SetUp() override {
        reset_run_state();
        dir_ = fs::temp_directory_path() /
               ("zlv_datatree_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::copy(kData, dir_, fs::copy_options::recursive);
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        plat::set_home_dir(dir_);
    }
    // The order matters: units that a test left open are closed first, then the process leaves the
    // folder, and only then is it deleted. The error_code form keeps a failed removal from
    // throwing.
    void TearDown() override {
        io::close_all();
        fs::current_path(old_cwd_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_, old_cwd_;
};

TEST_F(ShippedHome, UserSettingsItemsRead) {
    constexpr int16_t u = 61;
    ASSERT_EQ(io::open_text(u, "USER\\ZLVMODE.DAT", io::Status::Old), io::kOk);
    // Places the unit at an item; the list_read that follows each call reads from there, so the
    // two must stay together. ierr starts at 9 so that a POSFIL that did not set it would fail the
    // check.
    auto at = [&](int16_t item) {
        int16_t ierr = 9;
        // The name is padded with blanks to twelve characters, as in the other POSFIL calls below.
        POSFIL("ZLVMODE.DAT ", u, item, ierr);
        EXPECT_EQ(ierr, 0) << "item " << item;
    };
    Text<8> word;
    at(1);
    ASSERT_EQ(io::list_read(u, {io::text_target(word)}), io::kOk);
    EXPECT_EQ(word, "CMND");
    Text<55> datdir;
    at(2);
    ASSERT_EQ(io::list_read(u, {io::text_target(datdir)}), io::kOk);
    EXPECT_EQ(datdir, "\\ZELVAROX32\\GRIDDATA");
    at(3);
    ASSERT_EQ(io::list_read(u, {io::text_target(word)}), io::kOk);
    EXPECT_EQ(word, "METERS");
    at(4);
    ASSERT_EQ(io::list_read(u, {io::text_target(word)}), io::kOk);
    EXPECT_EQ(word, "WORLD");
    at(5);
    ASSERT_EQ(io::list_read(u, {io::text_target(word)}), io::kOk);
    EXPECT_EQ(word, "SCRN");
    float scale = 0;
    at(6);
    ASSERT_EQ(io::list_read(u, {&scale}), io::kOk);
    EXPECT_EQ(scale, 1.0f);
    std::array<int16_t, 3> cycle{};
    // Items 7 to 13 are not read here. Items 14 and 16 hold three values each, taken by a single
    // list_read.
    at(14);
    ASSERT_EQ(io::list_read(u, {&cycle[0], &cycle[1], &cycle[2]}), io::kOk);
    EXPECT_EQ(cycle, (std::array<int16_t, 3>{0, 48, 12}));
    Text<60> bmpdir;
    at(15);
    ASSERT_EQ(io::list_read(u, {io::text_target(bmpdir)}), io::kOk);
    EXPECT_EQ(bmpdir, "\\ZELVAROX32\\PRTFIL\\");
    std::array<Text<1>, 3> keys{};
    at(16);
    ASSERT_EQ(io::list_read(u, {io::text_target(keys[0]), io::text_target(keys[1]),
                                io::text_target(keys[2])}),
              io::kOk);
    EXPECT_EQ(keys[0], "<");
    EXPECT_EQ(keys[1], "^");
    EXPECT_EQ(keys[2], ">");
}

TEST_F(ShippedHome, OtherSettingsFilesRead) {
    constexpr int16_t u = 63;
    int16_t ierr = 9;
    ASSERT_EQ(io::open_text(u, "USER\\MNUCLR.DAT", io::Status::Old), io::kOk);
    for (int16_t item : {2, 6}) {
        // Starting at -1 makes a value that the read left untouched fail the range check below.
        int32_t a = -1, b = -1;
        POSFIL("MNUCLR.DAT  ", u, item, ierr);
        ASSERT_EQ(ierr, 0);
        ASSERT_EQ(io::list_read(u, {&a, &b}), io::kOk) << "item " << item;
        EXPECT_TRUE(a >= 0 && a <= 15 && b >= 0 && b <= 15);
    }
    // The same unit number serves all three files, so each must be closed before the next is
    // opened; TearDown closes the last.
    io::close(u);

    ASSERT_EQ(io::open_text(u, "USER\\ZLVLBL.USR", io::Status::Old), io::kOk);
    Text<80> title;
    POSFIL("ZLVLBL.USR  ", u, 1, ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(io::list_read(u, {io::text_target(title)}), io::kOk);
    EXPECT_TRUE(title.starts_with("ZELVAROX32")) << title.str();
    for (int16_t item : {2, 3}) {
        std::array<int32_t, 15> v{};
        std::vector<io::ListTarget> t;
        for (auto& x : v) t.emplace_back(&x);
        POSFIL("ZLVLBL.USR  ", u, item, ierr);
        ASSERT_EQ(ierr, 0);
        ASSERT_EQ(io::list_read(u, t), io::kOk) << "item " << item;
        // v starts at zero, so a fifteenth value that the read left untouched fails here.
        EXPECT_GT(v[14], 0) << "all fifteen values given in item " << item;
    }
    io::close(u);

    ASSERT_EQ(io::open_text(u, "USER\\PALETTE.DAT", io::Status::Old), io::kOk);
    for (auto [item, count] : {std::pair<int16_t, int>{1, 16}, {2, 7}}) {
        std::array<int32_t, 16> v{};
        std::vector<io::ListTarget> t;
        for (int k = 0; k < count; ++k) t.emplace_back(&v[static_cast<std::size_t>(k)]);
        POSFIL("PALETTE.DAT ", u, item, ierr);
        ASSERT_EQ(ierr, 0);
        ASSERT_EQ(io::list_read(u, t), io::kOk) << "item " << item;
        for (int k = 0; k < count; ++k) EXPECT_TRUE(v[std::size_t(k)] >= 0 && v[std::size_t(k)] <= 15);
        // The background (slot 19) is black: the black-and-white print
        // conversion treats every other pixel as drawn.
        if (item == 2) {
            // Counting slots from 1 over both items, item 1 fills slots 1 to 16 and item 2 starts
            // at 17, so slot 19 is its third value, v[2].
            EXPECT_EQ(v[2], 0);
        }
    }
}

TEST_F(ShippedHome, InitialRequestAndListsRead) {
    constexpr int16_t u = 31;
    ASSERT_EQ(io::open_text(u, "USER\\INITGRID.SPC", io::Status::Old), io::kOk);
    std::string line;
    // Takes the request line off the unit, so RDPLTM below starts at the line after it.
    ASSERT_EQ(io::read_line(u, line), io::kOk);
    ASSERT_GE(line.size(), 32u);
    EXPECT_EQ(line.substr(0, 12), " 500 850 500");
    std::array<int32_t, 5> v{};
    // Five fields of four columns follow the first twelve, which is why the line needs 12 + 5 * 4
    // = 32 characters. For k = 2 the field starts at offset 20 and must give 12.
    for (std::size_t k = 0; k < 5; ++k) ASSERT_TRUE(io::read_i(line.substr(12 + 4 * k, 4), v[k]));
    EXPECT_EQ(v, (std::array<int32_t, 5>{0, 0, 12, 0, 0}));
    auto& r = RUNSET;
    int32_t ier = 1;
    // The first argument is 3 here, where both levels and hours are checked; below it is 1 for the
    // level lists and 2 for the hour list. Each call writes into the shared RUNSET, so its results
    // must be checked before the next call.
    RDPLTM(3, u, r.NPLVL, r.PLVL, r.NTIM, r.TIM, r.TINC, ier);
    io::close(u);
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(r.NPLVL, 19);
    EXPECT_EQ(r.PLVL[0], "1000");
    EXPECT_EQ(r.PLVL[18], " 100");
    EXPECT_EQ(r.NTIM, 9);
    // Nine hours in steps of 6 from 0 end at 8 * 6 = 48; the 17 hours in steps of 3 checked
    // further down span the same 48.
    EXPECT_EQ(r.TIM[8], 48);
    EXPECT_EQ(r.TINC, 6);

    for (const char* f : {"USER\\STND.LVL", "USER\\UPPR.LVL"}) {
        ASSERT_EQ(io::open_text(27, f, io::Status::Old), io::kOk) << f;
        RDPLTM(1, 27, r.NPLVL, r.PLVL, r.NTIM, r.TIM, r.TINC, ier);
        io::close(27);
        EXPECT_EQ(ier, 0) << f;
        EXPECT_GT(r.NPLVL, 0) << f;
    }
    ASSERT_EQ(io::open_text(27, "USER\\DAY2.HRS", io::Status::Old), io::kOk);
    RDPLTM(2, 27, r.NPLVL, r.PLVL, r.NTIM, r.TIM, r.TINC, ier);
    io::close(27);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(r.NTIM, 17);
    EXPECT_EQ(r.TINC, 3);
}

}  // namespace
}  // namespace zlv
