// The interpreter's plot stage in the plan view: one grid is contoured and
// the window saved as the last picture, two grids go to the wind drawing,
// three draw nothing; the stack slots are the same afterwards, bit for bit.
// Also the map words " MAP" and "EMAP". Fields come from a stand-in for
// the field request.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/grid_stack.h"
#include "common/unit_numbers.h"
#include "control/interpreter.h"
#include "control/interpreter_internal.h"
#include "control/settings_words.h"
#include "fields/display_state.h"
#include "platform/units.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "plot/colours.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kNx = 9, kNy = 7, kN = kNx * kNy;

using test::console_text;

// The fields the stand-in knows, point p (0-based, x fastest); the values
// carry fractions so that a changed bit shows.
float value_of(const std::string& code, int p) {
    const int i = p % kNx, j = p / kNx;
    if (code == "HGHT")
        return 5500.0f + 0.37f * float(p) + 40.0f * float(i * (kNx - 1 - i) + j * (kNy - 1 - j)) / 16.0f;
    if (code == "TEMP") return -20.3f + 1.13f * float(i) + 0.71f * float(j);
    if (code == "UGRD") return 10.1f + 0.25f * float(p);
    if (code == "VGRD") return -3.3f + 0.5f * float(i);
    if (code == "PRES") return 850.5f - float(j);
    return 0.0f;
}
const char* const kCodes[] = {"HGHT", "TEMP", "UGRD", "VGRD", "PRES"};

class PlotStage : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        reset_flgset_state();
        fs::create_directories(home.dir() / "GRIB");
        fs::create_directories(home.dir() / "PRTFIL");
        home.write_messages({{205, "NO GRIDS TO DISPLAY"}, {255, "MAP BACKGROUND ERASED"}});
        home.write_file("GRIB/GRIBLEVL.DAT", "  1 1000 1000 HPA\n 22  SFC SURFACE\n");
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        test::capture_console();
        FLDSPEC.CLVL = " 500";
        FLDSPEC.IFHR = 24;
        SECTN.IDSPMD = 1;
        // A plan view already set up on the whole grid in memory.
        auto& ps = PLTSTAT;
        ps.NPLOT = 1;
        ps.IXWST = 1;
        ps.IXEST = kNx;
        ps.IYSTH = 1;
        ps.IYNTH = kNy;
        GRDFILE.IXS = GRDFILE.IYS = 1;
        PLTWIN = PltWin{0.5f, 0.5f, kNx + 0.5f, kNy + 0.5f, 0};
        DRWLIM.VMN = -9.0e31f;
        DRWLIM.VMX = 9.0e31f;
        g_.assign(std::size_t(kN) * 12, -1.0f);
        set_fetch_stand_in([this](const Word& code, std::span<float> grid, int32_t) {
            const std::string c = code.trimmed();
            fetches_.push_back(c);
            bool known = false;
            for (const char* k : kCodes) known = known || c == k;
            if (!known || grid.size() < std::size_t(kN)) return 301;
            for (int p = 0; p < kN; ++p) grid[std::size_t(p)] = value_of(c, p);
            return 0;
        });
    }
    void TearDown() override {
        set_fetch_stand_in({});
        plat::detail::set_text_echo({});
    }

    int32_t run(std::string_view line) {
        std::vector<Word> w(kGroupWords, Word::blanks());
        std::vector<Delim> d(kGroupWords, Delim::blanks());
        std::istringstream in{std::string(line)};
        std::string t;
        int32_t n = 0;
        while (in >> t) w[std::size_t(n++)] = right_justified(t);
        std::vector<Word> lw(w.begin(), w.begin() + 16);
        std::vector<Delim> ld(d.begin(), d.begin() + 16);
        fetches_.clear();
        int32_t nx = kNx, ny = kNy, ierr = 0;
        DOIT(w, d, n, lw, ld, g_, nx, ny, ierr);
        return ierr;
    }
    // Slot s holds exactly the values of code (same bits).
    bool slot_is(int s, const std::string& code) const {
        std::vector<float> want(kN);
        for (int p = 0; p < kN; ++p) want[std::size_t(p)] = value_of(code, p);
        return std::memcmp(g_.data() + std::size_t((s - 1) * kN), want.data(),
                           want.size() * sizeof(float)) == 0;
    }
    std::string runlog_text() {
        io::flush(kUnitRunLog);
        return home.read_file("M.OUT");
    }
    fs::path picture() const { return home.dir() / "PRTFIL" / "SCRN1.BMP"; }

    std::vector<float> g_;
    std::vector<std::string> fetches_;
};

int pixels_in_slot(int slot) {
    const auto& fb = plat::framebuffer();
    return int(std::count(fb.slots.begin(), fb.slots.end(), int8_t(slot)));
}

TEST_F(PlotStage, OneGridIsContouredAndTheWindowSavedAsTheLastPicture) {
    ASSERT_EQ(run("HGHT C020"), 0);
    EXPECT_EQ(fetches_, std::vector<std::string>{"HGHT"});
    const std::string log = runlog_text();
    EXPECT_NE(log.find(" CTOUR PLOT"), std::string::npos) << log;
    EXPECT_TRUE(slot_is(1, "HGHT"));
    EXPECT_EQ(DOITSV.NSTKSV, 1);

    // The whole window, 1024 by 768, with the contours in colour 1.
    ASSERT_TRUE(fs::exists(picture()));
    const std::string bmp = home.read_file("PRTFIL/SCRN1.BMP");
    ASSERT_GE(bmp.size(), 54u);
    int32_t w = 0, h = 0;
    std::memcpy(&w, bmp.data() + 18, 4);
    std::memcpy(&h, bmp.data() + 22, 4);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(std::abs(h), 768);
    const int contour_slot = palette_slot(1);
    const int drawn = pixels_in_slot(contour_slot);
    EXPECT_GT(drawn, 50);
    plat::window_reset();
    ASSERT_TRUE(plat::img_load_bmp(picture(), 0, 0));
    EXPECT_GE(pixels_in_slot(contour_slot), drawn - 1100);  // less the bottom pen line at most

    // "LAST" draws the same grid again, with nothing fetched.
    fs::remove(picture());
    ASSERT_EQ(run("LAST"), 0);
    EXPECT_TRUE(fetches_.empty());
    EXPECT_TRUE(fs::exists(picture()));
    EXPECT_TRUE(slot_is(1, "HGHT"));
}

TEST_F(PlotStage, TwoGridsGoToTheWindDrawingAndThreeDrawNothing) {
    struct Row {
        const char* line;
        std::vector<std::string> slots;  // what slots 1.. hold afterwards
        bool contours;
        bool vector;
    };
    const Row rows[] = {
        {"VGRD UGRD", {"UGRD", "VGRD"}, false, true},
        {"HGHT TEMP PRES", {"PRES", "TEMP", "HGHT"}, false, false},
        {"TEMP", {"TEMP"}, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        io::close(kUnitRunLog);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        fs::remove(picture());
        PLTSTAT.FSTAT = {};
        ASSERT_EQ(run(r.line), 0);
        for (std::size_t s = 0; s < r.slots.size(); ++s)
            EXPECT_TRUE(slot_is(int(s) + 1, r.slots[s])) << "slot " << s + 1;
        const std::string log = runlog_text();
        EXPECT_EQ(log.find(" CTOUR-NC") != std::string::npos, r.contours) << log;
        EXPECT_EQ(PLTSTAT.FSTAT[0] > 0.0f, r.vector);  // the wind statistics of the field
        EXPECT_TRUE(fs::exists(picture()));  // every plan-view picture refreshes it
        EXPECT_EQ(DOITSV.NSTKSV, int32_t(r.slots.size()));
    }
}

// What the last drawing call left in the grid scratch file: u column by
// column, v in array order; one grid in array order.
TEST_F(PlotStage, ScratchFileHoldsUByColumnsAndVInArrayOrder) {
    auto records = [] {
        std::vector<std::vector<float>> out;
        io::rewind(unit::kGridScratch);
        std::vector<char> data;
        while (io::read_unformatted(unit::kGridScratch, data) == io::kOk) {
            out.emplace_back(data.size() / sizeof(float));
            std::memcpy(out.back().data(), data.data(), out.back().size() * sizeof(float));
        }
        return out;
    };
    auto values = [](const std::string& code, bool by_columns) {
        std::vector<float> v;
        for (int q = 0; q < kN; ++q)
            v.push_back(value_of(code, by_columns ? (q % kNy) * kNx + q / kNy : q));
        return v;
    };

    ASSERT_EQ(run("VGRD UGRD"), 0);
    auto r = records();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0], values("UGRD", true));
    EXPECT_EQ(r[1], values("VGRD", false));

    ASSERT_EQ(run("TEMP"), 0);
    r = records();
    ASSERT_GE(r.size(), 1u);
    EXPECT_EQ(r[0], values("TEMP", false));
}

TEST_F(PlotStage, MapWordsLayTheBackgroundDownAndEndTheStatementAsWordOne) {
    // The background bitmap: a window filled with palette slot 4.
    plat::gfx_set_color_index(4);
    plat::gfx_rectangle(3, 0, 0, 1023, 767);
    ASSERT_TRUE(plat::img_save_bmp(home.dir() / "PLAN.BMP", 0, 0, 1023, 767));

    struct Row {
        const char* line;
        const char* mode;  // CMODE
        bool message;
        bool contours;
    };
    const Row rows[] = {
        {"MAP HGHT", "CMND", false, false},   // word 1: the statement ends, nothing drawn
        {"EMAP", "CMND", true, false},        // in command mode the row-1 message
        {"EMAP", "MENU", false, false},
        {"HGHT MAP", "CMND", false, true},    // not word 1: the grid is drawn on it
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.line) + " " + r.mode);
        io::close(kUnitRunLog);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        plat::window_reset();
        console_text().clear();
        SETUP.CMODE = r.mode;
        ASSERT_EQ(run(r.line), 0);
        EXPECT_EQ(plat::gfx_get_pixel_index(3, 100), 4);  // the background is shown
        EXPECT_EQ(console_text().find("MAP BACKGROUND ERASED") != std::string::npos, r.message)
            << console_text();
        EXPECT_EQ(runlog_text().find(" CTOUR-NC") != std::string::npos, r.contours);
    }
}

}  // namespace
}  // namespace zlv
