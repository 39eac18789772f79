// The Specs window, its hour and level forms and the list of available
// hours and levels, driven through the scripted key source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/blocks.h"
#include "menus/specs_forms.h"
#include "menus/specs_lookup.h"
#include "menus/specs_window.h"
#include "platform/units.h"
#include "tests/menus/forms_fixture.h"

namespace zlv {
namespace {

using test::kAck;
using test::kDown;
using test::kEnter;
using test::kF1;
using test::kF12;
using test::kF6;
using test::kF9;
using test::kPgDn;
using test::kPgUp;
using test::kTab;
using test::kUp;

// Joins the entries without separators, so a list file is a plain run of four-character records:
// the five hours below make 20 bytes.
std::string records(const std::vector<std::string>& r) {
    std::string s;
    for (const auto& x : r) s += test::padded(x, 4);
    return s;
}

class Specs : public test::FormsTest {
protected:
    // The tests with row tables also call this at the top of each row, so that a row starts from
    // these lists and FLDSPEC values and not from what the row before it stored.
    void SetUp() override {
        test::FormsTest::SetUp();
        home.write_file("CURRTIM.DSP", records({"  0 ", "  6 ", " 12 ", " 24 ", "-12 "}));
        home.write_file("CURRLEV.DSP", records({" SFC", "1000", " 850", " 500"}));
        // The F1 rows open a help text and close it with F12, so both help keys need a file in the
        // test's home folder.
        home.write_file("HELP/SPT_FRM.HLP", "HELP OF THE SPECS FORMS\n");
        home.write_file("HELP/SPCS_MNU.HLP", "HELP OF THE SPECS WINDOW\n");
        auto& fs = FLDSPEC;
        // Rows that expect "nothing changed" rely on these values: hour 0 and range 0 to 12. Start
        // and end must differ, because the form refuses an equal pair with message 69.
        fs.IFHR = 0;
        fs.IFHR1 = 0;
        fs.IFHR2 = 12;
        fs.CLVL = " 500";
        fs.CLVL1 = "1000";
        fs.CLVL2 = " 500";
    }
    // The script has to be loaded before the form runs, since the form takes its keys from it. The
    // keys must also close the form, or it throws KeySourceEnded when they run out. The status
    // starts as a blank, so a returned '1' was set by the form itself.
    char hour_form(const std::string& keys) {
        char st = ' ';
        plat::kbd_use_script(keys);
        MENUSPECSFORCASTENTRY(SPECS_HOUR_LINES, st);
        return st;
    }
    // Works as hour_form does, for the level and layer fields; results are read from FLDSPEC
    // afterwards.
    char level_form(const std::string& keys) {
        char st = ' ';
        plat::kbd_use_script(keys);
        MENUSPECSVERTICALENTRY(SPECS_LEVEL_LINES, st);
        return st;
    }
};

TEST_F(Specs, HourFormStoresTheHourAndRange) {
    struct Row {
        std::string keys;
        int16_t hour, h1, h2;
        const char* why;
    };
    // The cursor starts in the hour field and Tab leads to the start of the range. In "1203" the
    // three-place hour field takes "120" and the "3" lands in the next field. In the list row two
    // Downs go from "  0 " to " 12 "; the first ENTER closes the list and the second one the form.
    const Row rows[] = {
        {"6" + kEnter, 6, 0, 12, "\"6  \" becomes \" 6 \", read as 6"},
        {"24" + kEnter, 24, 0, 12, "\"24 \" becomes \" 24\""},
        {kTab + "6" + kEnter, 0, 6, 12, "the start of the range"},
        {"1203" + kEnter, 120, 3, 12, "a full entry passes on to the next field"},
        {kF9 + kDown + kDown + kEnter + kEnter, 12, 0, 12, "the hour picked from the list"},
        {kF9 + kF12 + kEnter, 0, 0, 12, "a cancelled list leaves the field"},
        {kF6 + kEnter, 0, 0, 12, "a blank field is not stored"},
        {"240" + kF1 + kF12 + kEnter, 240, 0, 12, "the help text keeps what was typed"},
        {"7" + kF12 + kEnter, 7, 0, 12, "function keys are not typed into an entry"},
    };
    for (const Row& r : rows) {
        SetUp();
        hour_form(r.keys);
        EXPECT_EQ(FLDSPEC.IFHR, r.hour) << r.why;
        EXPECT_EQ(FLDSPEC.IFHR1, r.h1) << r.why;
        EXPECT_EQ(FLDSPEC.IFHR2, r.h2) << r.why;
        // An accepted form leaves the hour and the end of the range in RUNSET as well as in
        // FLDSPEC, so the two blocks have to agree afterwards.
        EXPECT_EQ(RUNSET.IFHR0, r.hour) << r.why;
        EXPECT_EQ(RUNSET.IFHR20, r.h2) << r.why;
    }
}

TEST_F(Specs, HourFormRefusals) {
    struct Row {
        std::string keys;  // ends while the message waits
        int msg;
        const char* why;
    };
    // Two Tabs reach the end of the range, where "0" makes it equal to the start, 0. Four Downs in
    // the list go from "  0 " to its fifth entry, "-12 ", which the list offers but the hour field
    // does not accept.
    const Row rows[] = {
        {kTab + kTab + "0" + kEnter, 69, "equal start and end"},
        {kF9 + kDown + kDown + kDown + kDown + kEnter + kEnter, 62, "a negative hour of the list"},
        {"1x" + kEnter, 9, "not a number"},
    };
    for (const Row& r : rows) {
        SetUp();
        char st = ' ';
        // This run stops while the message is up, which is what lets its number be checked; the
        // run after it acknowledges the message and goes on.
        EXPECT_TRUE(shows_message(r.keys, r.msg, "",
                                  [&] { MENUSPECSFORCASTENTRY(SPECS_HOUR_LINES, st); }))
            << r.why;
        // The first run was cut off inside the form, so units it opened may still be open; they
        // are closed before the form runs again.
        io::close_all();
        // After the message the form goes on; F12 leaves, nothing stored.
        hour_form(r.keys + kAck + kF12);
        // The refused entry stood in the field when F12 was pressed, so these values show that
        // fields reach FLDSPEC on an accepted ENTER and not while typing.
        EXPECT_EQ(FLDSPEC.IFHR, 0) << r.why;
        EXPECT_EQ(FLDSPEC.IFHR2, 12) << r.why;
    }
    // The untouched range refused when IFHR1 equals IFHR2.
    FLDSPEC.IFHR2 = 0;
    char st = ' ';
    EXPECT_TRUE(shows_message(kEnter, 69, "", [&] { MENUSPECSFORCASTENTRY(SPECS_HOUR_LINES, st); }));
}

TEST_F(Specs, ChangingOnlyTheRangeKeepsTheLists) {
    // A changed hour asks for the lists again (with no grid file open they
    // stay as they are); the status is '1' while the form is up.
    const std::string before = home.read_file("CURRTIM.DSP");
    EXPECT_EQ(hour_form(kTab + "6" + kEnter), '1');
    EXPECT_EQ(home.read_file("CURRTIM.DSP"), before);
    EXPECT_EQ(hour_form(kF12), '1');
}

TEST(LevelFieldCode, TypedLevelsBecomeLevelCodes) {
    struct Row {
        const char* typed;
        const char* code;
    };
    const Row rows[] = {
        {"0   ", " SFC"}, {"0000", " SFC"}, {"    ", " SFC"}, {"850 ", " 850"},
        {"0850", " 850"}, {"85  ", "  85"}, {" 500", " 500"}, {"1000", "1000"},
        {"I300", "I300"}, {"SFC ", " SFC"},
    };
    // The code is right-justified in four places without leading zeros: "0850" gives " 850" and
    // "85  " gives "  85". A zero or blank field becomes " SFC", while a code with a letter, such
    // as "I300", keeps its text.
    for (const Row& r : rows) EXPECT_EQ(level_field_code(Text<4>(r.typed)), r.code) << r.typed;
}

TEST_F(Specs, LevelFormStoresTheLevelAndLayer) {
    // The three calls in this test build on each other, with no SetUp between them: the layer set
    // by one call is the starting point of the next.
    level_form("850" + kEnter);
    EXPECT_EQ(FLDSPEC.CLVL, " 850");
    EXPECT_EQ(FLDSPEC.CLVL1, "1000");
    // One Down in the level list goes from " SFC" to "1000", and ENTER puts that in the level
    // field. Tab then moves to the first layer field, where "0" turns into " SFC"; the second
    // layer field keeps " 500".
    level_form(kF9 + kDown + kEnter + kTab + "0" + kEnter);
    EXPECT_EQ(FLDSPEC.CLVL, "1000");
    EXPECT_EQ(FLDSPEC.CLVL1, " SFC");
    EXPECT_EQ(FLDSPEC.CLVL2, " 500");
    // Extended keys are never typed.
    level_form("5" + test::kRight + "00" + kEnter);
    EXPECT_EQ(FLDSPEC.CLVL, " 500");
}

TEST_F(Specs, LevelFormRefusesAnEmptyLayer) {
    char st = ' ';
    // Tab, F6, Tab, F6 blanks both ends of the layer while the level stays filled, so message 70
    // is about the layer alone.
    EXPECT_TRUE(shows_message(kTab + kF6 + kTab + kF6 + kEnter, 70, "",
                              [&] { MENUSPECSVERTICALENTRY(SPECS_LEVEL_LINES, st); }));
    io::close_all();
    level_form(kTab + kF6 + kTab + kF6 + kEnter + kAck + kF12);
    EXPECT_EQ(FLDSPEC.CLVL1, "1000");
}

// ---- the list -----------------------------------------------------------------------

TEST_F(Specs, ListPicksAndPages) {
    // "KEEP" is in neither list, so the variable shows whether a call wrote a result.
    Text<4> r = "KEEP";
    // The highlight starts on the first entry, so three Downs reach the fourth, " 24 ". The result
    // is the whole record, with its trailing blank.
    plat::kbd_use_script(kDown + kDown + kDown + kEnter);
    MENUSPECSLOOKUPWIN("ZLVTIME ", r, 1);
    EXPECT_EQ(r, " 24 ");
    plat::kbd_use_script(kDown + kF12);
    MENUSPECSLOOKUPWIN("ZLVLEVL ", r, 1);
    EXPECT_EQ(r, " 24 ");  // F12 leaves the result
    // Display only: entries at x 564, the i-th at y 112 + 14 i.
    MENUSPECSLOOKUPWIN("ZLVLEVL ", r, 0);
    // The heading has the place of i = 0, so the first level is at 112 + 14 = 126 and the fourth
    // at 112 + 56 = 168. No new keys were loaded for this call: with 0 as the last argument the
    // list is drawn without waiting for one.
    EXPECT_EQ(screen().text_at(564, 126, 4), " SFC");
    EXPECT_EQ(screen().text_at(564, 168, 4), " 500");
    EXPECT_EQ(screen().text_at(564, 112, 6), "LEVELS");

    // A short window: (190 - 154) / 14 = 2 a page, three pages.
    SCRNGEO.MAXY = 190;
    // Five hours at two a page make pages of 2, 2 and 1. The keys go to pages 2, 3, 2 and 3 again;
    // Down has nowhere to go there, so ENTER takes the single entry "-12 ".
    plat::kbd_use_script(kPgDn + kPgDn + kPgUp + kPgDn + kDown + kEnter);
    MENUSPECSLOOKUPWIN("ZLVTIME ", r, 1);
    EXPECT_EQ(r, "-12 ");
    // The script ends while page 2 is up. The exception leaves the drawing on the screen, which is
    // what the next two checks read.
    plat::kbd_use_script(kPgDn + "x");
    EXPECT_THROW(MENUSPECSLOOKUPWIN("ZLVTIME ", r, 1), plat::KeySourceEnded);
    EXPECT_EQ(screen().text_at(568, 176 - 14, 7), "Page 02");
    // Page 2 holds the third and fourth hours, so its second row, at 112 + 2 * 14 = 140, shows "
    // 24 ".
    EXPECT_EQ(screen().text_at(562, 140, 4), " 24 ");
    // The lookup was left by an exception and may not have closed its list file, which the next
    // call opens again.
    io::close_all();
    // Down from the last entry of page 1 shows page 2; Up goes back.
    plat::kbd_use_script(kDown + kDown + kDown + kUp + kEnter);
    MENUSPECSLOOKUPWIN("ZLVTIME ", r, 1);
    EXPECT_EQ(r, " 12 ");
}

TEST_F(Specs, APartialRecordAtTheEndOfAListIsNoEntry) {
    struct Row { const char* file; const char* name; };
    for (const Row& row : {Row{"CURRTIM.DSP", "ZLVTIME "}, Row{"CURRLEV.DSP", "ZLVLEVL "}}) {
        // Six bytes are one whole record and half of a second one; the half must neither be
        // offered as an entry nor be reached with Down.
        home.write_file(row.file, std::string("  0 \xff\xfe", 6));
        Text<4> r = "KEEP";
        // Down finds no second entry; ENTER takes the only one.
        plat::kbd_use_script(kDown + kEnter);
        MENUSPECSLOOKUPWIN(row.name, r, 1);
        EXPECT_EQ(r, "  0 ") << row.file;
        plat::kbd_use_script(kDown + kDown + kEnter);
        MENUSPECSLOOKUPWIN(row.name, r, 1);
        EXPECT_EQ(r, "  0 ") << row.file;
        home.write_file(row.file, std::string("\xff\xfe", 2));  // nothing whole
        // The variable still holds "  0 " from the call before, so the blanks expected below are
        // written by the lookup: ENTER on a list without entries gives a blank result.
        plat::kbd_use_script(kEnter);
        MENUSPECSLOOKUPWIN(row.name, r, 1);
        EXPECT_EQ(r, "    ") << row.file;
    }
}

TEST_F(Specs, MissingListIsLoggedAndDrawsNothing) {
    std::filesystem::remove(home.dir() / "CURRLEV.DSP");
    Text<4> r = "KEEP";
    // With no file the result is left alone, unlike the empty list above, which blanks it.
    MENUSPECSLOOKUPWIN("ZLVLEVL ", r, 1);
    EXPECT_EQ(r, "KEEP");
    // The point lies within the heading's place, which starts at x 564, y 112, so black there
    // means that not even the heading was drawn.
    EXPECT_EQ(plat::gfx_get_pixel_rgb(600, 112), 0u);
}

// ---- the window ---------------------------------------------------------------------

TEST_F(Specs, WindowHandsOverAndOpensTheForms) {
    struct Row {
        std::string keys;
        int16_t sel;
        bool reo;
        int16_t hour;
        const char* why;
    };
    // Each row has to end with a key that leaves the window, Left, Right or F12, because closing a
    // form returns to the window. In "f6" the "f" opens the hour form and the "6" is already typed
    // into it.
    const Row rows[] = {
        {kDown + kEnter + "850" + kEnter + kF12, 1, false, 0, "Down, ENTER: the level form"},
        {test::kRight, 4, true, 0, "Right: the Display window"},
        {test::kLeft, 2, true, 0, "Left: the Products window"},
        {kF12, 1, false, 0, "F12 leaves the selection"},
        {"f6" + kEnter + kF12, 1, false, 6, "\"f\" opens the hour form at once"},
        {";" + kF12, 1, false, 0, "\";\" is not F1"},
        {kF1 + kF12 + "12" + kEnter + kF12, 1, false, 12, "F1 then the highlighted form"},
    };
    for (const Row& r : rows) {
        SetUp();
        int16_t sel = 1;
        bool reo = false;
        char sta = '0';
        plat::kbd_use_script(r.keys);
        MENUSPECSWIN(sel, reo, sta);
        // The selection is about the window and not about the item highlighted in it: it stays 1
        // in the first row, although Down moved to the second item, and changes just when Left or
        // Right hands over.
        EXPECT_EQ(sel, r.sel) << r.why;
        EXPECT_EQ(reo, r.reo) << r.why;
        EXPECT_EQ(FLDSPEC.IFHR, r.hour) << r.why;
        // The drop-down is erased.
        EXPECT_EQ(plat::gfx_get_pixel_rgb(200, 50), 0u) << r.why;
        // The row that starts with Down is the one that goes through the level form, so the level
        // is checked for it alone.
        if (r.keys.starts_with(kDown)) {
            EXPECT_EQ(FLDSPEC.CLVL, " 850") << r.why;
        }
    }
}

TEST_F(Specs, DropDownHighlightsTheItem) {
    // Item 2 is drawn highlighted, and the point on item 1 checks that its bar has the plain
    // colour. The call with -1 further down clears the drop-down to black again.
    DRAWSPECSWIN(2);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(256, 59), plat::rgb(0, 0, 255));   // item 2 bar
    EXPECT_EQ(plat::gfx_get_pixel_rgb(250, 50), plat::rgb(0, 204, 204)); // item 1 not
    EXPECT_EQ(screen().text_at(152, 44, 11), "orcast Hour");
    DRAWSPECSWIN(-1);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(256, 59), 0u);
}

TEST_F(Specs, HourFormPicture) {
    // The form with the list of hours beside it, as the user sees it
    // (saved for a look when ZLV_FORM_BMP names a file).
    plat::kbd_use_script("");
    char st = ' ';
    EXPECT_THROW(MENUSPECSFORCASTENTRY(SPECS_HOUR_LINES, st), plat::KeySourceEnded);
    EXPECT_EQ(st, '1');
    // Columns are 8 pixels wide and rows 16 high, both counted from 1: column 26 starts at 25 * 8
    // = 200 and row 11 at 10 * 16 = 160, with the text one pixel lower.
    EXPECT_EQ(screen().text_at(200, 161, 3), "  0");  // row 11, column 26
    EXPECT_EQ(screen().text_at(304, 193, 3), " 12");  // row 13, column 39
    EXPECT_EQ(screen().text_at(568, 112, 5), "TIMES");
    // The fourth hour is three steps of 14 below the first, which stands at y 126.
    EXPECT_EQ(screen().text_at(562, 126 + 14 * 3, 4), " 24 ");
    // The mark is looked for one pixel left of the field, whose text starts at x 200.
    EXPECT_EQ(plat::gfx_get_pixel_rgb(199, 165), plat::rgb(255, 255, 0));  // the hour field's mark
    if (const char* out = std::getenv("ZLV_FORM_BMP")) plat::img_save_bmp(out, 0, 0, 639, 479);
}

}  // namespace
}  // namespace zlv
