// The station identifier lookup window: identifiers typed through the
// scripted key source, looked up in a small station table, handed back as
// position texts in the exchange lines.
#include <gtest/gtest.h>

#include <string>

#include "menus/menu_screen.h"
#include "menus/station_lookup.h"
#include "platform/units.h"
#include "tests/menus/forms_fixture.h"

namespace zlv {
namespace {

using test::kAck;
using test::kEnter;
using test::kF12;
using test::kF5;
using test::kF6;
using test::kTab;

// Columns 1-4 identifier, 5-10 latitude, 11-17 longitude east positive.
const std::string kTable =
    " MKC 39.12 -94.59 KANSAS CITY\n"
    " BOS 42.36 -71.06\n"
    " DEN 39.77-104.87 DENVER\n"
    " SYD-33.95 151.18\n";

class StationLookup : public test::FormsTest {
protected:
    void SetUp() override {
        test::FormsTest::SetUp();
        home.write_file("DATA/STNID.DAT", kTable);
    }
    // Runs one lookup to its end and returns the lines. They start as "a" to "h" and the key as
    // "XX", so a blank or a position found afterwards was put there by the lookup. The keys must
    // lead out of the window, including an acknowledgement for a message.
    FormLines run(int32_t mode, const std::string& keys) {
        FormLines lines = test::form_lines({"a", "b", "c", "d", "e", "f", "g", "h"});
        Text<2> key = "XX";
        plat::kbd_use_script(keys);
        STNIDLKUP(mode, lines, key);
        // Both checks hold for each way out used here, be it a station found, a refusal or F12:
        // the key comes back blank and unit 60 is closed, so another lookup can follow.
        EXPECT_EQ(key, "  ");
        EXPECT_FALSE(io::is_open(60));
        return lines;
    }
};

TEST_F(StationLookup, FoundStationsBecomePositionTexts) {
    struct Row {
        int32_t mode;
        std::string keys;
        std::vector<std::string> want;  // lines 1 .. 8
        const char* why;
    };
    const Row rows[] = {
        {1, "den" + kEnter, {"39.77", "N", "104.87", "W", "", "", "", ""},
         "lower case, right-justified: \" DEN\"; west longitude stored negative"},
        {1, "SYD" + kEnter, {"33.95", "S", "151.18", "E", "", "", "", ""},
         "southern and eastern hemispheres"},
        {1, "BOS" + kF6 + "MKC" + kEnter, {"39.12", "N", " 94.59", "W", "", "", "", ""},
         "F6 blanks the typed identifier"},
        {1, "MKC" + test::kLeft + kEnter, {"39.12", "N", " 94.59", "W", "", "", "", ""},
         "an arrow key is not typed"},
        {1, "MKC X" + kEnter, {"39.12", "N", " 94.59", "W", "", "", "", ""},
         "a fifth character does not go into the four places"},
        {2, "DEN" + kTab + "MKC" + kEnter,
         {"39.77", "N", "104.87", "W", "39.12", "N", " 94.59", "W"},
         "the right station comes first in the table"},
        {2, "BOS MKC" + kEnter,
         {"42.36", "N", " 71.06", "W", "39.12", "N", " 94.59", "W"},
         "a full left field passes on to the right one"},
        {2, "xxx" + kTab + "yyy" + kTab + "SYD" + kTab + "DEN" + kEnter,
         {"33.95", "S", "151.18", "E", "39.77", "N", "104.87", "W"},
         "Tab from the right field starts again at the left"},
    };
    for (const Row& r : rows) {
        const FormLines l = run(r.mode, r.keys);
        for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(l[k], r.want[k]) << r.why << " line " << k + 1;
    }
}

TEST_F(StationLookup, FailuresLeaveTheLinesBlank) {
    struct Row {
        int32_t mode;
        std::string keys;
        int msg;  // shown while waiting (0: none)
        const char* why;
    };
    // The refused entries and F12 end the lookup without a position. The last row stays in the
    // window after ENTER, so it needs F12 to get out.
    const Row rows[] = {
        {1, "XYZ" + kEnter, 139, "not in the table"},
        {2, "DEN" + kTab + "DEN" + kEnter, 140, "the same station twice"},
        {1, "DEN" + kF12, 0, "left with F12"},
        {2, kEnter + "DEN" + kEnter + "XYZ" + kF5 + kF12, 0,
         "ENTER with a blank identifier asks on; F5 blanks both"},
    };
    for (const Row& r : rows) {
        // Rows with a message run twice: first with keys that end while it waits, to check its
        // number, then with the acknowledgement added, so that the lookup returns and its lines
        // can be read.
        if (r.msg != 0) {
            FormLines lines = test::form_lines({"a"});
            Text<2> key;
            int32_t mode = r.mode;
            EXPECT_TRUE(shows_message(r.keys, r.msg, "",
                                      [&] { STNIDLKUP(mode, lines, key); }))
                << r.why;
            io::close_all();
        }
        const FormLines l = run(r.mode, r.keys + (r.msg != 0 ? kAck : ""));
        // All eight lines are checked, not just those of the mode, because they came in filled
        // with "a" to "h".
        for (std::size_t k = 0; k < 8; ++k) EXPECT_TRUE(l[k].blank()) << r.why << " line " << k + 1;
    }
}

TEST_F(StationLookup, TheMenuBarStaysDrawnAfterALookup) {
    // Found, not found (message 139 acknowledged): the bar over the form
    // is still there, its blue from x 1 to the right edge.
    for (const std::string& keys : {"den" + kEnter, "XYZ" + kEnter + kAck}) {
        // The bar is drawn anew for each set of keys, so damage by the first lookup cannot show up
        // in the second check.
        DRAWLINETWO(menu::kItemDisplay);
        run(1, keys);
        for (int x : {1, 400, 631, menu::max_x()})
            for (int y : {15, 21, 28})  // y 14 is the help row's
                EXPECT_EQ(plat::gfx_get_pixel_rgb(x, y), menu::kBlue) << keys << " at " << x << "," << y;
    }
}

TEST_F(StationLookup, F12ErasesTheEntryWindow) {
    // The entry windows of the two modes stand at different heights, so each is checked at its own
    // rows. In mode 2 the highlight has moved to the right field before F12.
    run(1, "DEN" + kF12);
    for (int y : {490, 500, 520}) EXPECT_EQ(plat::gfx_get_pixel_rgb(160, y), 0u) << y;
    run(2, "DEN" + kTab + kF12);
    for (int y : {425, 440, 451}) EXPECT_EQ(plat::gfx_get_pixel_rgb(300, y), 0u) << y;
}

TEST_F(StationLookup, MissingTableShowsMessage2WithTheFileAndStatus) {
    std::filesystem::remove(home.dir() / "DATA" / "STNID.DAT");
    FormLines lines = test::form_lines({"a"});
    Text<2> key;
    int32_t mode = 1;
    // The script is empty because the message comes before any identifier is asked for. Its text
    // names the file and the routine and ends with the status, 29.
    EXPECT_TRUE(shows_message("", 2, "DATA\\STNID.DAT STNIDLKUP   29",
                              [&] { STNIDLKUP(mode, lines, key); }));
    // The line is already blank while the message waits, so the lines are cleared before the
    // table's failure is reported.
    EXPECT_TRUE(lines[0].blank());
}

}  // namespace
}  // namespace zlv
