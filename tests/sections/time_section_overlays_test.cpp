// The overlay sets of a new time section, evaluated with a stand-in for
// the interpreter's word chain whose grids tell the hour and level they
// were made for: the order of the sets, the time loop outside the level
// loop, the column of each time, the left-axis labels from the latest hour,
// the bottom-axis hours, the level values of an isentropic list, and the
// words a time section does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/grid_stack.h"
#include "control/section_overlays.h"
#include "fields/display_state.h"
#include "sections/section_grid.h"
#include "sections/time_section_overlays.h"
#include "support/runlog.h"
#include "tests/sections/section_fixture.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

constexpr int kNx = 5, kNy = 5;

struct Seen {
    std::string word;
    int32_t t, k;
    int16_t hour;
    std::string level;
};
std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}

// "PRES" pushes 1000 x hour + level index; "HOUR" the hour, nudged inside
// the axis at the first and the last time as the interpreter's word does;
// every other word is a setting that pushes nothing.
SectionWordResult fake_chain(const SectionWordCall& c) {
    const auto& fs = FLDSPEC;
    seen().push_back({c.cword.trimmed(), c.t, c.k, fs.IFHR, fs.CLVL.str()});
    float v = 0.0f;
    if (c.cword == "PRES") {
        v = 1000.0f * float(fs.IFHR) + float(c.k);
    } else if (c.cword == "HOUR") {
        v = float(fs.IFHR);
        if (c.t == 1) v += 0.002f;
        if (c.t == c.ntimes) v -= 0.002f;
    } else {
        return SectionWordResult::Done;
    }
    std::span<float> out = slot_span(c.g, c.nx, c.ny, c.st.nstk + 1);
    std::fill(out.begin(), out.end(), v);
    ++c.st.nstk;
    return SectionWordResult::Done;
}

class TimeSectionOverlays : public test::SectionTest {
protected:
    std::vector<float> g = std::vector<float>(std::size_t(kNx * kNy * 10), 0.0f);
    // 3 times, 2 levels: 4 columns (axis column 1, times in 2 .. 4), 3 rows.
    SectionGridSize n{3, 3, 4, 3};
    LevelValues values{};
    int32_t nw = -1;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::SectionTest::SetUp());
        home.write_numbered_messages(300);
        reset_time_section_overlays();
        seen().clear();
        auto& rs = RUNSET;
        rs.NPLVL = 2;
        rs.PLVL[0] = "1000";
        rs.PLVL[1] = " 500";
        rs.ILVSRC = 1;
        rs.NTIM = 3;
        rs.TIM[0] = 12;  // latest first
        rs.TIM[1] = 6;
        rs.TIM[2] = 0;
        SECTN.NLEV = 2;
        SECTN.NTIMES = 3;
        SECTN.IDSPMD = 3;
        for (int p = 0; p < 3; ++p) {
            XSCOM.XSPTX[std::size_t(p)] = 3.0f;
            XSCOM.XSPTY[std::size_t(p)] = 2.5f;
        }
        PLTSTAT.NPLOT = 1;
    }

    bool evaluate(int32_t& status) {
        return evaluate_time_section_overlays(words, delims, nw, g, kNx, kNy, n, values, status,
                                              fake_chain);
    }
    float cell(int c, int r) const {
        return XSCOM.XSDAT[std::size_t((c - 1) + (r - 1) * n.xsncol)];
    }
};

TEST_F(TimeSectionOverlays, BuiltInSetsTwiceTimeByTimeAndLevelByLevel) {
    int32_t status = -1;
    EXPECT_TRUE(evaluate(status));
    EXPECT_EQ(status, 0);
    const std::vector<std::string> sets = {
        " NCLB NLBL PRES CLRY&",
        " XLBL SCL0 NLBL CLRF LAST&",
        " XLBB SCL0 NLBL HOUR CLRF&",
        " NLBL HOUR CLRY&",
    };
    std::vector<std::string> want = sets;
    want.insert(want.end(), sets.begin(), sets.end());
    EXPECT_EQ(logged(), want);

    // Set 1: every time (12, 6, 0) and, inside it, every level.
    std::vector<std::string> pres;
    for (const Seen& s : seen())
        if (s.word == "PRES" && pres.size() < 6)
            pres.push_back(std::to_string(s.hour) + "/" + s.level);
    EXPECT_EQ(pres, (std::vector<std::string>{"12/1000", "12/ 500", "6/1000", "6/ 500",
                                              "0/1000", "0/ 500"}));
    // "LAST" is the evaluator's own; the bottom-axis set evaluates level 1
    // of each time.
    for (const Seen& s : seen()) EXPECT_NE(s.word, "LAST");
    int xlbb_hours = 0;
    for (const Seen& s : seen())
        if (s.word == "HOUR" && s.k == 1) ++xlbb_hours;
    EXPECT_EQ(xlbb_hours, 2 * (3 + 3));  // sets 3 and 4, three times each, both passes

    // The last set: the hour of each time column in both level rows, the
    // latest hour at the left, the axis column missing.
    EXPECT_EQ(words[0], Word("NLBL"));
    EXPECT_EQ(nw, 3);
    for (int r : {2, 3}) {
        EXPECT_EQ(cell(1, r), kSectionMissing);
        EXPECT_FLOAT_EQ(cell(2, r), 12.002f);
        EXPECT_FLOAT_EQ(cell(3, r), 6.0f);
        EXPECT_FLOAT_EQ(cell(4, r), -0.002f);
    }
}

TEST_F(TimeSectionOverlays, LeftAxisFromTheLatestHourAndBottomAxisHours) {
    home.write_file("USER/TIMESECTION.DAT", "PRES&\nXLBL LAST&\n");
    int32_t status = -1;
    EXPECT_TRUE(evaluate(status));
    EXPECT_EQ(nw, 0);  // nothing of the file is evaluated again
    // The values of the latest hour (the leftmost time column) moved to the
    // axis column, the rest of each level row missing; row 1 untouched.
    EXPECT_FLOAT_EQ(cell(1, 2), 12001.0f);
    EXPECT_FLOAT_EQ(cell(1, 3), 12002.0f);
    for (int c = 2; c <= 4; ++c) {
        EXPECT_EQ(cell(c, 2), kSectionMissing) << c;
        EXPECT_EQ(cell(c, 3), kSectionMissing) << c;
    }

    home.write_file("USER/TIMESECTION.DAT", "XLBB HOUR&\n");
    seen().clear();
    EXPECT_TRUE(evaluate(status));
    for (const Seen& s : seen()) EXPECT_EQ(s.k, 1) << s.word;
    EXPECT_EQ(cell(1, 1), kSectionMissing);
    EXPECT_FLOAT_EQ(cell(2, 1), 12.002f);
    EXPECT_FLOAT_EQ(cell(3, 1), 6.0f);
    EXPECT_FLOAT_EQ(cell(4, 1), -0.002f);
    EXPECT_EQ(cell(2, 2), kSectionMissing);
}

TEST_F(TimeSectionOverlays, PressureOnAnIsentropicListIsTheLevelValue) {
    RUNSET.ILVSRC = 3;
    RUNSET.PLVL[0] = "I270";
    RUNSET.PLVL[1] = "I280";
    values[0] = 270.0f;
    values[1] = 280.0f;
    home.write_file("USER/TIMESECTION.DAT", "PRES&\n");
    int32_t status = -1;
    EXPECT_TRUE(evaluate(status));
    EXPECT_EQ(status, 0);
    for (const Seen& s : seen()) EXPECT_NE(s.word, "PRES");
    for (int c = 2; c <= 4; ++c) {
        EXPECT_FLOAT_EQ(cell(c, 2), 270.0f) << c;
        EXPECT_FLOAT_EQ(cell(c, 3), 280.0f) << c;
    }
}

TEST_F(TimeSectionOverlays, WordsATimeSectionDoesNotKnowEndAsParameterCodes) {
    // Before any cross section the along-line words are fetched as fields,
    // which fail: the statement error end.
    SECTN.XSLEN = -9999.0f;
    for (const char* w : {"TANG", "FIL2", "DFCP"}) {
        home.write_file("USER/TIMESECTION.DAT", std::string("PRES PRES ") + w + "&\n");
        seen().clear();
        int32_t status = -1;
        EXPECT_TRUE(evaluate(status)) << w;
        EXPECT_EQ(status, 11) << w;
        for (const Seen& s : seen()) EXPECT_NE(s.word, w);
    }
    // Once a cross section was drawn, "TANG" is a word of the chain.
    SECTN.XSLEN = 250.0f;
    home.write_file("USER/TIMESECTION.DAT", "PRES PRES TANG&\n");
    seen().clear();
    int32_t status = -1;
    EXPECT_TRUE(evaluate(status));
    bool tang = false;
    for (const Seen& s : seen()) tang = tang || s.word == "TANG";
    EXPECT_TRUE(tang);
}

// "LST" + digit notes message 331 once in the run, not at all after a
// "LAST" in a section.
TEST_F(TimeSectionOverlays, ReuseNoteShownOnceInTheRun) {
    home.write_numbered_messages(340);
    struct Row {
        const char* file;
        std::size_t notes;
    };
    const Row rows[] = {
        {"NLBL HOUR&\nNLBL LST1&\nNLBL LST1&\n", 1},
        {"NLBL HOUR&\nNLBL LAST&\nNLBL LST1&\n", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        reset_time_section_overlays();
        home.write_file("USER/TIMESECTION.DAT", r.file);
        test::capture_console();
        int32_t status = -1;
        EXPECT_TRUE(evaluate(status));
        std::size_t notes = 0;
        for (std::size_t p = 0; (p = test::console_text().find("MESSAGE 331", p)) != std::string::npos; ++p)
            ++notes;
        EXPECT_EQ(notes, r.notes);
    }
    plat::detail::set_text_echo({});
}

}  // namespace
}  // namespace zlv
