// The overlay sets of a new cross section, evaluated with a stand-in for
// the interpreter's word chain that pushes constant grids: the order of
// the sets and their words, the level loop, the "LAST" look-back of the
// left-axis labels and the user file in place of the built-in sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/grid_stack.h"
#include "control/section_overlays.h"
#include "fields/display_state.h"
#include "sections/cross_section_overlays.h"
#include "sections/section_grid.h"
#include "support/runlog.h"
#include "tests/sections/section_fixture.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

constexpr int kNx = 5, kNy = 5;

struct Seen {
    std::string word;
    int32_t k;
};
std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}

// Map grids and "PRES" push a grid of 100 x level + 1 (ALAT 2, ALON 3);
// every other word is a setting that pushes nothing.
SectionWordResult fake_chain(const SectionWordCall& c) {
    seen().push_back({c.cword.trimmed(), c.k});
    float base = 0.0f;
    if (c.cword == "PRES") base = 1.0f;
    if (c.cword == "ALAT" || c.cword == "XLTN") base = 2.0f;
    if (c.cword == "ALON") base = 3.0f;
    if (c.cword.starts_with("DAT")) c.st.cdopt = c.cword;
    if (base == 0.0f) return SectionWordResult::Done;
    std::span<float> out = slot_span(c.g, c.nx, c.ny, c.st.nstk + 1);
    std::fill(out.begin(), out.end(), 100.0f * float(c.k) + base);
    ++c.st.nstk;
    return SectionWordResult::Done;
}

class CrossSectionOverlays : public test::SectionTest {
protected:
    std::vector<float> g = std::vector<float>(std::size_t(kNx * kNy * 10), 0.0f);
    SectionGridSize n{4, 4, 6, 4};  // 4 points, 3 levels: 6 columns, 4 rows

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::SectionTest::SetUp());
        reset_cross_section_overlays();
        seen().clear();
        auto& rs = RUNSET;
        rs.NPLVL = 3;
        rs.PLVL[0] = "1000";
        rs.PLVL[1] = " 850";
        rs.PLVL[2] = " 500";
        rs.ILVSRC = 1;
        SECTN.NLEV = 3;
        SECTN.IDSPMD = 2;
        for (int p = 0; p < 4; ++p) {
            XSCOM.XSPTX[std::size_t(p)] = 1.5f + float(p);
            XSCOM.XSPTY[std::size_t(p)] = 3.0f;
        }
        PLTSTAT.NPLOT = 1;
    }

    OverlayEnd evaluate(int32_t& status) {
        int32_t nw = 0;
        return evaluate_cross_section_overlays(words, delims, nw, words, delims, g, kNx, kNy, n,
                                               status, fake_chain);
    }
    float cell(int half, int c, int r) const {
        return XSCOM.XSDAT[std::size_t((half - 1) * 1000 + (c - 1) + (r - 1) * n.xsncol)];
    }
};

TEST_F(CrossSectionOverlays, BuiltInSetsTwiceInOrder) {
    int32_t status = -1;
    EXPECT_EQ(evaluate(status), OverlayEnd::Finished);
    EXPECT_EQ(status, 0);
    const std::vector<std::string> sets = {
        " NLBL XLTN CLRY&",        " NCLB NLBL PRES CLRY&",        " XLBL SCL0 NLBL CLRF LAST&",
        " XLBB SCL0 NLBL ALAT CLRF&", " XLBB SCL0 NLBL DATT ALON CLRF&",
    };
    std::vector<std::string> want = sets;
    want.insert(want.end(), sets.begin(), sets.end());
    EXPECT_EQ(logged(), want);
    // The words reach the chain from the last to the first, level by level;
    // the bottom-axis sets evaluate their first level only. LAST and the axis
    // words are the evaluator's own; SCL0 goes on to the settings words (the
    // value scale that shows the axis values as they are).
    std::vector<std::string> first_set;
    for (const Seen& s : seen())
        if (first_set.size() < 6) first_set.push_back(s.word + std::to_string(s.k));
    EXPECT_EQ(first_set, (std::vector<std::string>{"CLRY1", "XLTN1", "NLBL1", "CLRY2", "XLTN2", "NLBL2"}));
    int alat = 0, scale = 0;
    for (const Seen& s : seen()) {
        if (s.word == "SCL0") ++scale;
        EXPECT_NE(s.word, "LAST");
        if (s.word == "ALAT") {
            ++alat;
            EXPECT_EQ(s.k, 1);
        }
    }
    EXPECT_EQ(alat, 2);  // once per pass
    EXPECT_GT(scale, 0);
    // The last set left the bottom row with the longitudes of level 1 under
    // the points (columns 3 .. 6; column 2 is the axis column).
    EXPECT_EQ(cell(1, 2, 1), kSectionMissing);
    EXPECT_FLOAT_EQ(cell(1, 3, 1), 103.0f);
    EXPECT_FLOAT_EQ(cell(1, 6, 1), 103.0f);
    EXPECT_EQ(cell(1, 3, 2), kSectionMissing);
    EXPECT_EQ(words[0], Word("XLBB"));
}

TEST_F(CrossSectionOverlays, UserFileAndTheLookBackOfLast) {
    // Set 3 after set 2: the left axis column holds set 2's pressure of
    // each level, without evaluating set 3's levels into the grid.
    home.write_file("USER/CROSSSECTION.DAT",
                    "NCLB NLBL PRES CLRY&\n"
                    "\n"
                    "XLBL SCL0 NLBL CLRF LAST&\n");
    int32_t status = -1;
    EXPECT_EQ(evaluate(status), OverlayEnd::Finished);
    EXPECT_EQ(logged().size(), 4u);
    // Axis column 2 (off = 1), levels in rows 2 .. 4.
    EXPECT_FLOAT_EQ(cell(1, 2, 2), 101.0f);
    EXPECT_FLOAT_EQ(cell(1, 2, 3), 201.0f);
    EXPECT_FLOAT_EQ(cell(1, 2, 4), 301.0f);
    EXPECT_EQ(cell(1, 3, 2), kSectionMissing);

    // A file without lines draws nothing; a statement of settings only
    // ends the whole set-up.
    home.write_file("USER/CROSSSECTION.DAT", "");
    seen().clear();
    EXPECT_EQ(evaluate(status), OverlayEnd::Finished);
    EXPECT_TRUE(seen().empty());
    home.write_file("USER/CROSSSECTION.DAT", "LNDF\nNCLB NLBL PRES CLRY&\n");
    EXPECT_EQ(evaluate(status), OverlayEnd::SetupEnds);
    EXPECT_TRUE(seen().empty());
}

TEST_F(CrossSectionOverlays, FailedStatementAndWordsThatEndTheSetUp) {
    // A statement whose every level fails is an error end (status 11); the
    // next statement starts afresh.
    home.write_file("USER/CROSSSECTION.DAT", "NLBL CONT&\n");
    int32_t status = -1;
    EXPECT_EQ(evaluate(status), OverlayEnd::Finished);
    EXPECT_EQ(status, 11);
    // "XWID" inside a section and "SLIN" as first word end the set-up.
    for (const char* line : {"XWID NLBL\n", "SLIN    5\n"}) {
        home.write_file("USER/CROSSSECTION.DAT", line);
        EXPECT_EQ(evaluate(status), OverlayEnd::SetupEnds) << line;
    }
    EXPECT_TRUE(DIAGSET.LONECT);
    EXPECT_FLOAT_EQ(DIAGSET.ONECTV, 5.0f);
}

}  // namespace
}  // namespace zlv
