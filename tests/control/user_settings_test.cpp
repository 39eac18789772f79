// The user settings "ZLVMODE.DAT": reading item by item and applying them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/blocks.h"
#include "control/main_program.h"
#include "control/run_state.h"
#include "control/user_settings.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

// Each test runs in its own temporary home folder, so the only settings file found is the one the
// test writes itself. The settings land in global blocks, which outlive a test; that is why the
// set-up resets them before anything else.
class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);
        char tmpl[] = "/tmp/zlv-us-XXXXXX";
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        dir_ = mkdtemp(tmpl);
        fs::create_directories(dir_ / "DATA");
        fs::create_directories(dir_ / "USER");
        fs::copy_file(fs::path(ZLV_SOURCE_DIR) / "data/DATA/FILTBL.DAT", dir_ / "DATA/FILTBL.DAT");
        fs::copy_file(fs::path(ZLV_SOURCE_DIR) / "data/DATA/MESSAGES.FTN",
                      dir_ / "DATA/MESSAGES.FTN");
        plat::set_home_dir(dir_);
        // Message 59's letters: P (page) ... as the shipped message file gives.
        PRTSET.POPTL = {Text<1>("A"), Text<1>("M"), Text<1>("N"), Text<1>("S"), Text<1>("P")};
    }
    void TearDown() override {
        // Units are closed before their folder is deleted. The error_code form of remove_all does
        // not throw, so a failed clean-up cannot fail a test.
        io::close_all();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Writes ZLVMODE.DAT with the shipped layout: a comment line before each
    // of the 16 items, the values given for items 1..16.
    void write_settings(const std::array<std::string, 16>& items) {
        std::ofstream out(dir_ / "USER/ZLVMODE.DAT");
        for (int k = 0; k < 16; ++k) out << "* item " << k + 1 << "\n" << items[std::size_t(k)] << "\n";
    }
    // Reading comes first, since applying works on what was read. Results are checked in the
    // global blocks and, for the step keys and the hour cycle, in the caller's LoopState.
    UserSettings read_and_apply(LoopState& s) {
        UserSettings u;
        read_user_settings(s, u);
        apply_user_settings(s, u);
        return u;
    }
    fs::path dir_;
};

// A valid value for each item, so a test can change one and leave the rest readable. Item 1 is
// CMND here, whereas a missing file gives MENU.
std::array<std::string, 16> defaults() {
    return {"CMND", "'\\ZELVAROX32\\GRIDDATA'", "METERS", "WORLD", "SCRN", "1.0", "0", "0",
            "0",    "0",  "0", "0", "0", "0 48 12", "' '", "'<' '^' '>'"};
}

TEST_F(UserSettingsTest, MissingFileGivesTheDefaults) {
    LoopState s;
    read_and_apply(s);
    EXPECT_EQ(SETUP.CMODE, "MENU");
    EXPECT_FALSE(MODEFLG.CMDON);
    EXPECT_EQ(SETUP.DATDIR.trimmed(), "C:");
    EXPECT_EQ(MAPFILE.MAPPTH.trimmed(), "DATA\\WORLD.MAP");
    EXPECT_TRUE(DIAGSET.LWORLD);
    EXPECT_FALSE(DIAGSET.LOTHER);
    EXPECT_EQ(PRTSET.PRTTYP, "SCRN");
    EXPECT_FLOAT_EQ(PRTSET.PRTSCL, 1.0f);
    EXPECT_EQ(s.CSTEPK[0], "<");
    EXPECT_EQ(s.CSTEPK[1], "^");
    EXPECT_EQ(s.CSTEPK[2], ">");
    EXPECT_EQ(s.BEGT, 0);
    EXPECT_EQ(s.ENDT, 48);
    EXPECT_EQ(s.DELT, 12);
}

// A name in "what" that no branch of the test knows leaves the result empty, and the comparison
// then fails.
struct Row {
    int item;               // 1-based item changed from the defaults
    std::string value;
    std::string what;       // which setting to check
    std::string expected;
};

TEST_F(UserSettingsTest, ItemValuesAreApplied) {
    const Row rows[] = {
        {1, "cmnd", "mode", "CMND"},
        {1, "Command", "mode", "CMND"},
        {1, "MENU", "mode", "MENU"},
        {2, "'D:\\MODEL\\'", "datdir", "D:\\MODEL"},
        {2, "' '", "datdir", "C:"},
        {4, "OTHER", "map", "DATA\\OTHER.MAP other"},
        {4, "world", "map", "DATA\\WORLD.MAP world"},
        {4, "'..\\X'", "map", "DATA\\WORLD.MAP world"},  // not a plain name
        {5, "post", "prt", "POST"},
        {5, "PCL5", "prt", "SCRN"},
        {6, "-2", "scale", "1"},
        {6, "2.5", "scale", "2.5"},
        {3, "FEET", "feet", "1"},
        {3, "METERS", "feet", "0"},
        {14, "6 36 6", "cycle", "6 36 6"},
        {16, "',' '.' '/'", "keys", ",./"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        // Without a reset for each row, a value applied by an earlier row could satisfy a later
        // one that falls back to its default.
        reset_run_state();
        PRTSET.POPTL = {Text<1>("A"), Text<1>("M"), Text<1>("N"), Text<1>("S"), Text<1>("P")};
        auto items = defaults();
        items[std::size_t(r.item - 1)] = r.value;
        write_settings(items);
        LoopState s;
        read_and_apply(s);
        std::string got;
        if (r.what == "mode") got = SETUP.CMODE.str();
        if (r.what == "datdir") got = SETUP.DATDIR.trimmed();
        // The path and both flags go into one string, so a row also fails when the wrong flag is
        // on or both are.
        if (r.what == "map")
            got = MAPFILE.MAPPTH.trimmed() + (DIAGSET.LOTHER ? " other" : "") +
                  (DIAGSET.LWORLD ? " world" : "");
        if (r.what == "prt") got = PRTSET.PRTTYP.str();
        if (r.what == "scale") {
            char b[32];
            // %g drops trailing zeros: 1.0 gives "1" and 2.5 gives "2.5".
            std::snprintf(b, sizeof b, "%g", double(PRTSET.PRTSCL));
            got = b;
        }
        if (r.what == "feet") got = RUNSET.LFEET ? "1" : "0";
        if (r.what == "cycle")
            got = std::to_string(s.BEGT) + " " + std::to_string(s.ENDT) + " " + std::to_string(s.DELT);
        if (r.what == "keys") got = s.CSTEPK[0].str() + s.CSTEPK[1].str() + s.CSTEPK[2].str();
        EXPECT_EQ(got, r.expected);
    }
}

TEST_F(UserSettingsTest, AnUnreadableItemStopsTheReadingThere) {
    // Item 6 (print scale) is read before items 16 and 14: a bad print scale
    // leaves it and the step keys and hour cycle at their defaults.
    auto items = defaults();
    items[5] = "abc";
    items[13] = "6 36 6";
    items[15] = "'1' '2' '3'";
    // POST differs from the default SCRN, so finding it later proves that item 5 was taken before
    // item 6 failed.
    items[4] = "POST";
    write_settings(items);
    LoopState s;
    read_and_apply(s);
    EXPECT_EQ(PRTSET.PRTTYP, "POST");  // read before the failure
    EXPECT_FLOAT_EQ(PRTSET.PRTSCL, 1.0f);
    EXPECT_EQ(s.CSTEPK[0], "<");
    // The file asks for 36, so 48 shows that item 14 was not applied.
    EXPECT_EQ(s.ENDT, 48);
}

TEST_F(UserSettingsTest, CommandModeTurnsTheMenuPageOptionIntoTheCommandOne) {
    write_settings(defaults());
    LoopState s;
    // These letters replace the fixture's, where P stands in the fifth place, the one holding the
    // command-mode letter C here. With P there, no change of letter could be seen.
    PRTSET.POPTL = {Text<1>("A"), Text<1>("P"), Text<1>("N"), Text<1>("S"), Text<1>("C")};
    read_and_apply(s);
    // POPTC starts as "P", the menu page letter here; command mode makes it
    // the command-mode page letter.
    EXPECT_EQ(PRTSET.POPTC, "C");
    EXPECT_TRUE(MODEFLG.CMDON);
}

}  // namespace
}  // namespace zlv
