// The three Display forms driven through the scripted key source: the
// fields they open with, the editing model, and the macro
// "MACROS\0000.CMD" they write, byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"
#include "menus/cross_section_form.h"
#include "menus/menu_screen.h"
#include "menus/plan_form.h"
#include "menus/time_section_form.h"
#include "platform/window.h"
#include "tests/menus/forms_fixture.h"

namespace zlv {
namespace {

using test::kAck;
using test::kEnter;
using test::kF1;
using test::kF11;
using test::kF12;
using test::kF5;
using test::kF6;
using test::kF9;
using test::kTab;

using Form = void (*)(FormLines&, std::span<Word>, std::span<Delim>, int32_t, char&);

struct FormRun {
    char status = ' ';
    std::array<Word, 16> words{};
    std::array<Delim, 16> delims{};
};

class DisplayForms : public test::FormsTest {
protected:
    void SetUp() override {
        test::FormsTest::SetUp();
        MAPCTR.CENLAT = 40.0f;
        MAPCTR.CENLON = 105.0f;
        MAPCTR.NSDIST = 10.0f;
        home.write_file("HELP/DSP_FRM.HLP", "HELP OF THE FORMS\n");
        home.write_file("DATA/STNID.DAT", " DEN 39.77-104.87\n MKC 39.12 -94.59\n");
    }
    FormRun run(Form form, const std::string& keys) {
        FormRun r;
        for (auto& w : r.words) w = "WORD";
        for (auto& d : r.delims) d = ",";
        plat::kbd_use_script(keys);
        form(lines, r.words, r.delims, 16, r.status);
        return r;
    }
    // Runs FORM on KEYS that run out while it waits; what it left.
    FormRun run_until_keys_end(Form form, const std::string& keys) {
        FormRun r;
        plat::kbd_use_script(keys);
        EXPECT_THROW(form(lines, r.words, r.delims, 16, r.status), plat::KeySourceEnded);
        return r;
    }
    // The macro written, or "" when there is none; the file is removed so
    // that the next run must write its own.
    std::string macro() {
        const auto p = home.dir() / "MACROS" / "0000.CMD";
        if (!std::filesystem::exists(p)) return "";
        std::string m = home.read_file("MACROS/0000.CMD");
        std::filesystem::remove(p);
        return m;
    }
    FormLines lines = test::form_lines({"a", "b", "c", "d", "e", "f", "g", "h"});
};

// ---- plan view ------------------------------------------------------------------

std::string plan_macro(const std::string& area) { return "LOOP\n" + area + "\nEMAP\nENDL\n"; }

TEST_F(DisplayForms, PlanFormWritesTheAreaStatement) {
    struct Row {
        std::string keys;
        std::string area;  // "" when the form must stay open (then left with F12)
        const char* why;
    };
    const Row rows[] = {
        {kEnter, "AREA  40.00  105.00  10.00", "the current map centre"},
        {kF5 + kEnter, "AREA   0.00    0.00   0.00", "all blank: the whole grid"},
        {"35" + kEnter + kAck + kF12, "", "\"35 40\" reads as 3540: beyond 90, refused"},
        {kF6 + "35" + kEnter, "AREA  35.00  105.00  10.00", "F6 first: \"35   \""},
        {"CD;" + kEnter, "AREA  40.00  105.00  10.00", "letters and \";\" are not digits"},
        {kTab + "s" + kTab + "e" + kEnter, "AREA -40.00 -105.00  10.00",
         "hemisphere letters in lower case"},
        {"12.5" + kEnter, "AREA  12.50  105.00  10.00",
         "characters not typed over stay; a decimal point is kept"},
        {kTab + kTab + kTab + kTab + kF6 + kEnter, "AREA  40.00  105.00   0.00",
         "a blank distance reads as 0"},
        {kTab + kF6 + kEnter + kAck + kF12, "", "a latitude without its letter keeps the form open"},
        {kF6 + kEnter + kAck + kF12, "", "a blank latitude keeps the form open"},
        {kTab + kTab + kF6 + kEnter + kAck + kF12, "", "a blank longitude keeps the form open"},
    };
    for (const Row& r : rows) {
        const FormRun fr = run(MENUDISPLAYPLANENTRY, r.keys);
        if (r.area.empty()) {
            EXPECT_EQ(fr.status, '1') << r.why;
            EXPECT_EQ(fr.words[0], "WORD") << r.why;
            EXPECT_EQ(macro(), "") << r.why;
            continue;
        }
        EXPECT_EQ(fr.status, '0') << r.why;
        EXPECT_EQ(fr.words[0], "000%") << r.why;
        EXPECT_EQ(fr.delims[0], ".") << r.why;
        EXPECT_EQ(fr.words[1], "    ") << r.why;
        EXPECT_EQ(fr.delims[1], " ") << r.why;
        EXPECT_EQ(macro(), plan_macro(r.area)) << r.why;
    }
}

TEST_F(DisplayForms, RefusedValuesSayWhyOnTheMessageRow) {
    struct Row {
        Form form;
        std::string keys;  // end while the message waits
        int msg;
        std::string insert;
        const char* why;
    };
    const Row rows[] = {
        {MENUDISPLAYPLANENTRY, kTab + kF6 + kEnter, 143, "   40", "a latitude without its letter"},
        {MENUDISPLAYPLANENTRY, kF6 + kEnter, 143, "", "a blank latitude"},
        {MENUDISPLAYPLANENTRY, "35" + kEnter, 241, "35 40", "a latitude beyond 90"},
        {MENUDISPLAYPLANENTRY, kTab + kTab + "999" + kEnter, 241, "999105", "a longitude beyond 360"},
        {MENUDISPLAYPLANENTRY, "1.2." + kEnter, 241, "1.2.0", "a latitude that is no number"},
        {MENUDISPLAYPLANENTRY, kTab + kTab + kTab + kTab + "1.2.3" + kEnter, 241, "1.2.30",
         "a distance that is no number"},
        {MENUDISPLAYTIMEENTRY, "40" + kTab + "N105" + kTab + kEnter, 143, "105", "a longitude without its letter"},
        {MENUDISPLAYCROSSENTRY, "40" + kTab + "N105" + kTab + "W35" + kTab + "N90" + kTab + kEnter, 143,
         "90", "the right end without its letter"},
    };
    for (const Row& r : rows) {
        menu::fill(menu::kBlack, 0, 0, menu::max_x(), menu::max_y());  // the message before
        FormRun fr;
        EXPECT_TRUE(shows_message(r.keys, r.msg, r.insert,
                                  [&] { r.form(lines, fr.words, fr.delims, 16, fr.status); }))
            << r.why << ": " << screen().row_text(51, 1, 80);
        EXPECT_EQ(macro(), "") << r.why;
        io::close_all();
    }
}

TEST_F(DisplayForms, PlanFormShowsTheMapCentreAndBlanksItsExchangeLines) {
    MAPCTR.CENLAT = -33.5f;
    MAPCTR.CENLON = 200.0f;  // 160 E after the longitude limit
    MAPCTR.NSDIST = 7.25f;
    run_until_keys_end(MENUDISPLAYPLANENTRY, "x");  // ends while the form waits
    // Fields: row 12 column 21, 27, 49, 56; row 15 column 44 (16-pixel rows).
    EXPECT_EQ(screen().text_at(160, 177, 5), "33.50");
    EXPECT_EQ(screen().text_at(208, 177, 1), "S");
    EXPECT_EQ(screen().text_at(384, 177, 6), "   160");
    EXPECT_EQ(screen().text_at(440, 177, 1), "E");
    EXPECT_EQ(screen().text_at(344, 225, 6), "  7.25");
    EXPECT_EQ(screen().text_at(24, 128, 44), "Define the center latitude, center longitude");
    for (std::size_t k = 0; k < 6; ++k) EXPECT_TRUE(lines[k].blank()) << k;
    EXPECT_EQ(lines[6], "g");
    // The first field is marked in yellow.
    EXPECT_EQ(plat::gfx_get_pixel_rgb(159, 180), plat::rgb(255, 255, 0));
}

TEST_F(DisplayForms, PlanFormTakesStationsLookupsAndDefaultsAgain) {
    // F11: the station's position and the distance 10.
    run(MENUDISPLAYPLANENTRY, kF11 + "DEN" + kEnter + kEnter);
    EXPECT_EQ(macro(), plan_macro("AREA  39.77  104.87  10.00"));
    // F9 then ENTER on the one entry of the area table.
    std::string rec = test::padded("KANSAS CITY", 16);
    for (const char* f : {"39.12", "N", " 94.59", "W", "4"}) rec += test::padded(f, 6);
    home.write_file("DATA/AREA.DSP", rec);
    run(MENUDISPLAYPLANENTRY, kF9 + kEnter + kEnter);
    EXPECT_EQ(macro(), plan_macro("AREA  39.12   94.59   4.00"));
    // F1: the help text closed with F12, typed values dropped.
    run(MENUDISPLAYPLANENTRY, kF6 + "35" + kF1 + test::kF12 + kEnter);
    EXPECT_EQ(macro(), plan_macro("AREA  40.00  105.00  10.00"));
    // F11 with a station that is not there: what was typed stays, the
    // distance too, and ENTER takes it.
    const FormRun r = run(MENUDISPLAYPLANENTRY, kF6 + "35" + kTab + "s" + kF6 + "80" + kTab + kTab +
                                                    kF6 + "5" + kF11 + "XYZ" + kEnter + kAck +
                                                    kEnter);
    EXPECT_EQ(r.status, '0');
    EXPECT_EQ(macro(), plan_macro("AREA -35.00   80.00   5.00"));
    // F11 left with F12: the same.
    run(MENUDISPLAYPLANENTRY, kF6 + "35" + kF11 + test::kF12 + kEnter);
    EXPECT_EQ(macro(), plan_macro("AREA  35.00  105.00  10.00"));
}

// ---- cross section ----------------------------------------------------------------

TEST_F(DisplayForms, CrossSectionFormWritesTheSectionByLevelKind) {
    home.write_file("XSCT.INF", "   40.0   105.0   35.0   90.0\n 2 19 'MYLV'\n '    ' '    '\n");
    const std::string line = "XSCT  40.00  105.00  35.00   90.00";
    struct Row {
        std::string keys;
        std::string want;
        int16_t ilvsrc;  // ILVSRC afterwards (-1: unchanged)
        const char* why;
    };
    const Row rows[] = {
        {kEnter, "LOOP\nALVL\n" + line + "\nEMAP\nENDL\n", -1, "the saved ends, kind A"},
        {std::string(8, '\t') + "u" + kEnter, "LOOP\n" + line + "\nEMAP\nENDL\n", 1, "kind U"},
        {std::string(8, '\t') + "I" + kEnter,
         "LOOP\nXSCI  40.00  105.00  35.00   90.00\nEMAP\nENDL\n", 3, "kind I"},
        {std::string(8, '\t') + "h" + kEnter,
         "LOOP\nXSCH  40.00  105.00  35.00   90.00\nEMAP\nENDL\n", 4, "kind H"},
        {std::string(8, '\t') + "X" + "MYL2" + kEnter,
         "LOOP\nXLVL MYL2\n" + line + "\nEMAP\nENDL\n", 10, "kind X with a typed name"},
        {std::string(8, '\t') + "X" + kF6 + kEnter, "LOOP\nXLVL     \n" + line + "\nEMAP\nENDL\n",
         10, "a blank name"},
        {kF5 + kEnter, "LOOP\nXSCT  99.99   99.99   0.00    0.00\nEMAP\nENDL\n", 1,
         "F5: the cancelling ends, kind U"},
        {kF11 + "DEN" + kTab + "MKC" + kEnter + kEnter,
         "LOOP\nALVL\nXSCT  39.77  104.87  39.12   94.59\nEMAP\nENDL\n", -1, "two stations"},
    };
    for (const Row& r : rows) {
        RUNSET.ILVSRC = -1;
        const FormRun fr = run(MENUDISPLAYCROSSENTRY, r.keys);
        EXPECT_EQ(fr.status, '0') << r.why;
        EXPECT_EQ(fr.words[0], "000%") << r.why;
        EXPECT_EQ(macro(), r.want) << r.why;
        EXPECT_EQ(RUNSET.ILVSRC, r.ilvsrc) << r.why;
    }
    // The saved ends are in SECTN too.
    EXPECT_FLOAT_EQ(SECTN.XLAT1, 40.0f);
    EXPECT_FLOAT_EQ(SECTN.XLON2, 90.0f);
}

TEST_F(DisplayForms, CrossSectionFormRefusalsAndLeaving) {
    // No "XSCT.INF": blank ends, kind U; a typed kind letter sets ILVSRC
    // even when the form is then left.
    RUNSET.ILVSRC = 0;
    FormRun r = run(MENUDISPLAYCROSSENTRY, std::string(8, '\t') + "I" + kF12);
    EXPECT_EQ(r.status, '1');
    EXPECT_EQ(RUNSET.ILVSRC, 3);
    EXPECT_EQ(macro(), "");
    // A right end without its letter keeps the form open.
    r = run(MENUDISPLAYCROSSENTRY,
            "40" + kTab + "N105" + kTab + "W35" + kTab + "N90" + kTab + kEnter + kAck + kF12);
    EXPECT_EQ(r.status, '1');
    EXPECT_EQ(macro(), "");
    // A blank right latitude with its letter keeps the form open.
    r = run(MENUDISPLAYCROSSENTRY,
            "40" + kTab + "N105" + kTab + "W" + kTab + "N90" + kTab + "W" + kEnter + kAck + kF12);
    EXPECT_EQ(r.status, '1');
    EXPECT_EQ(macro(), "");
    // The same ends with the letter complete the form.
    r = run(MENUDISPLAYCROSSENTRY,
            "40" + kTab + "N105" + kTab + "W35" + kTab + "N90" + kTab + "W" + kEnter);
    EXPECT_EQ(r.status, '0');
    EXPECT_EQ(macro(), "LOOP\nXSCT  40.00  105.00  35.00   90.00\nEMAP\nENDL\n");
}

// ---- time section -----------------------------------------------------------------

TEST_F(DisplayForms, TimeSectionFormWritesTheListWordsInTheirOrder) {
    home.write_file("TSCT.INF", "   40.0   105.0\n 1 1 19 'MYLV' 'HR06'\n '    '\n");
    const std::string pt = "  40.00  105.00";
    // Keys that reach the level kind (field 5) and the time kind (field 7).
    const std::string to_level = std::string(4, '\t');
    struct Row {
        std::string level, time;  // letters typed ("" keeps the saved kind)
        std::string between;      // lines between "LOOP" and "EMAP"
    };
    const Row rows[] = {
        {"U", "U", "TSCT" + pt},
        {"A", "U", "ALVL\nTSCT" + pt},
        {"I", "U", "TSCI" + pt},
        {"H", "U", "TSCH" + pt},
        {"X", "U", "XLVL MYLV\nTSCT" + pt},
        {"U", "A", "ATIM\nTSCT" + pt},
        {"A", "A", "ATIM\nALVL\nTSCT" + pt},
        {"I", "A", "ATIM\nTSCI" + pt},
        {"H", "A", "ATIM\nTSCH" + pt},
        {"X", "A", "XLVL MYLV\nATIM\nTSCT" + pt},
        {"U", "X", "THRS HR06\nTSCT" + pt},
        {"A", "X", "THRS HR06\nALVL\nTSCT" + pt},
        {"I", "X", "THRS HR06\nTSCI" + pt},
        {"H", "X", "THRS HR06\nTSCH" + pt},
        {"X", "X", "THRS HR06\nXLVL MYLV\nTSCT" + pt},
    };
    for (const Row& r : rows) {
        const FormRun fr = run(MENUDISPLAYTIMEENTRY,
                               to_level + r.level + kTab + r.time + kEnter);
        EXPECT_EQ(fr.status, '0') << r.level << r.time;
        EXPECT_EQ(macro(), "LOOP\n" + r.between + "\nEMAP\nENDL\n") << r.level << r.time;
        EXPECT_EQ(RUNSET.ILVSRC, form::list_kind_of(r.level[0])) << r.level << r.time;
        EXPECT_EQ(RUNSET.ITMSRC, form::list_kind_of(r.time[0])) << r.level << r.time;
    }
}

TEST_F(DisplayForms, TimeSectionFormOpeningClearingAndLeaving) {
    // The saved time kind goes straight into ITMSRC; F12 leaves it there.
    home.write_file("TSCT.INF", "   35.5   -20.0\n 3 10 25 'MYLV' 'HR06'\n '    '\n");
    RUNSET.ILVSRC = 7;
    FormRun r = run(MENUDISPLAYTIMEENTRY, kF12);
    EXPECT_EQ(r.status, '1');
    EXPECT_EQ(RUNSET.ILVSRC, 1);
    EXPECT_EQ(RUNSET.ITMSRC, 10);
    // Opened on the saved point and kinds: TSCI with the hour list.
    run(MENUDISPLAYTIMEENTRY, kEnter);
    EXPECT_EQ(macro(), "LOOP\nTHRS HR06\nTSCI  35.50  -20.00\nEMAP\nENDL\n");
    // F5: blank point, both kinds U: the cancelling point.
    run(MENUDISPLAYTIMEENTRY, kF5 + kEnter);
    EXPECT_EQ(macro(), "LOOP\nTSCT  99.99   99.99\nEMAP\nENDL\n");
    EXPECT_EQ(RUNSET.ITMSRC, 1);
    // Without "TSCT.INF": both kinds U; a blank longitude letter keeps the
    // form open.
    std::filesystem::remove(home.dir() / "TSCT.INF");
    r = run(MENUDISPLAYTIMEENTRY, "40" + kTab + "N105" + kTab + kEnter + kAck + kF12);
    EXPECT_EQ(r.status, '1');
    EXPECT_EQ(RUNSET.ITMSRC, 1);
    EXPECT_EQ(macro(), "");
}

// ---- the picture ------------------------------------------------------------------

TEST_F(DisplayForms, CrossSectionFormPicture) {
    // The form as the user sees it, saved for a look (build/.../FORM.BMP).
    home.write_file("XSCT.INF", "   40.0   105.0   35.0   90.0\n 2 19 'MYLV'\n '    ' '    '\n");
    run_until_keys_end(MENUDISPLAYCROSSENTRY, "x");
    EXPECT_EQ(screen().text_at(168, 177, 5), "   40");
    EXPECT_EQ(screen().text_at(384, 177, 1), "W");
    EXPECT_EQ(screen().text_at(384, 257, 1), "A");
    EXPECT_EQ(screen().text_at(24, 238, 32), "Enter [U] Preset Pressure Levels");
    if (const char* out = std::getenv("ZLV_FORM_BMP")) plat::img_save_bmp(out, 0, 0, 639, 479);
}

TEST_F(DisplayForms, LookupWindowBesideThePlanForm) {
    // F9 in the plan form: the area table listed to the right of the form.
    std::filesystem::copy_file(std::filesystem::path(ZLV_SOURCE_DIR) / "data/DATA/AREA.DSP",
                               home.dir() / "DATA" / "AREA.DSP");
    run_until_keys_end(MENUDISPLAYPLANENTRY, kF9 + test::kDown + "x");
    EXPECT_EQ(screen().text_at(496, 42, 6), "Lookup");
    EXPECT_EQ(screen().text_at(490, 98, 12), "SOUTHEAST US");
    EXPECT_EQ(screen().text_at(490, 84, 12), "NORTHEAST US");
    EXPECT_EQ(screen().text_at(24, 182, 16), "Center Latitude:");
    if (const char* out = std::getenv("ZLV_LOOKUP_BMP")) plat::img_save_bmp(out, 0, 0, 639, 479);
}

}  // namespace
}  // namespace zlv
