// Settings-file positioning through the item table (POSFIL) and system
// commands (CR_SYSTM).
#include "support/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "control/run_state.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

constexpr int kSettingsUnit = 51;
constexpr int kTableUnit = 71;

// The item table of the examples: ZLVLBL items at lines 5 and 9, PALETT
// items at lines 1, 20 and 30.
constexpr const char* kTable =
    "2 ZLVLBL\n"
    "5\n"
    "9\n"
    "3 'PALETT'\n"
    "1\n"
    "20\n"
    "30\n"
    "4,MNUCLR\n"
    "2\n"
    "4\n"
    "6\n"
    "8\n"
    "1 PALETT\n"   // a second block of a key: never used
    "7\n"
    "0 $$$$$$\n";

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);
        home_.emplace();
        dir_ = home_->dir();
        home_->write_numbered_messages(400);
        write_table(kTable);
        write_lines("USER/PALETTE.DAT", 40, "PALETTE LINE ");
        write_lines("USER/ZLVLBL.USR", 6, "LABEL LINE ");
        plat::kbd_use_script(std::string(50, '\r'));
    }
    void TearDown() override { home_.reset(); }

    void write_table(std::string_view text) {
        // The unnamed stream is destroyed at the end of the statement, which closes the file, so
        // the whole table is written out before POSFIL opens it. Binary mode keeps the line ends
        // as given.
        std::ofstream(dir_ / "DATA" / "FILTBL.DAT", std::ios::binary) << text;
    }
    void write_lines(const std::string& rel, int n, const std::string& stem) {
        std::ofstream f(dir_ / rel, std::ios::binary);
        for (int i = 1; i <= n; ++i) f << stem << i << "\r\n";
    }
    // A failed ASSERT_EQ returns from this helper and not from the test that called it, so after a
    // failed open the test still runs on.
    void open_settings(std::string_view dos_name) {
        ASSERT_EQ(io::open_text(kSettingsUnit, dos_name, io::Status::Old), io::kOk) << dos_name;
    }
    std::string next_line() {
        std::string line;
        EXPECT_EQ(io::read_line(kSettingsUnit, line), io::kOk);
        return line;
    }

    std::optional<test::TempHome> home_;
    fs::path dir_;
};

// ---- POSFIL -------------------------------------------------------------------

TEST_F(SettingsFile, PositionsAtTheLineOfTheItem) {
    struct Row {
        const char* file;   // the settings file (DOS path)
        const char* key;    // its name as the readers pass it
        int16_t item;
        const char* line;   // the next line read
    };
    const Row rows[] = {
        {"USER\\PALETTE.DAT", "PALETTE.DAT ", 2, "PALETTE LINE 20"},
        {"USER\\PALETTE.DAT", "PALETTE.DAT ", 3, "PALETTE LINE 30"},
        {"USER\\PALETTE.DAT", "PALETTE.DAT ", 1, "PALETTE LINE 1"},   // nothing skipped
        {"USER\\ZLVLBL.USR", "ZLVLBL.USR  ", 1, "LABEL LINE 5"},
        {"USER\\PALETTE.DAT", "MNUCLR.DAT  ", 4, "PALETTE LINE 8"},   // comma header
    };
    for (const Row& r : rows) {
        open_settings(r.file);
        // Read ahead first: positioning starts from the top of the file.
        for (int i = 0; i < 3; ++i) next_line();
        int16_t ierr = -1;
        POSFIL(r.key, kSettingsUnit, r.item, ierr);
        EXPECT_EQ(ierr, 0) << r.key << " item " << r.item;
        EXPECT_EQ(next_line(), r.line) << r.key << " item " << r.item;
        EXPECT_FALSE(io::is_open(kTableUnit));
        io::close(kSettingsUnit);
    }
}

TEST_F(SettingsFile, FailuresSetIerrAndLeaveTheTableClosed) {
    struct Row {
        const char* what;
        const char* key;
        int16_t item;
    };
    const Row rows[] = {
        {"key not in the table", "STREAMLN.DAT", 1},
        {"keys are case-sensitive", "palette.dat ", 1},
        {"key shorter than 6", "PAL", 1},
        {"settings file shorter than the line", "ZLVLBL.USR  ", 2},   // line 9 of 6
        {"item 0", "PALETTE.DAT ", 0},
    };
    for (const Row& r : rows) {
        open_settings("USER\\ZLVLBL.USR");
        next_line();
        int16_t ierr = -1;
        POSFIL(r.key, kSettingsUnit, r.item, ierr);
        EXPECT_EQ(ierr, 1) << r.what;
        EXPECT_FALSE(io::is_open(kTableUnit)) << r.what;
        io::close(kSettingsUnit);
    }
}

// Hundredths of the (fast) clock since midnight.
int64_t clock_cs() {
    int16_t h = 0, m = 0, sec = 0, hs = 0;
    plat::sys_get_time(h, m, sec, hs);
    // At 01:02:03.04 this gives 3723 seconds times 100 plus 4, or 372304.
    return ((int64_t(h) * 60 + m) * 60 + sec) * 100 + hs;
}

TEST_F(SettingsFile, KeyNotFoundLeavesTheSettingsFileWhereItWas) {
    open_settings("USER\\PALETTE.DAT");
    next_line();
    next_line();
    int16_t ierr = -1;
    const int64_t t0 = clock_cs();
    POSFIL("NOSUCH.DAT  ", kSettingsUnit, 1, ierr);
    // A day has 8640000 hundredths; adding it before the remainder keeps a wait across midnight
    // positive. From 8639900 to 200 gives 300.
    const int64_t dt = (clock_cs() - t0 + 8640000) % 8640000;
    EXPECT_EQ(ierr, 1);
    EXPECT_GE(dt, 250);   // the message stood on the prompt row for 3 seconds
    EXPECT_LT(dt, 450);
    EXPECT_EQ(next_line(), "PALETTE LINE 3");
}

TEST_F(SettingsFile, BrokenTables) {
    struct Row {
        const char* what;
        const char* table;   // nullptr: no table file
    };
    // Four of the tables hold just a ZLVLBL block, so the call for PALETT has to get past it and
    // fails on the way or at the end of the file. The PALETT tables fail at the item line itself:
    // missing, not a number, or 0.
    const Row rows[] = {
        {"no table", nullptr},
        {"empty table", ""},
        {"no end header", "2 ZLVLBL\n5\n9\n"},
        {"block shorter than its count", "9 ZLVLBL\n5\n9\n"},
        {"item line missing at the end", "3 PALETT\n"},
        {"count not a number", "X ZLVLBL\n5\n0 $$$$$$\n"},
        {"negative count", "-2 ZLVLBL\n0 $$$$$$\n"},
        {"item line not a number", "2 PALETT\nABC\n2\n0 $$$$$$\n"},
        {"line number 0", "2 PALETT\n0\n2\n0 $$$$$$\n"},
    };
    for (const Row& r : rows) {
        // Clears the table from SetUp or the row before, so a null table means no file while an
        // empty text means a file of no bytes.
        fs::remove(dir_ / "DATA" / "FILTBL.DAT");
        if (r.table) write_table(r.table);
        open_settings("USER\\PALETTE.DAT");
        int16_t ierr = -1;
        POSFIL("PALETTE.DAT ", kSettingsUnit, 1, ierr);
        EXPECT_EQ(ierr, 1) << r.what;
        EXPECT_FALSE(io::is_open(kTableUnit)) << r.what;
        io::close(kSettingsUnit);
    }
}

TEST_F(SettingsFile, ACallerOnTheTablesUnitIsRefused) {
    ASSERT_EQ(io::open_text(kTableUnit, "USER\\PALETTE.DAT", io::Status::Old), io::kOk);
    int16_t ierr = -1;
    POSFIL("PALETTE.DAT ", kTableUnit, 2, ierr);
    EXPECT_EQ(ierr, 1);
    // The caller's file is still open and untouched.
    std::string line;
    EXPECT_EQ(io::read_line(kTableUnit, line), io::kOk);
    EXPECT_EQ(line, "PALETTE LINE 1");
}

// ---- CR_SYSTM -----------------------------------------------------------------

std::string file_text(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened gives an empty string, just as an empty file does.
    s << f.rdbuf();
    return s.str();
}

TEST_F(SettingsFile, CrSystmRunsTheTrimmedCommand) {
    // A folder listing that succeeds: status 0, nothing on the log.
    ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
    std::string cmd = "DIR USER\\*.DAT /b > LIST.TXT";
    // The command has 28 characters, so the padded buffer holds blanks from index 28 on: the first
    // becomes the NUL and the other 31 of the 60 characters stay blank.
    cmd.resize(60, ' ');
    int32_t ier = 99;
    CR_SYSTM(cmd, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(cmd[28], '\0');                       // the command ends after its text
    EXPECT_EQ(cmd.substr(29), std::string(31, ' '));  // the rest untouched
    EXPECT_NE(file_text(dir_ / "LIST.TXT").find("PALETTE.DAT"), std::string::npos);
    io::close(kUnitRunLog);
    EXPECT_EQ(file_text(dir_ / "M.OUT"), "");
}

TEST_F(SettingsFile, CrSystmReportsAFailingStatus) {
    ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
    std::string cmd = "FORMAT C:";   // not a command the system runs
    cmd.resize(20, ' ');
    int32_t ier = 0;
    CR_SYSTM(cmd, ier);
    EXPECT_EQ(ier, -1);
    io::close(kUnitRunLog);
    const std::string log = file_text(dir_ / "M.OUT");
    EXPECT_NE(log.find("*********** ERROR RETURN FROM SYSTEM   IER="), std::string::npos) << log;
    EXPECT_NE(log.find("-1"), std::string::npos) << log;
}

TEST_F(SettingsFile, CrSystmFullBufferGetsNoNul) {
    // The text fills its buffer: nothing is written, in or past it.
    const std::string text = "DIR USER\\*.USR /b > L2.TXT";
    // The vector holds the 26 characters and no terminator, so the command's end must come from
    // the buffer's length.
    std::vector<char> cmd(text.begin(), text.end());
    int32_t ier = 99;
    CR_SYSTM(cmd, ier);
    EXPECT_EQ(std::string(cmd.begin(), cmd.end()), text);
    EXPECT_EQ(ier, 0);
    EXPECT_NE(file_text(dir_ / "L2.TXT").find("ZLVLBL.USR"), std::string::npos);

    // An earlier NUL ends the command there.
    std::string withnul = std::string("DIR USER\\*.USR /b > L3.TXT") + '\0' + "GARBAGE";
    // If the text after the NUL were used too, the output name would not end at L3.TXT and the
    // file checked below would be missing.
    CR_SYSTM(withnul, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_TRUE(fs::exists(dir_ / "L3.TXT"));
}

}  // namespace
}  // namespace zlv
