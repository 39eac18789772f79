// The lists of available hours and levels ("CURRTIM.DSP", "CURRLEV.DSP"),
// the hour and level steppers and ORDERLEVELSFC.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "fields/display_state.h"
#include "gridfile/level_hour_lists.h"
#include "inventory_fixture.h"
#include "platform/keyboard.h"
#include "platform/units.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::list_records;

// Hours 0, 6, 12; levels " 500", " 850", " SFC"; names HGHT, TEMP, ALAT.
// Hour 0 holds HGHT and TEMP at 500, HGHT at 850 and ALAT at the surface;
// hour 6 only TEMP at 850; hour 12 nothing.
test::Inventory small_inventory() {
    // Positions land in each hour's table at (level - 1) * 3 + parameter - 1, so {1, 3, 3} fills
    // entry 8 of hour 0 and {2, 2, 2} entry 4 of hour 6. Entries not named here stay 0, which is
    // how a field is marked absent.
    test::Inventory inv;
    inv.hours = {0, 6, 12};
    inv.levels = {" 500", " 850", " SFC"};
    inv.params = {"HGHT", "TEMP", "ALAT"};
    inv.pointers = {{{1, 1, 1}, 2}, {{1, 1, 2}, 3}, {{1, 2, 1}, 4}, {{1, 3, 3}, 5}, {{2, 2, 2}, 7}};
    return inv;
}

// Gives each test a run log on unit 25 and the message texts the error paths look up, then lets it
// plant list files as raw bytes and read them back the same way. The checks therefore do not
// depend on the code under test to parse its own output.
class ListsTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the steps below use its home directory: M.OUT is
        // opened by its bare name here and later read back through home.
        test::ConsoleTest::SetUp();
        io::OpenSpec log;
        log.file = "M.OUT";
        log.status = io::Status::Replace;
        io::open(25, log);
        home.write_messages({{2, "ERROR OPENING FILE"}, {24, "PRESS ENTER TO CONTINUE"},
                             {322, "ERROR READING LEVELS"}, {323, "ERROR READING HOURS"}});
    }
    // Records are joined with no separator, so each string must be exactly four characters; a
    // shorter one would shift all records after it.
    void write_list(const std::string& file, const std::vector<std::string>& recs) {
        std::string bytes;
        for (const auto& r : recs) bytes += r;
        home.write_file(file, bytes);
    }
    std::string log_text() {
        // Without the flush, lines still buffered on unit 25 could be missing from the file read
        // next.
        io::flush(25);
        return home.read_file("M.OUT");
    }
    std::vector<std::string> file_records(const std::string& file) {
        return list_records(home.read_file(file));
    }
};

TEST_F(ListsTest, HourRecordsAreRightJustifiedInThreeColumnsAndABlank) {
    struct Row { int32_t hour; const char* text; };
    // The number has three columns and the blank is the fourth. 1000 needs four digits, so the
    // field fills with asterisks instead of spilling into the blank.
    for (const Row& r : {Row{0, "  0 "}, Row{24, " 24 "}, Row{120, "120 "}, Row{-1, " -1 "},
                         Row{999, "999 "}, Row{1000, "*** "}})
        EXPECT_EQ(hour_record(r.hour).str(), r.text) << r.hour;
}

TEST_F(ListsTest, SavlvtmWritesTheHoursAndTheLevelsOfTheCurrentHour) {
    test::write_inventory(small_inventory());
    // Longer lists of an earlier file must not survive.
    write_list("CURRTIM.DSP", std::vector<std::string>(10, " 99 "));
    // Ten records against at most three new ones: if SAVLVTM only overwrote from the front, at
    // least seven old records would trail and the comparisons below would fail.
    write_list("CURRLEV.DSP", std::vector<std::string>(10, " 100"));

    struct Row { int16_t hour; std::vector<std::string> levels; };
    const std::vector<Row> rows = {
        {0, {" 500", " 850", " SFC"}},  // inventory level order
        {6, {" 850"}},
        {12, {"????"}},                 // the hour holds no field
        {99, {"????"}},                 // the hour is not in the file
    };
    for (const Row& r : rows) {
        FLDSPEC.IFHR = r.hour;
        // The flag is cleared and ierr set to 'x' on each pass, so the checks prove that this call
        // set both, not an earlier one.
        MODEFLG.LVTMNEW = false;
        char ierr = 'x';
        SAVLVTM(ierr);
        EXPECT_EQ(ierr, '0');
        EXPECT_TRUE(MODEFLG.LVTMNEW);
        EXPECT_EQ(file_records("CURRTIM.DSP"), (std::vector<std::string>{"  0 ", "  6 ", " 12 "}));
        EXPECT_EQ(file_records("CURRLEV.DSP"), r.levels) << "hour " << r.hour;
    }
}

TEST_F(ListsTest, AFileWithoutHoursGivesEmptyListsAndABlankLastHourIsDropped) {
    test::Inventory none;
    test::write_inventory(none);
    char ierr = 'x';
    SAVLVTM(ierr);
    EXPECT_EQ(ierr, '0');
    EXPECT_EQ(home.read_file("CURRTIM.DSP"), "????");
    EXPECT_EQ(home.read_file("CURRLEV.DSP"), "????");

    test::Inventory blank_last = small_inventory();
    // 8224 is 0x2020, so both bytes of the stored hour are 0x20, the blank character.
    blank_last.hours = {0, 6, 8224};  // two blank characters read as an hour
    test::write_inventory(blank_last);
    SAVLVTM(ierr);
    EXPECT_EQ(file_records("CURRTIM.DSP"), (std::vector<std::string>{"  0 ", "  6 "}));
}

TEST_F(ListsTest, GetlvtmKeepsToItsCapacity) {
    test::write_inventory(small_inventory());
    // Room for two hours and two levels, while the inventory has three of each at hour 0. The
    // counts must come back as 2, the number stored, since a third entry would run past these
    // vectors.
    std::vector<int32_t> hours(2);
    std::vector<Word> levels(2);
    std::vector<int16_t> ihrs(100), ptrs(64);
    std::vector<Word> lvls(100);
    int32_t nhrs = -1, nlvl = -1;
    bool changed = false;
    FLDSPEC.IFHR = 0;
    GETLVTM(hours, levels, ihrs, lvls, ptrs, nhrs, nlvl, 2, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(nhrs, 2);
    EXPECT_EQ(hours, (std::vector<int32_t>{0, 6}));
    EXPECT_EQ(nlvl, 2);
    EXPECT_EQ(levels[0], " 500");
    EXPECT_EQ(levels[1], " 850");
}

TEST_F(ListsTest, TheListsCannotBeWritten) {
    test::write_inventory(small_inventory());
    // A directory under the list's name makes opening it as a file fail.
    std::filesystem::create_directory(home.dir() / "CURRTIM.DSP");
    // The keys must be queued before the call, because the error path waits for the keyboard.
    plat::kbd_use_script("\r ");  // Enter ends the wait, one more key is read
    char ierr = '0';
    SAVLVTM(ierr);
    EXPECT_EQ(ierr, '1');
    EXPECT_EQ(RUNSET.CBUF.trimmed(), "SAVLVTM READ/OPEN ERROR");
}

TEST_F(ListsTest, SetfhrStepsAlongTheHourList) {
    // Positions count from 1. From 12 (position 3), '-' 2 gives position 1, hour 0. From 7, which
    // is not listed, '+' 2 gives 0 + 2, hour 6, and '-' 1 gives -1, which is held at the first
    // hour with status 2.
    write_list("CURRTIM.DSP", {"  0 ", "  6 ", " 12 ", " 24 "});
    struct Row { int16_t from; char op; int32_t n; int16_t to; int32_t ier; };
    const Row rows[] = {
        {6, '+', 1, 12, 0},
        {12, '-', 2, 0, 0},
        {24, '+', 3, 24, 2},  // past the last hour: the last hour
        {0, '-', 1, 0, 2},    // before the first hour: the first hour
        {7, '+', 2, 6, 0},    // not in the list: counted from position 0
        {7, '+', 9, 24, 2},
        {7, '-', 1, 0, 2},
        {12, '*', 1, 12, 0},  // another operator leaves the position
    };
    for (const Row& r : rows) {
        int16_t fhr = r.from;
        // -5 is a status SETFHR is not expected to return, so a call that leaves ier alone shows
        // up.
        int32_t ier = -5;
        SETFHR(r.op, r.n, fhr, 0, 1, ier);
        EXPECT_EQ(fhr, r.to) << r.from << r.op << r.n;
        EXPECT_EQ(ier, r.ier) << r.from << r.op << r.n;
    }
}

TEST_F(ListsTest, SetfhrOnAnEmptyMissingOrUnreadableList) {
    int16_t fhr = 12;
    int32_t ier = -5;
    SETFHR('+', 1, fhr, 0, 1, ier);  // no file: an empty list
    EXPECT_EQ(fhr, 12);
    EXPECT_EQ(ier, 2);

    write_list("CURRTIM.DSP", {"????"});
    ier = -5;
    SETFHR('-', 1, fhr, 0, 1, ier);
    EXPECT_EQ(fhr, 12);
    EXPECT_EQ(ier, 2);

    // One record that cannot be read as a number spoils the whole list: although hour 0 is
    // readable, neither the hour nor the status is changed and only the log tells of it.
    write_list("CURRTIM.DSP", {"  0 ", "*** "});
    ier = -5;
    SETFHR('+', 1, fhr, 0, 1, ier);
    EXPECT_EQ(fhr, 12);
    EXPECT_EQ(ier, -5);
    EXPECT_NE(log_text().find(" ****ERROR READING PARMETERS FROM LVTM\n"), std::string::npos);
}

TEST_F(ListsTest, SetlvlStepsAlongTheOrderedLevelList) {
    // Ordering drops " SFC" and "B030" and leaves 1000, 850, 500, so '+' moves towards lower
    // pressure. In the last row nlev is 3, so the start is index 2 and not the position of "1000":
    // 2 + 1 gives " 500".
    write_list("CURRLEV.DSP", {" SFC", " 500", "1000", " 850", "B030"});
    struct Row { const char* from; char op; int32_t n; int16_t index; int16_t nlev;
                 const char* to; int32_t ier; };
    const Row rows[] = {
        {" 850", '+', 1, 0, 1, " 500", 0},
        {"1000", '+', 2, 0, 1, " 500", 0},
        {" 500", '+', 1, 0, 1, " 500", 2},  // above the top
        {"1000", '-', 1, 0, 1, "1000", 2},  // below the bottom
        {" SFC", '+', 1, 0, 1, " SFC", 1},  // not a level of the ordered list
        {" 700", '+', 1, 0, 1, " 700", 1},
        {"1000", '+', 1, 2, 3, " 500", 0},  // a section: from position INDEX
    };
    for (const Row& r : rows) {
        Word level = r.from;
        int32_t ier = -5;
        SETLVL(r.op, r.n, level, r.index, r.nlev, {}, ier);
        EXPECT_EQ(level, r.to) << r.from << r.op << r.n;
        EXPECT_EQ(ier, r.ier) << r.from << r.op << r.n;
    }
    // The ordered list became PLVL; NPLVL is left alone.
    EXPECT_EQ(RUNSET.PLVL[0], "1000");
    // The list is stored in sorted order, not file order, and the entry after the last level is
    // blank.
    EXPECT_EQ(RUNSET.PLVL[1], " 850");
    EXPECT_EQ(RUNSET.PLVL[2], " 500");
    EXPECT_EQ(RUNSET.PLVL[3], Word::blanks());
    EXPECT_EQ(RUNSET.NPLVL, 0);
}

TEST_F(ListsTest, SetlvlWalksTheSectionLevelsWhileASectionIsDefined) {
    // Neither " 500" nor " 925" is in this file, so stepping from them can only succeed along the
    // list handed to SETLVL.
    write_list("CURRLEV.DSP", {"1000", " 850"});
    XSCOM.XSLVL[0] = " 700";
    XSCOM.XSLVL[1] = " 500";
    XSCOM.XSLVL[2] = " 300";
    LVLSAV.PLVLSV[0] = " 925";
    LVLSAV.PLVLSV[1] = " 850";
    // NPLVL matches the number of entries filled in the list passed: three here, two for the
    // second call.
    RUNSET.NPLVL = 3;

    Word level = " 500";
    int32_t ier = -5;
    SETLVL('+', 1, level, 0, 1, {XSCOM.XSLVL}, ier);
    EXPECT_EQ(level, " 300");
    EXPECT_EQ(ier, 0);

    RUNSET.NPLVL = 2;
    level = " 925";
    SETLVL('+', 1, level, 0, 1, {LVLSAV.PLVLSV}, ier);
    EXPECT_EQ(level, " 850");
    EXPECT_EQ(ier, 0);
}

TEST_F(ListsTest, SetlvlWithoutALevelList) {
    Word level = " 500";
    int32_t ier = -5;
    // Unlike SETFHR, which takes an absent file as an empty list with status 2, SETLVL logs the
    // failure and leaves ier untouched.
    SETLVL('+', 1, level, 0, 1, {}, ier);
    EXPECT_EQ(level, " 500");
    EXPECT_EQ(ier, -5);
    EXPECT_NE(log_text().find(" ****ERROR OPENING CURRLEV.DSP\n"), std::string::npos);

    write_list("CURRLEV.DSP", {"????"});
    // The placeholder is no pressure level, so the ordered list is empty and the status is 1, as
    // for a level that is not listed.
    SETLVL('+', 1, level, 0, 1, {}, ier);
    EXPECT_EQ(level, " 500");
    EXPECT_EQ(ier, 1);
}

TEST_F(ListsTest, OrderlevelsfcPutsTheSurfaceFirstAndDropsOtherKinds) {
    const std::vector<Word> in = {" 500", " SFC", "1000", " 850", "B030", " MSL"};
    // The filler shows that the output is blanked to its end, not just up to the count.
    std::vector<Word> out(1000, Word("XXXX"));
    int32_t nout = -1;
    ORDERLEVELSFC(in, int32_t(in.size()), out, nout);
    EXPECT_EQ(nout, 4);
    EXPECT_EQ(std::vector<Word>(out.begin(), out.begin() + 5),
              (std::vector<Word>{" SFC", "1000", " 850", " 500", Word::blanks()}));
    EXPECT_EQ(out[999], Word::blanks());

    // The section limits of the pressure ordering do not apply here.
    const std::vector<Word> more = {" 925", " SFC", " 975", " SFC"};
    // In this mode ORDERLEVELNONBL would drop 975 and 925, whose tens digits are neither 0 nor 5.
    // Here both stay, and the repeated " SFC" is kept twice.
    SECTN.IDSPMD = 2;
    ORDERLEVELSFC(more, int32_t(more.size()), out, nout);
    EXPECT_EQ(nout, 4);
    EXPECT_EQ(std::vector<Word>(out.begin(), out.begin() + 4),
              (std::vector<Word>{" SFC", " SFC", " 975", " 925"}));
}

}  // namespace
}  // namespace zlv
