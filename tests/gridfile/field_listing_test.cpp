// The field listing MGRDLST: its header and entry lines in the run log, the
// screen pages and the prompt between them, the listing file of the menu
// screen and its viewer, and the grid-stack slices of the command loop.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "gridfile/field_listing.h"
#include "gridfile/level_hour_lists.h"
#include "inventory_fixture.h"
#include "platform/keyboard.h"
#include "platform/units.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

// A letter and three digits ("P007").
std::string code(char letter, int n) {
    std::string d = std::to_string(n % 1000);
    return letter + std::string(3 - d.size(), '0') + d;
}

// NP parameters "P001".. at NL levels "L001".., every field present at
// hour 0; hour 6 empty.
test::Inventory full_inventory(int np, int nl) {
    test::Inventory inv;
    inv.hours = {0, 6};
    for (int l = 1; l <= nl; ++l) inv.levels.push_back(code('L', l));
    for (int p = 1; p <= np; ++p) inv.params.push_back(code('P', p));
    int16_t pos = 2;
    for (int l = 1; l <= nl; ++l)
        for (int p = 1; p <= np; ++p) inv.pointers[{1, l, p}] = pos++;
    return inv;
}

// The entry lines that NP x NL fields give: level by level, parameter by
// parameter, eight to a line.
std::vector<std::string> entry_lines(int np, int nl) {
    std::vector<std::string> lines;
    std::string cur;
    int n = 0;
    for (int l = 1; l <= nl; ++l)
        for (int p = 1; p <= np; ++p) {
            cur += " " + code('P', p) + code('L', l);
            if (++n % 8 == 0) {
                lines.push_back(cur);
                cur.clear();
            }
        }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

class ListingTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        io::OpenSpec log;
        log.file = "M.OUT";
        log.status = io::Status::Replace;
        io::open(25, log);
        home.write_messages({{2, "ERROR OPENING FILE"}, {24, "PRESS ENTER TO CONTINUE"}});
        auto& f = GRDFILE;
        f.IGRDID = int32_t('0' | ('0' << 8) | ('0' << 16) | (uint32_t('X') << 24));
        f.IYR = 2024;
        f.IMO = 3;
        f.IDY = 5;
        f.IHR = 12;
        RUNSET.IFHRP = 0;
        RUNSET.CLVLP = " 500";
        FLDSPEC.CLVL1 = " 850";
        FLDSPEC.CLVL2 = " 500";
        FLDSPEC.IFHR1 = 0;
        FLDSPEC.IFHR2 = 12;
        plat::kbd_use_script("");
    }
    std::vector<std::string> log_lines() {
        io::flush(25);
        std::istringstream in(home.read_file("M.OUT"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    void run_listing(int32_t& ier) {
        std::vector<Word> names(1500), levels(1500), lvls(200), prms(200);
        std::vector<int16_t> work(2064);
        MGRDLST(names, levels, 1500, lvls, prms, 200, work, ier);
    }

    const std::vector<std::string> head = {
        " V:ZLV-32 3.3 --GRID FILE 1 (FIL1) --> ETA.GRD" + std::string(33, ' '),
        " MODEL=000X FROM 2024/03/05/12    LISTING FOR FHR=  0",
        " PARAMETERS SET TO:   LEVEL= 500   LAYER= 850/ 500   FHRS=  0/ 12"};
};

TEST_F(ListingTest, TwentyEntriesFitOnePageWithoutAPrompt) {
    test::write_inventory(full_inventory(5, 4));
    int32_t ier = -1;
    run_listing(ier);  // no keys: a prompt would end the key source
    EXPECT_EQ(ier, 0);

    std::vector<std::string> expected = head;
    for (const auto& l : entry_lines(5, 4)) expected.push_back(l);
    EXPECT_EQ(log_lines(), expected);

    EXPECT_EQ(screen().row_text(0, 1, 78),
              " AFTER PROMPT (?)--INPUT 4 CHARACTER COMMANDS AND DELIMITERS,  MENU,  OR  EXIT");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(screen().row_text(2 + i, 1, 80), test::padded(head[std::size_t(i)], 80));
    EXPECT_EQ(screen().row_text(5, 1, 72), entry_lines(5, 4)[0]);
    EXPECT_EQ(screen().row_text(7, 1, 40), test::padded(entry_lines(5, 4)[2], 40));
    EXPECT_EQ(screen().row_text(8, 1, 10), std::string(10, ' '));

    // The lists were rewritten.
    EXPECT_EQ(home.read_file("CURRTIM.DSP"), "  0   6 ");
    EXPECT_EQ(home.read_file("CURRLEV.DSP"), "L001L002L003L004");
}

TEST_F(ListingTest, FurtherPagesFollowAnEmptyAnswer) {
    test::write_inventory(full_inventory(40, 10));  // 400 entries, 296 a page
    plat::kbd_use_script("\r");
    int32_t ier = -1;
    run_listing(ier);
    EXPECT_EQ(ier, 0);
    const auto all = entry_lines(40, 10);
    ASSERT_EQ(all.size(), 50u);
    std::vector<std::string> expected = head;
    for (const auto& l : all) expected.push_back(l);
    EXPECT_EQ(log_lines(), expected);
    // The second page starts at row 5 again, under the headers.
    EXPECT_EQ(screen().row_text(2, 1, 20), head[0].substr(0, 20));
    EXPECT_EQ(screen().row_text(5, 1, 72), all[37]);
}

TEST_F(ListingTest, AnyOtherAnswerStopsTheListing) {
    test::write_inventory(full_inventory(40, 10));
    plat::kbd_use_script("X\r");
    int32_t ier = -1;
    run_listing(ier);
    EXPECT_EQ(ier, 0);
    const auto lines = log_lines();
    EXPECT_EQ(lines.size(), 3u + 37u);  // the first page only
    // Page rows 5..41; the prompt row below it is blanked again.
    EXPECT_EQ(screen().row_text(41, 1, 72), entry_lines(40, 10)[36]);
    EXPECT_EQ(screen().row_text(42, 1, 80), std::string(80, ' '));
    EXPECT_EQ(home.read_file("CURRLEV.DSP").size(), 40u);
}

TEST_F(ListingTest, AnHourNotInTheFileListsNothing) {
    test::write_inventory(full_inventory(3, 2));
    RUNSET.IFHRP = 3;
    int32_t ier = -1;
    run_listing(ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(log_lines().size(), 3u);
}

TEST_F(ListingTest, TheMenuScreenListsIntoTheViewerFile) {
    test::write_inventory(full_inventory(40, 10));
    MODEFLG.MENUON = true;
    int32_t ier = -1;
    // The key source ends while the viewer waits: the listing file is
    // still there, closed, as the viewer got it.
    EXPECT_THROW(run_listing(ier), plat::KeySourceEnded);
    std::istringstream in(home.read_file("TEMP.DAT"));
    std::vector<std::string> file;
    for (std::string l; std::getline(in, l);) file.push_back(l);
    const auto all = entry_lines(40, 10);
    std::vector<std::string> expected = head;
    expected.insert(expected.end(), all.begin(), all.begin() + 37);
    expected.insert(expected.end(), head.begin(), head.end());  // every page has the headers
    expected.insert(expected.end(), all.begin() + 37, all.end());
    EXPECT_EQ(file, expected);
    // The viewer shows the first lines in its box.
    EXPECT_EQ(screen().text_at(16, 112, 20), head[0].substr(0, 20));
}

TEST_F(ListingTest, TheViewerFileIsDeletedAfterViewing) {
    test::write_inventory(full_inventory(5, 4));
    MODEFLG.MENUON = true;
    plat::kbd_use_script(std::string("\x00\x86", 2));  // F12
    int32_t ier = -1;
    run_listing(ier);
    EXPECT_EQ(ier, 0);
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "TEMP.DAT"));
    EXPECT_EQ(log_lines().size(), 3u + 3u);
    EXPECT_EQ(home.read_file("CURRLEV.DSP"), "L001L002L003L004");
}

TEST_F(ListingTest, TheViewerFileCannotBeOpened) {
    test::write_inventory(full_inventory(5, 4));
    MODEFLG.MENUON = true;
    std::filesystem::create_directory(home.dir() / "TEMP.DAT");
    plat::kbd_use_script("\r ");  // Enter ends the message's wait, then one key
    int32_t ier = -1;
    run_listing(ier);
    EXPECT_EQ(ier, 999);
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "CURRLEV.DSP"));  // lists unchanged
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(ListingTest, TheCommandLoopsCallLeavesThePairsInTheGridStack) {
    test::write_inventory(full_inventory(2, 2));
    std::vector<float> g(10000, 1.0f);
    int32_t ier = -1;
    MGRDLST(g, ier);
    EXPECT_EQ(ier, 0);
    auto word_at = [&](std::size_t i) {
        char c[4];
        std::memcpy(c, &g[i], 4);
        return std::string(c, 4);
    };
    EXPECT_EQ(word_at(0), "P001");
    EXPECT_EQ(word_at(1500), "L001");
    EXPECT_EQ(word_at(3), "P002");
    EXPECT_EQ(word_at(1503), "L002");
    EXPECT_EQ(g[4], 1.0f);  // beyond the pairs the stack is as it was
    EXPECT_EQ(g[9999], 1.0f);
}

}  // namespace
}  // namespace zlv
