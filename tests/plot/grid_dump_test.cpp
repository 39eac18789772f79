// The grid dump file "GRIDS.OUT": its exact layout, the appending of dumps
// within a run and the fresh start of a new run.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "control/run_state.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "plot/grid_dump.h"
#include "support/lost_writes.h"
#include "tests/common/small_disk.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

// Checks the text FILDMP writes to GRIDS.OUT by setting up shared state, dumping small grids and
// comparing the bytes read back. SetUp fills the global blocks FLDSPEC and GRDFILE that supply the
// header lines and puts a file name in the cache record of the active slot. A test then builds a
// word list with statement, calls FILDMP and reads the result through dump_text. Whether a dump
// replaces the file or is appended depends on state kept between calls, so reset_grid_dump marks
// the start of a new run.
class GridDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        reset_grid_dump();
        std::string tmpl = (fs::temp_directory_path() / "zlv-dump-XXXXXX").string();
        // mkdtemp writes the final name over the X's in tmpl, so the directory name is valid only
        // after this call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        plat::set_home_dir(dir_);

        auto& fsp = FLDSPEC;
        fsp.CLVL = " 500";
        fsp.CLVL1 = " 850";
        fsp.CLVL2 = " 500";
        fsp.IFHR = 24;
        fsp.IFHR1 = 12;
        fsp.IFHR2 = 24;
        auto& gf = GRDFILE;
        // The grid id is stored as four raw characters, which the header shows again as "212X".
        std::memcpy(&gf.IGRDID, "212X", 4);
        gf.IFILE = 12;
        gf.IYR = 2024;
        gf.IMO = 3;
        gf.IDY = 7;
        gf.IHR = 0;
        // The slot number must equal IFILE above, as the header's file name is looked up under it.
        write_slot_name(12, "RUN12.GRD");
    }
    void TearDown() override {
        // Units are closed before their directory is removed; the error_code overload keeps a
        // failed removal from throwing out of TearDown.
        io::close_all();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The cache "GRIDRCTY.DAT" on unit 29 with NAME in slot record K.
    void write_slot_name(int k, const std::string& name) {
        io::OpenSpec s;
        s.file = "GRIDRCTY.DAT";
        // Replace starts the cache empty, so K is the one slot that holds a name.
        s.status = io::Status::Replace;
        s.access = io::Access::Direct;
        s.form = io::Form::Unformatted;
        s.recl = 164;
        ASSERT_EQ(io::open(29, s), io::kOk);
        std::array<char, 164> rec{};
        // The first 60 bytes are the blank-padded name and the rest stays zero; NAME must not
        // exceed 60 characters or it runs past that field.
        std::fill_n(rec.begin(), 60, ' ');
        std::copy(name.begin(), name.end(), rec.begin());
        ASSERT_EQ(io::write_record(29, k, rec), io::kOk);
    }

    // Flushes first because the unit may still be open with buffered text. A file that is missing
    // reads as "", the same as an empty one.
    std::string dump_text() const {
        io::flush(kUnitGridDump);
        std::ifstream in(dir_ / "GRIDS.OUT", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Replaces both lists and gives each word one blank as its delimiter, so W and D stay equal in
    // length.
    static void statement(std::vector<Word>& w, std::vector<Delim>& d,
                          std::initializer_list<const char*> words) {
        w.clear();
        d.clear();
        for (const char* s : words) {
            w.emplace_back(s);
            d.emplace_back(" ");
        }
    }

    // Stays empty if mkdtemp fails; TearDown then has no directory to remove.
    fs::path dir_;
};

TEST_F(GridDumpTest, SmallGridHasTheExactLayout) {
    // A 10 by 1 grid: one line of seven values and one of three.
    const std::vector<float> g = {123.45f, -123.45f, 0.0f, 9.9e31f, 1.0f,
                                  -0.5f,   1.0e-5f,  2.5f, 0.000123456f, 5.0f};
    std::vector<Word> w;
    std::vector<Delim> d;
    statement(w, d, {"DUMP", "HGHT", " 500", " F24"});
    // The last two arguments are the word count and the 1-based position of DUMP; the word after
    // it, HGHT, becomes the parameter name.
    FILDMP(g, 10, 1, w, d, 4, 1);

    // Each value fills 11 columns, so seven make a 77-column line. A negative value gives up its
    // leading zero for the sign, and 0.000123456 rounds to 0.12346E-03.
    const std::string expected =
        " 212X:LVL= 500:LYR= 850/ 500:FHR= 24 :FHRS= 12/ 24::FILC=RUN12.GRD             \r\n"
        " 2024/ 3/ 7/ 0--DUMP HGHT  500  F24 \r\n"
        " NX,NY,PARAM,LV1,LV2,HR1,HR2=   10    1  HGHT  500        24\r\n"
        "0.12345E+03-.12345E+030.00000E+000.99000E+320.10000E+01-.50000E+000.10000E-04\r\n"
        "0.25000E+010.12346E-030.50000E+01\r\n"
        " ----END GRID----\r\n";
    EXPECT_EQ(dump_text(), expected);
    // The file name of the active slot was taken from the cache.
    EXPECT_EQ(GRDFILE.FNAME.trimmed(), "RUN12.GRD");
}

TEST_F(GridDumpTest, OperatorsChooseTheLevelsAndHoursOfLineThree) {
    struct Case {
        int16_t lvlop, timop;
        const char* tail;  // line 3 from column 42
    };
    // Operator 1 picks the first level or hour (850, 12) and 2 the second (500, 24); the larger
    // ones tested print both. With a single level or hour the unused column stays blank.
    const Case cases[] = {
        {0, 0, "HGHT  500        24"},
        {1, 1, "HGHT  850        12"},
        {2, 2, "HGHT  500        24"},
        {3, 4, "HGHT  850  500   12   24"},
        {4, 3, "HGHT  850  500   12   24"},
        {5, 6, "HGHT  850  500   12   24"},
    };
    const std::vector<float> g = {1.0f};
    std::vector<Word> w;
    std::vector<Delim> d;
    statement(w, d, {"DUMP", "HGHT"});
    for (const auto& c : cases) {
        FLDSPEC.LVLOP = c.lvlop;
        FLDSPEC.TIMOP = c.timop;
        reset_grid_dump();
        FILDMP(g, 1, 1, w, d, 2, 1);
        const std::string text = dump_text();
        const std::size_t l3 = text.find(" NX,NY");
        ASSERT_NE(l3, std::string::npos);
        const std::string line = text.substr(l3, text.find('\r', l3) - l3);
        EXPECT_EQ(line.substr(41), c.tail) << "LVLOP " << c.lvlop << " TIMOP " << c.timop;
    }
}

TEST_F(GridDumpTest, DumpsOfARunFollowOneAnotherAndANewRunStartsAfresh) {
    std::vector<Word> w;
    std::vector<Delim> d;
    statement(w, d, {"DUMP", "HGHT"});
    const std::vector<float> a = {1.0f, 2.0f}, b = {3.0f};
    FILDMP(a, 2, 1, w, d, 2, 1);
    FILDMP(b, 1, 1, w, d, 2, 1);
    std::string text = dump_text();
    std::size_t ends = 0;
    for (std::size_t p = text.find(" ----END GRID----\r\n"); p != std::string::npos;
         p = text.find(" ----END GRID----\r\n", p + 1))
        ++ends;
    EXPECT_EQ(ends, 2u);
    EXPECT_NE(text.find("0.10000E+010.20000E+01\r\n"), std::string::npos);
    EXPECT_NE(text.find("0.30000E+01\r\n"), std::string::npos);

    // A file closed by someone else is continued, not emptied.
    io::close(kUnitGridDump);
    FILDMP(b, 1, 1, w, d, 2, 1);
    // The find from offset 1 skips the first header and lands on the second dump, so the bracket
    // is the length of one dump of b, which the third call must add.
    EXPECT_EQ(dump_text().size(), text.size() + (text.size() - text.find(" 212X", 1)));

    // The next run replaces what this one left.
    io::close(kUnitGridDump);
    reset_grid_dump();
    FILDMP(b, 1, 1, w, d, 2, 1);
    text = dump_text();
    EXPECT_EQ(text.find(" 212X", 1), std::string::npos);
    EXPECT_NE(text.find("0.30000E+01\r\n ----END GRID----\r\n"), std::string::npos);
}

// A write made to fail (the file-size limit): the run's first dump keeps
// the previous run's file, a later one is taken off the end again, so the
// file never holds a cut grid; each loss is noted for the report.
TEST_F(GridDumpTest, AFailedDumpLeavesNoCutGrid) {
    std::vector<Word> w;
    std::vector<Delim> d;
    statement(w, d, {"DUMP", "HGHT"});
    const std::vector<float> g(40, 1.0f);
    { std::ofstream(dir_ / "GRIDS.OUT", std::ios::binary) << "OLD RUN\n"; }

    // Forty values need six lines, 40 * 11 + 6 * 2 = 452 bytes, so a limit of 100 cuts the dump
    // short.
    testing::with_file_size_limit(100, [&] { FILDMP(g, 40, 1, w, d, 2, 1); });
    EXPECT_EQ(dump_text(), "OLD RUN\n");
    EXPECT_EQ(lost_write_names(), "GRIDS.OUT");
    // Clears the noted loss so the later check can see only the second failure.
    reset_lost_writes();

    FILDMP(g, 40, 1, w, d, 2, 1);
    const std::string one = dump_text();
    EXPECT_NE(one.find(" ----END GRID----\r\n"), std::string::npos);
    // Leaves 100 bytes beyond the first dump: enough to begin the next one, not to finish it.
    testing::with_file_size_limit(one.size() + 100, [&] { FILDMP(g, 40, 1, w, d, 2, 1); });
    EXPECT_EQ(dump_text(), one);
    EXPECT_EQ(lost_write_names(), "GRIDS.OUT");

    FILDMP(g, 40, 1, w, d, 2, 1);  // room again: the next dump follows the first
    // Equality with two copies also shows that "OLD RUN" was replaced by the first successful
    // dump, since an appended dump would not repeat it.
    EXPECT_EQ(dump_text(), one + one);
}

TEST_F(GridDumpTest, LongStatementListsThirteenWordsAndLastDumpWordHasNoName) {
    std::vector<Word> w;
    std::vector<Delim> d;
    statement(w, d, {"W01", "W02", "W03", "W04", "W05", "W06", "W07", "W08", "W09", "W10", "W11",
                     "W12", "W13", "W14", "DUMP"});
    // Marks the delimiter after the third word: a word is padded to four columns and its delimiter
    // follows, giving "W03 &W04".
    d[2] = "&";
    const std::vector<float> g = {0.0f};
    FILDMP(g, 1, 1, w, d, 15, 15);
    const std::string text = dump_text();
    const std::size_t l2 = text.find("\r\n") + 2;
    const std::string line2 = text.substr(l2, text.find('\r', l2) - l2);
    EXPECT_EQ(line2,
              " 2024/ 3/ 7/ 0--W01  W02  W03 &W04  W05  W06  W07  W08  W09  W10  W11  W12  W13  ");
    EXPECT_NE(text.find(" NX,NY,PARAM,LV1,LV2,HR1,HR2=    1    1        500        24\r\n"),
              std::string::npos);
}

TEST_F(GridDumpTest, FileNumberCharacterAndUnreadableCacheSlot) {
    struct Case {
        int16_t ifile;
        char ch;
    };
    // Numbers 1 to 9 show as digits and 10 to 35 as letters from A, so 12 gives C.
    const Case cases[] = {{1, '1'}, {9, '9'}, {10, 'A'}, {12, 'C'}, {35, 'Z'}};
    std::vector<Word> w;
    std::vector<Delim> d;
    statement(w, d, {"DUMP", "HGHT"});
    const std::vector<float> g = {0.0f};
    for (const auto& c : cases) {
        GRDFILE.IFILE = c.ifile;
        // A known old name makes it visible whether the lookup replaced FNAME or left it alone.
        GRDFILE.FNAME = "KEPT.GRD";
        reset_grid_dump();
        FILDMP(g, 1, 1, w, d, 2, 1);
        const std::string line1 = dump_text().substr(0, 79);
        EXPECT_EQ(line1[55], c.ch) << c.ifile;
        // Slot 12 holds a name, slots 1 to 11 are empty records of the
        // cache, slot 35 lies beyond its end: the name is kept then.
        const char* name = c.ifile == 12 ? "=RUN12.GRD" : c.ifile == 35 ? "=KEPT.GRD " : "=         ";
        EXPECT_EQ(line1.substr(56, 10), name) << c.ifile;
    }
}

TEST_F(GridDumpTest, GridLargerThanTheArrayIsRefused) {
    std::vector<Word> w;
    std::vector<Delim> d;
    statement(w, d, {"DUMP", "HGHT"});
    const std::vector<float> g(5, 1.0f);
    // A 3 by 2 grid needs six values and g has five, so no header may be written either.
    FILDMP(g, 3, 2, w, d, 2, 1);
    EXPECT_EQ(dump_text(), "");
}

}  // namespace
}  // namespace zlv
