// The record file service: statuses, sequential text with truncation and
// backspace, direct records, unformatted framing, binary access.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/units.h"

namespace zlv::io {
namespace {

namespace fs = std::filesystem;

class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zlv_units_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_home_ = plat::home_dir();
        plat::set_home_dir(dir_);
    }
    void TearDown() override {
        close_all();
        plat::set_home_dir(saved_home_);
        fs::remove_all(dir_);
    }

    void put(const std::string& name, const std::string& bytes) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> read_all(int unit) {
        std::vector<std::string> lines;
        std::string line;
        while (read_line(unit, line) == kOk) lines.push_back(line);
        return lines;
    }
    static OpenSpec direct(std::string file, int32_t recl, Form form) {
        OpenSpec s;
        s.file = std::move(file);
        s.access = Access::Direct;
        s.form = form;
        s.recl = recl;
        return s;
    }
    static OpenSpec unformatted(std::string file) {
        OpenSpec s;
        s.file = std::move(file);
        s.form = Form::Unformatted;
        return s;
    }

    fs::path dir_;
    fs::path saved_home_;
};

// ---- statuses ----------------------------------------------------------------

TEST_F(UnitsTest, StatusOldNewUnknownReplace) {
    EXPECT_EQ(open_text(10, "MISSING.DAT", Status::Old), kErrNotFound);
    EXPECT_FALSE(is_open(10));

    put("A.DAT", "old\n");
    EXPECT_EQ(open_text(10, "A.DAT", Status::New), kErrExists);
    EXPECT_EQ(open_text(10, "B.DAT", Status::New), kOk);
    EXPECT_TRUE(fs::exists(dir_ / "B.DAT"));
    EXPECT_EQ(close(10), kOk);

    // Unknown keeps what is there; Replace empties it.
    ASSERT_EQ(open_text(10, "A.DAT", Status::Unknown), kOk);
    EXPECT_EQ(read_all(10), std::vector<std::string>{"old"});
    ASSERT_EQ(open_text(10, "A.DAT", Status::Replace), kOk);
    EXPECT_EQ(file_size(10), 0);
    ASSERT_EQ(open_text(10, "C.DAT", Status::Unknown), kOk);
    EXPECT_TRUE(fs::exists(dir_ / "C.DAT"));
}

TEST_F(UnitsTest, ReopeningAUnitClosesTheFirstFile) {
    ASSERT_EQ(open_text(7, "FIRST.DAT", Status::Replace), kOk);
    ASSERT_EQ(write_line(7, "one"), kOk);
    ASSERT_EQ(open_text(7, "SECOND.DAT", Status::Replace), kOk);
    EXPECT_EQ(unit_path(7), dir_ / "SECOND.DAT");
    ASSERT_EQ(write_line(7, "two"), kOk);
    close(7);
    EXPECT_EQ(get("FIRST.DAT"), "one\n");
    EXPECT_EQ(get("SECOND.DAT"), "two\n");
}

TEST_F(UnitsTest, ExistingFileIsFoundInAnyLetterCase) {
    put("data/messages.ftn", "hello\n");
    EXPECT_TRUE(file_exists("DATA\\MESSAGES.FTN"));
    EXPECT_FALSE(file_exists("DATA\\NOSUCH.FTN"));
    EXPECT_FALSE(file_exists("DATA"));  // a folder is not a file
    EXPECT_FALSE(file_exists("   "));
    ASSERT_EQ(open_text(18, "DATA\\MESSAGES.FTN", Status::Old), kOk);
    EXPECT_EQ(read_all(18), std::vector<std::string>{"hello"});
    EXPECT_EQ(open_text(18, "DATA\\MESSAGES.FTN", Status::New), kErrExists);

    // A new file goes into the existing folder whatever its letter case.
    ASSERT_EQ(open_text(19, "DATA\\NEW.DAT", Status::New), kOk);
    EXPECT_EQ(unit_path(19), dir_ / "data" / "NEW.DAT");
}

TEST_F(UnitsTest, CloseWithDeleteAndScratch) {
    ASSERT_EQ(open_text(3, "GONE.DAT", Status::Replace), kOk);
    write_line(3, "x");
    EXPECT_EQ(close(3, true), kOk);
    EXPECT_FALSE(fs::exists(dir_ / "GONE.DAT"));
    EXPECT_EQ(close(3), kOk);  // closing an unconnected unit is no error

    // A scratch file lives in TMPDIR and leaves nothing behind.
    const fs::path tmp = dir_ / "tmp";
    fs::create_directories(tmp);
    const char* old_tmp = std::getenv("TMPDIR");
    std::string saved = old_tmp ? old_tmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    OpenSpec s;
    s.status = Status::Scratch;
    s.form = Form::Unformatted;
    const int st = open(4, s);
    if (old_tmp) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
    ASSERT_EQ(st, kOk);
    const std::array<char, 3> rec{'a', 'b', 'c'};
    ASSERT_EQ(write_unformatted(4, rec), kOk);
    ASSERT_EQ(rewind(4), kOk);
    std::vector<char> back;
    ASSERT_EQ(read_unformatted(4, back), kOk);
    EXPECT_EQ(std::string(back.begin(), back.end()), "abc");
    EXPECT_EQ(close(4), kOk);
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(UnitsTest, ReadOnlyUnitRefusesWrites) {
    put("GRID.DAT", std::string(16, 'g'));
    OpenSpec s = direct("GRID.DAT", 8, Form::Unformatted);
    s.status = Status::Old;
    s.read_only = true;
    ASSERT_EQ(open(4, s), kOk);
    std::array<char, 8> buf{};
    EXPECT_EQ(read_record(4, 2, buf), kOk);
    EXPECT_EQ(buf[7], 'g');
    EXPECT_EQ(write_record(4, 1, buf), kErrWrite);
    EXPECT_EQ(write_bytes(4, 0, buf), kErrWrite);
    EXPECT_EQ(get("GRID.DAT"), std::string(16, 'g'));
}

TEST_F(UnitsTest, WrongAccessAndUnconnectedUnits) {
    std::string line;
    std::array<char, 4> buf{};
    EXPECT_EQ(read_line(55, line), kErrNotOpen);
    EXPECT_EQ(write_line(55, "x"), kErrNotOpen);
    EXPECT_EQ(read_record(55, 1, buf), kErrNotOpen);
    EXPECT_EQ(rewind(55), kErrNotOpen);
    EXPECT_EQ(file_size(55), -1);

    ASSERT_EQ(open(56, direct("D.DAT", 4, Form::Formatted)), kOk);
    EXPECT_EQ(read_line(56, line), kErrBadAccess);
    EXPECT_EQ(backspace(56), kErrBadAccess);
    ASSERT_EQ(open_text(57, "T.DAT", Status::Replace), kOk);
    EXPECT_EQ(read_record(57, 1, buf), kErrBadAccess);
    std::vector<char> data;
    EXPECT_EQ(read_unformatted(57, data), kErrBadAccess);
    EXPECT_EQ(open(58, direct("E.DAT", 0, Form::Formatted)), kErrOpen);
}

// ---- sequential text ---------------------------------------------------------

TEST_F(UnitsTest, LinesWithCrLfAndALastLineWithoutEnd) {
    put("IN.TXT", "first\r\nsecond\n\nlast");
    ASSERT_EQ(open_text(1, "IN.TXT", Status::Old), kOk);
    EXPECT_EQ(read_all(1), (std::vector<std::string>{"first", "second", "", "last"}));
    std::string line = "unchanged";
    EXPECT_EQ(read_line(1, line), kEof);

    put("EMPTY.TXT", "");
    ASSERT_EQ(open_text(2, "EMPTY.TXT", Status::Old), kOk);
    EXPECT_EQ(read_line(2, line), kEof);
}

TEST_F(UnitsTest, LongLinesCrossTheReadAhead) {
    const std::string big(200000, 'x');
    put("BIG.TXT", big + "\nend\n");
    ASSERT_EQ(open_text(1, "BIG.TXT", Status::Old), kOk);
    EXPECT_EQ(read_all(1), (std::vector<std::string>{big, "end"}));

    // A line beyond 1 MiB is a read error, not an unbounded allocation.
    put("HUGE.TXT", std::string((1 << 20) + 10, 'y') + "\n");
    ASSERT_EQ(open_text(2, "HUGE.TXT", Status::Old), kOk);
    std::string line;
    EXPECT_EQ(read_line(2, line), kErrRead);
}

TEST_F(UnitsTest, WritingTruncatesAfterRewindReadOrBackspace) {
    struct Case {
        const char* name;
        int reads;       // lines read after the rewind
        int backspaces;  // then backspaces
        const char* expected;
    };
    const Case cases[] = {
        {"rewind", 0, 0, "X\n"},
        {"after one read", 1, 0, "L1\nX\n"},
        {"after reading all", 3, 0, "L1\nL2\nL3\nX\n"},
        {"after EOF and a backspace", 4, 1, "L1\nL2\nL3\nX\n"},
        {"after a backspace", 3, 1, "L1\nL2\nX\n"},
        {"after two backspaces", 3, 2, "L1\nX\n"},
        {"after EOF and two backspaces", 4, 2, "L1\nL2\nX\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(open_text(31, "CMDS.LST", Status::Replace), kOk);
        for (const char* l : {"L1", "L2", "L3"}) ASSERT_EQ(write_line(31, l), kOk);
        ASSERT_EQ(rewind(31), kOk);
        std::string line;
        for (int i = 0; i < c.reads; ++i) read_line(31, line);
        for (int i = 0; i < c.backspaces; ++i) ASSERT_EQ(backspace(31), kOk);
        ASSERT_EQ(write_line(31, "X"), kOk);
        ASSERT_EQ(close(31), kOk);
        EXPECT_EQ(get("CMDS.LST"), c.expected);
    }
}

TEST_F(UnitsTest, BackspaceRereadsTheLine) {
    put("B.TXT", "one\ntwo\nthree");
    ASSERT_EQ(open_text(1, "B.TXT", Status::Old), kOk);
    std::string line;
    EXPECT_EQ(backspace(1), kOk);  // at the start: no effect
    ASSERT_EQ(skip_lines(1, 2), kOk);
    ASSERT_EQ(backspace(1), kOk);
    ASSERT_EQ(read_line(1, line), kOk);
    EXPECT_EQ(line, "two");
    ASSERT_EQ(read_line(1, line), kOk);
    EXPECT_EQ(line, "three");
    // After the end of file one backspace stands before the end, the next
    // before the last line (which has no line end here).
    EXPECT_EQ(read_line(1, line), kEof);
    ASSERT_EQ(backspace(1), kOk);
    EXPECT_EQ(read_line(1, line), kEof);
    ASSERT_EQ(backspace(1), kOk);
    ASSERT_EQ(backspace(1), kOk);
    ASSERT_EQ(read_line(1, line), kOk);
    EXPECT_EQ(line, "three");
}

TEST_F(UnitsTest, AWriteThroughOneUnitIsSeenByAnotherOnTheSameFile) {
    put("SHARED.TXT", "a\nb\nc\n");
    ASSERT_EQ(open_text(1, "SHARED.TXT", Status::Old), kOk);
    ASSERT_EQ(open_text(2, "SHARED.TXT", Status::Old), kOk);
    std::string line;
    ASSERT_EQ(read_line(1, line), kOk);  // unit 1 has read ahead
    ASSERT_EQ(skip_lines(2, 1), kOk);
    ASSERT_EQ(write_line(2, "B"), kOk);  // the file is now "a\nB\n"
    ASSERT_EQ(read_line(1, line), kOk);
    EXPECT_EQ(line, "B");
    EXPECT_EQ(read_line(1, line), kEof);
}

TEST_F(UnitsTest, SkipLinesAndAppend) {
    put("S.TXT", "1\n2\n3\n");
    ASSERT_EQ(open_text(1, "S.TXT", Status::Old), kOk);
    std::string line;
    ASSERT_EQ(skip_lines(1, 2), kOk);
    ASSERT_EQ(read_line(1, line), kOk);
    EXPECT_EQ(line, "3");
    ASSERT_EQ(rewind(1), kOk);
    EXPECT_EQ(skip_lines(1, 4), kEof);
    EXPECT_EQ(skip_lines(1, 0), kOk);

    OpenSpec s;
    s.file = "S.TXT";
    s.append = true;
    ASSERT_EQ(open(1, s), kOk);
    ASSERT_EQ(write_line(1, "4"), kOk);
    close(1);
    EXPECT_EQ(get("S.TXT"), "1\n2\n3\n4\n");
}

// ---- direct records ----------------------------------------------------------

TEST_F(UnitsTest, DirectRecordsBeyondTheEndAndGaps) {
    ASSERT_EQ(open(29, direct("GRIDRCTY.DAT", 8, Form::Unformatted)), kOk);
    std::array<char, 8> buf{};
    EXPECT_EQ(read_record(29, 1, buf), kErrNoRecord);  // empty file
    const std::string abc = "abc";
    ASSERT_EQ(write_record(29, 3, abc), kOk);
    EXPECT_EQ(record_count(29), 3);
    EXPECT_EQ(get("GRIDRCTY.DAT"), std::string(16, '\0') + "abc" + std::string(5, '\0'));

    buf.fill('?');
    ASSERT_EQ(read_record(29, 2, buf), kOk);  // the gap reads as zeros
    EXPECT_EQ(std::string(buf.data(), 8), std::string(8, '\0'));
    EXPECT_EQ(read_record(29, 4, buf), kErrNoRecord);
    EXPECT_EQ(read_record(29, 0, buf), kErrNoRecord);
    EXPECT_EQ(write_record(29, 0, abc), kErrNoRecord);

    // A short buffer gets the first bytes; one longer than a record is refused.
    std::array<char, 2> head{};
    ASSERT_EQ(read_record(29, 3, head), kOk);
    EXPECT_EQ(std::string(head.data(), 2), "ab");
    std::array<char, 9> too_long{};
    EXPECT_EQ(read_record(29, 3, too_long), kErrRecordLength);
    EXPECT_EQ(write_record(29, 1, too_long), kErrRecordLength);
}

TEST_F(UnitsTest, PartialLastRecordReadsItsTailAsFill) {
    put("U.DAT", "12345678ABC");  // record 2 holds 3 of its 8 bytes
    ASSERT_EQ(open(60, direct("U.DAT", 8, Form::Unformatted)), kOk);
    EXPECT_EQ(record_count(60), 1);
    std::array<char, 8> buf{};
    buf.fill('?');
    ASSERT_EQ(read_record(60, 2, buf), kOk);
    EXPECT_EQ(std::string(buf.data(), 8), std::string("ABC") + std::string(5, '\0'));

    put("F.DAT", "12345678ABC");
    ASSERT_EQ(open(61, direct("F.DAT", 8, Form::Formatted)), kOk);
    ASSERT_EQ(read_record(61, 2, buf), kOk);
    EXPECT_EQ(std::string(buf.data(), 8), "ABC     ");
    // Formatted records are blank-filled when written.
    ASSERT_EQ(write_record(61, 1, std::string_view("xy")), kOk);
    close(61);
    EXPECT_EQ(get("F.DAT"), "xy      ABC");
}

// ---- unformatted sequential --------------------------------------------------

TEST_F(UnitsTest, UnformattedFramesRoundTrip) {
    ASSERT_EQ(open(291, unformatted("EXTRA.GRD")), kOk);
    const std::vector<std::string> recs = {"HGHT 500", "", std::string(300, 'z')};
    for (const std::string& r : recs) ASSERT_EQ(write_unformatted(291, r), kOk);
    ASSERT_EQ(rewind(291), kOk);
    std::vector<char> data;
    for (const std::string& r : recs) {
        ASSERT_EQ(read_unformatted(291, data), kOk);
        EXPECT_EQ(std::string(data.begin(), data.end()), r);
    }
    EXPECT_EQ(read_unformatted(291, data), kEof);
    // Backspace steps over one frame.
    ASSERT_EQ(backspace(291), kOk);
    ASSERT_EQ(backspace(291), kOk);
    ASSERT_EQ(read_unformatted(291, data), kOk);
    EXPECT_EQ(data.size(), 300U);
    close(291);
    const std::string bytes = get("EXTRA.GRD");
    EXPECT_EQ(bytes.substr(0, 16), std::string("\x08\0\0\0HGHT 500\x08\0\0\0", 16));
    EXPECT_EQ(bytes.size(), 8 + 8 + 8 + 308U);
    EXPECT_EQ(bytes.substr(24, 4), std::string("\x2c\x01\0\0", 4));  // 300, little-endian
}

TEST_F(UnitsTest, DamagedFramesAreReadErrors) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"lengths disagree", std::string("\x03\0\0\0abc\x04\0\0\0", 11)},
        {"data cut short", std::string("\x08\0\0\0abc", 7)},
        {"trailer missing", std::string("\x03\0\0\0abc", 7)},
        {"partial length word", std::string("\x03\0", 2)},
        {"huge length", std::string("\xff\xff\xff\x7f" "abcd", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("BAD.GRD", c.bytes);
        OpenSpec s = unformatted("BAD.GRD");
        s.status = Status::Old;
        ASSERT_EQ(open(9, s), kOk);
        std::vector<char> data;
        EXPECT_EQ(read_unformatted(9, data), kErrRead);
        close(9);
    }
}

// ---- binary ------------------------------------------------------------------

TEST_F(UnitsTest, BinaryBytesAtOffsets) {
    OpenSpec s;
    s.file = "PAGE.BIN";
    s.access = Access::Binary;
    s.form = Form::Unformatted;
    ASSERT_EQ(open(85, s), kOk);
    ASSERT_EQ(write_bytes(85, 4, std::string_view("data")), kOk);
    EXPECT_EQ(file_size(85), 8);
    std::array<char, 6> buf{};
    std::size_t got = 99;
    ASSERT_EQ(read_bytes(85, 0, buf, got), kOk);
    EXPECT_EQ(got, 6U);
    EXPECT_EQ(std::string(buf.data(), 6), std::string("\0\0\0\0da", 6));
    EXPECT_EQ(read_bytes(85, 6, buf, got), kEof);
    EXPECT_EQ(got, 2U);
    EXPECT_EQ(std::string(buf.data(), 2), "ta");
    EXPECT_EQ(read_bytes(85, -1, buf, got), kErrRead);
}

}  // namespace
}  // namespace zlv::io
