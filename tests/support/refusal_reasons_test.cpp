// Reasons in the run log: the run-log writer
// keeps only printable bytes, RDERR writes a line naming the file and what
// is wrong with it, and POSFIL says why it cannot position a settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/run_state.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/units.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/settings_file.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

// ---- the run-log writer ----------------------------------------------------------

TEST(RunLogText, NonPrintingBytesBecomeQuestionMarks) {
    struct Row {
        std::string in, out;
    };
    // In each row one byte in gives one character out. The escape \x1b stands apart from "E"
    // because E is a hex digit and would join the escape, and the explicit lengths keep the string
    // constructor from stopping at the NUL in "A\0B".
    const std::vector<Row> rows = {
        {"PLAIN TEXT 123 ~!", "PLAIN TEXT 123 ~!"},
        {std::string("21\x1b" "E", 4), "21?E"},
        {std::string("A\0B", 3), "A B"},  // NUL is the blocks' unset character: a blank
        {"\t\r\n\x07\x7f", "?????"},
        {"\x80\xff\xc3\xa9", "????"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(runlog_text(r.in), r.out) << r.out;
}

class RunLogTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        reset_run_state();
        plat::sys_set_fast_clock(true);
        home.write_numbered_messages(400);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        plat::kbd_use_script(std::string(50, '\r'));
    }
    // The unit stays open between calls, so its buffered lines are flushed before the file is read
    // back from home. getline drops each newline and adds no entry after the last one, so two
    // logged lines give two entries.
    std::vector<std::string> log_lines() {
        io::flush(kUnitRunLog);
        std::istringstream in(home.read_file("M.OUT"));
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
};

TEST_F(RunLogTest, EveryLineReachesTheFilePrintable) {
    // The bytes 01, 02 and 1b give the first three question marks and fe the last; [31m is
    // printable and stays.
    runlog("ID=\x01\x02\x1b[31m\xfe");
    runlog("NEXT");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"ID=???[31m?", "NEXT"}));
}

// ---- RDERR -------------------------------------------------------------------------

TEST(RderrLogLine, NamesTheFileAndTheStatusInWords) {
    struct Row {
        std::string routine, file;
        int16_t ierr;
        std::string line;
    };
    // Blanks after the file name are trimmed, as the POSFIL row shows. An empty name is written as
    // (NO NAME), and 1234, a status without words of its own, as its number.
    const std::vector<Row> rows = {
        {"ZELVAROX", "USER\\MNUCLR.DAT", io::kErrNotFound,
         " FILE ERROR: USER\\MNUCLR.DAT: NO SUCH FILE (ZELVAROX)"},
        {"POSFIL", "DATA\\FILTBL.DAT   ", io::kEof, " FILE ERROR: DATA\\FILTBL.DAT: ENDS TOO EARLY (POSFIL)"},
        {"LBINIT", "USER\\ZLVLBL.USR", io::kErrConvert,
         " FILE ERROR: USER\\ZLVLBL.USR: A VALUE IS NOT A NUMBER (LBINIT)"},
        {"ZELVAROX", "USER\\INITGRID.SPC", io::kErrOpen,
         " FILE ERROR: USER\\INITGRID.SPC: CANNOT BE OPENED (ZELVAROX)"},
        {"X", "", 1234, " FILE ERROR: (NO NAME): STATUS 1234 (X)"},
    };
    for (const auto& r : rows) EXPECT_EQ(rderr_log_line(r.routine, r.file, r.ierr), r.line);
}

TEST_F(RunLogTest, RderrWritesItsLineIntoTheRunLogAndOnTheConsole) {
    test::capture_console();
    RDERR("ZELVAROX", "USER\\MNUCLR.DAT", io::kErrNotFound);
    plat::detail::set_text_echo({});
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               " FILE ERROR: USER\\MNUCLR.DAT: NO SUCH FILE (ZELVAROX)"}));
    EXPECT_NE(test::console_text().find("MESSAGE 98  USER\\MNUCLR.DAT ZELVAROX 0029 - NO SUCH FILE"),
              std::string::npos)
        << test::console_text();
}

// ---- POSFIL ------------------------------------------------------------------------

constexpr int kSettingsUnit = 51;

// One broken item table or settings file and the line the run log gets.
struct Broken {
    std::string what;
    std::string table;     // "DATA/FILTBL.DAT", absent when empty
    int settings_lines;    // lines of USER/MNUCLR.DAT
    int16_t item;
    std::string line;
};

TEST_F(RunLogTest, PosfilSaysWhichFileIsWrongAndHow) {
    const std::string good = "2 MNUCLR\n2\n4\n0 $$$$$$\n";
    const std::vector<Broken> rows = {
        {"no table", "", 6, 1, " FILE ERROR: DATA\\FILTBL.DAT: NO SUCH FILE (POSFIL)"},
        {"letters for a count", "TWO MNUCLR\n2\n", 6, 1,
         " FILE ERROR: DATA\\FILTBL.DAT: A VALUE IS NOT A NUMBER (POSFIL)"},
        {"no end line", "2 ZLVLBL\n1\n2\n", 6, 1, " FILE ERROR: DATA\\FILTBL.DAT: ENDS TOO EARLY (POSFIL)"},
        {"key not listed", "2 ZLVLBL\n1\n2\n0 $$$$$$\n", 6, 1,
         " FILE ERROR: DATA\\FILTBL.DAT: NO ITEMS FOR MNUCLR (POSFIL)"},
        {"line 0 in the table", "1 MNUCLR\n0\n0 $$$$$$\n", 6, 1,
         " FILE ERROR: DATA\\FILTBL.DAT: A VALUE IS NOT A NUMBER (POSFIL)"},
        {"settings file too short", good, 2, 2, " FILE ERROR: MNUCLR.DAT: ENDS TOO EARLY (POSFIL)"},
    };
    for (const Broken& r : rows) {
        SCOPED_TRACE(r.what);
        // The log is started anew for each row, because the check at the end expects exactly one
        // line in it.
        io::close(kUnitRunLog);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        std::error_code ec;
        // An empty table text means no file at all, so whatever is on disk goes first. The
        // error_code form reports a failure in ec instead of throwing.
        fs::remove(home.dir() / "DATA" / "FILTBL.DAT", ec);
        if (!r.table.empty()) home.write_file("DATA/FILTBL.DAT", r.table);
        std::string settings;
        for (int i = 1; i <= r.settings_lines; ++i) settings += "15 1\n";
        home.write_file("USER/MNUCLR.DAT", settings);
        ASSERT_EQ(io::open_text(kSettingsUnit, "USER\\MNUCLR.DAT", io::Status::Old), io::kOk);
        int16_t ierr = 0;
        // The unit must already be open on the settings file; the first six characters of the
        // name, MNUCLR, are the key looked up in the table.
        POSFIL("MNUCLR.DAT  ", kSettingsUnit, r.item, ierr);
        io::close(kSettingsUnit);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(log_lines(), std::vector<std::string>{r.line});
    }
}

}  // namespace
}  // namespace zlv
