// Damaged definition files and station tables: "XSCT.INF" and "TSCT.INF"
// read back record by record, "CROS" and "TIME" on a damaged definition
// going back to the plan view without rewriting it, and station lookups in
// tables with empty, over-long, short and binary lines.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "common/blocks.h"
#include "control/section_overlays.h"
#include "fields/display_state.h"
#include "sections/cross_section_info.h"
#include "sections/cross_section_setup.h"
#include "sections/station_table.h"
#include "sections/time_section_info.h"
#include "sections/time_section_setup.h"
#include "support/runlog.h"
#include "tests/sections/section_fixture.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

// The step 53 is odd, so the first 256 bytes take every value once before the pattern repeats. The
// text therefore holds zero bytes (first at i = 53) and line feeds (i = 87, 343 and 599), so a
// reader meets it as several lines, the last one ended.
const std::string kBinary = [] {
    std::string s;
    for (int i = 0; i < 600; ++i) s += char((i * 53 + 7) & 0xff);
    return s;
}();

// Runs the two section set-ups on a one-word statement. The blocks they work on are global and
// outlive a test, so SetUp puts them back to a plan view before each one.
class SectionBadInput : public test::SectionTest {
protected:
    std::vector<float> g = std::vector<float>(1000, 0.0f);

    void SetUp() override {
        // A failed ASSERT returns only from the function it stands in; this wrapper makes a
        // failure in the base SetUp end this one too.
        ASSERT_NO_FATAL_FAILURE(test::SectionTest::SetUp());
        home.write_numbered_messages(300);
        reset_cross_section_setup();
        reset_time_section_setup();
        plan_view_with_preset_lists();
    }
    // Any word but "CROS" goes to the time section. The answer starts at -1, so a set-up that
    // never sets it cannot pass for one that answered 2.
    int32_t run(const char* word) {
        words.fill(Word::blanks());
        delims.fill(Delim::blanks());
        words[0] = Word(word);
        int32_t nx = 1, ny = 1, a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, nw = 1, ierr = -1;
        if (std::string(word) == "CROS")
            set_up_cross_section({.words = words, .delims = delims, .nwords = 1, .lwords = words,
                                  .ldelims = delims, .g = g, .nx = nx, .ny = ny, .xsnpt = a,
                                  .xsnuse = b, .xsncol = c, .xspt1 = d, .xspt2 = e, .xsnrow = f,
                                  .nw = nw, .ierr = ierr});
        else
            set_up_time_section({.words = words, .delims = delims, .nwords = 1, .lwords = words,
                                 .ldelims = delims, .g = g, .nx = nx, .ny = ny, .xsncol = a,
                                 .xsnuse = b, .xsnrow = c, .nw = nw, .ierr = ierr});
        return ierr;
    }
};

// Contents of a damaged definition file and how many of its records read.
struct Damaged {
    const char* why;
    std::string text;
    // Number of leading records expected to read, 0 to 3; -1 leaves the count unchecked.
    int xsct_records, tsct_records;
};
// Must stay below kBinary: objects of one source file are initialised in order of definition, and
// the second row copies it.
const Damaged kDamaged[] = {
    {"empty", "", 0, 0},
    {"binary junk", kBinary, 0, 0},
    {"first record truncated", " 40.0\n", 0, 0},
    {"letters for numbers", " AA BB CC DD\n 1 19 '    '\n", 0, 0},
    {"second record cut", " 40.0 100.0 41.0 90.0\n 1\n", 1, 1},
    {"quote never closed", " 40.0 100.0 41.0 90.0\n 1 19 'AB\n", 1, 1},
    {"not a number", " nan nan nan nan\n 1 19 '    '\n '    ' '    '\n", -1, -1},
    {"far too large", " 1E39 1E39 1E39 1E39\n 1 19 '    '\n '    ' '    '\n", -1, -1},
};

TEST_F(SectionBadInput, DamagedDefinitionFilesReadRecordByRecord) {
    for (const Damaged& d : kDamaged) {
        SCOPED_TRACE(d.why);
        home.write_file("XSCT.INF", d.text);
        // The starting values differ from those in the damaged texts (latitude 1 against 40, 5
        // levels against 19), so an overwritten field shows.
        XsctInfo x{1, 2, 3, 4, 7, 5, Word::blanks(), "KEEP", "KEEP"};
        const int xr = read_xsct_info(x);
        if (d.xsct_records >= 0) {
            EXPECT_EQ(xr, d.xsct_records);
        }
        // A record that fails leaves the values it would have set.
        EXPECT_EQ(x.lat1, xr < 1 ? 1.0f : x.lat1);
        // With one record read, nplvl must still be 5; with two or more it is compared with itself
        // and passes.
        EXPECT_EQ(x.nplvl, xr < 2 ? 5 : x.nplvl);
        EXPECT_EQ(x.stn1, xr < 3 ? Word("KEEP") : x.stn1);

        home.write_file("TSCT.INF", d.text);
        TsctInfo t;
        t.tlat = 1;
        t.nplvl = 5;
        t.ctsstn = "KEEP";
        const int tr = read_tsct_info(t);
        if (d.tsct_records >= 0) {
            EXPECT_EQ(tr, d.tsct_records);
        }
        // Once the record is read, the latitude is compared with itself, which holds for any
        // number but not for a NaN.
        EXPECT_EQ(t.tlat, tr < 1 ? 1.0f : t.tlat);
        EXPECT_EQ(t.nplvl, tr < 2 ? 5 : t.nplvl);
        EXPECT_EQ(t.ctsstn, tr < 3 ? Text<4>("KEEP") : t.ctsstn);
    }
}

// "CROS" and "TIME" after a definition whose file was damaged since: back
// to the plan view, the file left as it is, no section shown.
TEST_F(SectionBadInput, BackToADamagedDefinitionKeepsThePlanView) {
    for (const Damaged& d : kDamaged) {
        SCOPED_TRACE(d.why);
        for (const char* word : {"CROS", "TIME"}) {
            SCOPED_TRACE(word);
            const std::string file = word == std::string("CROS") ? "XSCT.INF" : "TSCT.INF";
            home.write_file(file, d.text);
            // Set again on every pass, because the blocks carry over from the word and file
            // before.
            SECTN.XSDEF = SECTN.TSDEF = true;
            SECTN.NLEV = SECTN.NTIMES = 1;
            SECTN.IDSPMD = 1;
            EXPECT_EQ(run(word), 2);
            EXPECT_EQ(home.read_file(file), d.text);
            EXPECT_EQ(SECTN.NTIMES, 1);
            EXPECT_EQ(SECTN.IDSPMD, 1);
            // Guards against the "nan" row reaching the block through either word.
            EXPECT_FALSE(std::isnan(SECTN.TLAT));
        }
    }
}

TEST_F(SectionBadInput, StationTablesWithBadLines) {
    struct Row {
        const char* why;
        // Identifier in columns 1 to 4, latitude in 5 to 10, longitude in 11 to 17. The table's
        // -104.87 is expected back as 104.87, and "DEN " has to match " DEN".
        std::string table;
        const char* id;
        // 0 when the station is found, 1 when not. The over-long and binary rows expect 1 although
        // a good line for DEN follows.
        int32_t ierr;
        float lat, lon;
    };
    const std::string good = " DEN 39.77-104.87\n";
    const Row rows[] = {
        {"empty lines before the station", "\n\n" + good, "DEN ", 0, 39.77f, 104.87f},
        {"over-long line before it", std::string(5000, 'X') + "\n" + good, "DEN ", 1, 0, 0},
        {"text after column 17 is ignored", " DEN 39.77-104.87 DENVER CO USA" + std::string(300, ' ') + "\n",
         "DEN ", 0, 39.77f, 104.87f},
        {"CR LF lines", " OAX 41.32 -96.37\r\n DEN 39.77-104.87\r\n", "DEN ", 0, 39.77f, 104.87f},
        {"short line (identifier only)", " ABC\n" + good, "DEN ", 0, 39.77f, 104.87f},
        {"binary junk", kBinary + "\n" + good, "DEN ", 1, 0, 0},
        {"station missing", good, "ZZZZ", 1, 0, 0},
        {"blank identifier asked for", good, "    ", 1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        home.write_file("DATA/STNID.DAT", r.table);
        // Starting at -1 shows that a failed lookup itself sets both coordinates to 0.
        float lat = -1, lon = -1;
        int32_t ierr = -1;
        STLTLN(Word(r.id), lat, lon, ierr);
        EXPECT_EQ(ierr, r.ierr);
        EXPECT_FLOAT_EQ(lat, r.lat);
        EXPECT_FLOAT_EQ(lon, r.lon);
    }
}

}  // namespace
}  // namespace zlv
