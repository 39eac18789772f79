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
#include "platform/system.h"
#include "platform/units.h"
#include "tests/common/temp_home.h"

namespace zlv::io {
namespace {

namespace fs = std::filesystem;

// Drives numbered file units through open, read, write, position and close calls, and checks both
// the returned status and the bytes that end up on disk. Each test works in its own temporary
// home; put and get reach the files directly, without going through a unit. Units buffer their
// bytes, so a test closes or flushes a unit before it compares what get returns with what was
// written. The later tests use sizes around the 64 KiB window, several units on one file, and a
// device that refuses every write.
class UnitsTest : public ::testing::Test {
protected:

    // An existing file is emptied first, and the stream closes at the end of the statement, so a
    // unit opened next finds all the bytes.
    void put(const std::string& name, const std::string& bytes) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // Sees only what has reached the file, not what a unit still buffers.
    std::string get(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Stops at the first status that is not kOk, so a read error ends the list just as the end of
    // file does. It leaves the unit after the end, which matters to a following backspace.
    std::vector<std::string> read_all(int unit) {
        std::vector<std::string> lines;
        std::string line;
        while (read_line(unit, line) == kOk) lines.push_back(line);
        return lines;
    }
    // The status keeps its default, which creates a missing file and keeps the content of an
    // existing one. The record length is in bytes.
    static OpenSpec direct(std::string file, int32_t recl, Form form) {
        OpenSpec s;
        s.file = std::move(file);
        s.access = Access::Direct;
        s.form = form;
        s.recl = recl;
        return s;
    }
    // Access stays at its default, which is sequential.
    static OpenSpec unformatted(std::string file) {
        OpenSpec s;
        s.file = std::move(file);
        s.form = Form::Unformatted;
        return s;
    }

    // Must stay declared before dir_, whose initializer calls it; members are initialized in the
    // order of declaration.
    test::TempHome home_{true};  // the tests lay out the folders themselves
    const fs::path dir_ = home_.dir();
};

// ---- statuses ----------------------------------------------------------------

TEST_F(UnitsTest, StatusOldNewUnknownReplace) {
    EXPECT_EQ(open_text(10, "MISSING.DAT", Status::Old), kErrNotFound);
    // A failed open leaves the unit unconnected.
    EXPECT_FALSE(is_open(10));

    put("A.DAT", "old\n");
    EXPECT_EQ(open_text(10, "A.DAT", Status::New), kErrExists);
    EXPECT_EQ(open_text(10, "B.DAT", Status::New), kOk);
    // The file exists as soon as it is opened, before anything is written or closed.
    EXPECT_TRUE(fs::exists(dir_ / "B.DAT"));
    EXPECT_EQ(close(10), kOk);

    // Unknown keeps what is there; Replace empties it.
    ASSERT_EQ(open_text(10, "A.DAT", Status::Unknown), kOk);
    EXPECT_EQ(read_all(10), std::vector<std::string>{"old"});
    // Unit 10 is still connected to the same file here; opening it again needs no close in
    // between.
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
    // The line was only buffered when the unit was reopened, so the implied close has to write it
    // out.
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
    // The check for an existing file ignores letter case too: the file on disk is
    // data/messages.ftn.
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
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old_tmp ? old_tmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    OpenSpec s;
    s.status = Status::Scratch;
    s.form = Form::Unformatted;
    const int st = open(4, s);
    // TMPDIR is put back before the status is asserted, so a failed open cannot leave the changed
    // value to later tests.
    if (old_tmp) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
    ASSERT_EQ(st, kOk);
    const std::array<char, 3> rec{'a', 'b', 'c'};
    ASSERT_EQ(write_unformatted(4, rec), kOk);
    ASSERT_EQ(rewind(4), kOk);
    std::vector<char> back;
    ASSERT_EQ(read_unformatted(4, back), kOk);
    EXPECT_EQ(std::string(back.begin(), back.end()), "abc");
    EXPECT_EQ(close(4), kOk);
    // The folder was created empty and the unit is closed, so any entry left would be the scratch
    // file.
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(UnitsTest, ReadOnlyUnitRefusesWrites) {
    // Two records of 8 bytes; record 2 is bytes 8 to 15.
    put("GRID.DAT", std::string(16, 'g'));
    OpenSpec s = direct("GRID.DAT", 8, Form::Unformatted);
    s.status = Status::Old;
    s.read_only = true;
    ASSERT_EQ(open(4, s), kOk);
    std::array<char, 8> buf{};
    EXPECT_EQ(read_record(4, 2, buf), kOk);
    EXPECT_EQ(buf[7], 'g');
    // The refusal comes from the write call itself, not later from a flush or close.
    EXPECT_EQ(write_record(4, 1, buf), kErrWrite);
    EXPECT_EQ(write_bytes(4, 0, buf), kErrWrite);
    EXPECT_EQ(get("GRID.DAT"), std::string(16, 'g'));
}

TEST_F(UnitsTest, WrongAccessAndUnconnectedUnits) {
    std::string line;
    std::array<char, 4> buf{};
    // Unit 55 is never opened in this test. File_size has no status to return, so it answers -1
    // instead.
    EXPECT_EQ(read_line(55, line), kErrNotOpen);
    EXPECT_EQ(write_line(55, "x"), kErrNotOpen);
    EXPECT_EQ(read_record(55, 1, buf), kErrNotOpen);
    EXPECT_EQ(rewind(55), kErrNotOpen);
    EXPECT_EQ(file_size(55), -1);

    ASSERT_EQ(open(56, direct("D.DAT", 4, Form::Formatted)), kOk);
    // A call that does not fit the unit's access is refused with its own status, distinct from
    // that of an unconnected unit.
    EXPECT_EQ(read_line(56, line), kErrBadAccess);
    EXPECT_EQ(backspace(56), kErrBadAccess);
    ASSERT_EQ(open_text(57, "T.DAT", Status::Replace), kOk);
    EXPECT_EQ(read_record(57, 1, buf), kErrBadAccess);
    std::vector<char> data;
    EXPECT_EQ(read_unformatted(57, data), kErrBadAccess);
    // Direct access needs a record length above zero, because record positions are computed from
    // it.
    EXPECT_EQ(open(58, direct("E.DAT", 0, Form::Formatted)), kErrOpen);
}

// ---- sequential text ---------------------------------------------------------

TEST_F(UnitsTest, LinesWithCrLfAndALastLineWithoutEnd) {
    // A carriage return before the line feed is dropped, an empty line comes back as an empty
    // string, and the last line counts although it has no line end.
    put("IN.TXT", "first\r\nsecond\n\nlast");
    ASSERT_EQ(open_text(1, "IN.TXT", Status::Old), kOk);
    EXPECT_EQ(read_all(1), (std::vector<std::string>{"first", "second", "", "last"}));
    std::string line = "unchanged";
    // read_all has already met the end once; reading again reports it again.
    EXPECT_EQ(read_line(1, line), kEof);

    put("EMPTY.TXT", "");
    ASSERT_EQ(open_text(2, "EMPTY.TXT", Status::Old), kOk);
    // An empty file holds no line at all, not one empty line.
    EXPECT_EQ(read_line(2, line), kEof);
}

TEST_F(UnitsTest, LongLinesCrossTheReadAhead) {
    // 200000 bytes span more than three windows of 65536, so the line has to be pieced together
    // from several fills.
    const std::string big(200000, 'x');
    put("BIG.TXT", big + "\nend\n");
    ASSERT_EQ(open_text(1, "BIG.TXT", Status::Old), kOk);
    EXPECT_EQ(read_all(1), (std::vector<std::string>{big, "end"}));

    // A line beyond 1 MiB is a read error, not an unbounded allocation.
    put("HUGE.TXT", std::string((1 << 20) + 10, 'y') + "\n");
    // The line is 1048576 + 10 bytes long, just over the limit.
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
    // A write goes to the current position and ends the file there. After three reads one
    // backspace returns to the start of L3, so X replaces it. After four reads the unit has met
    // the end of file, and the first backspace only undoes that, so X lands after L3; it takes a
    // second one to replace L3.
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
        // Replace gives every case the same empty starting file.
        ASSERT_EQ(open_text(31, "CMDS.LST", Status::Replace), kOk);
        for (const char* l : {"L1", "L2", "L3"}) ASSERT_EQ(write_line(31, l), kOk);
        ASSERT_EQ(rewind(31), kOk);
        std::string line;
        // The status is not checked, because the fourth read is meant to return kEof.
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
    // The unit stands before "three" after the skip, so one step back is the start of "two".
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
    // The read above met the end of file again, so two steps are needed once more: one for the
    // end, one for the line.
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
    // Unit 2 stands at byte 2 after its skip. Its write cuts off "b" and "c" there, while unit 1
    // still holds them in its read-ahead and must drop them.
    ASSERT_EQ(write_line(2, "B"), kOk);  // the file is now "a\nB\n"
    ASSERT_EQ(read_line(1, line), kOk);
    EXPECT_EQ(line, "B");
    // The old "c" must not turn up from the read-ahead.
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
    // The file has three lines, so the fourth skip meets the end.
    EXPECT_EQ(skip_lines(1, 4), kEof);
    // Skipping nothing succeeds even after the end of file.
    EXPECT_EQ(skip_lines(1, 0), kOk);

    OpenSpec s;
    s.file = "S.TXT";
    s.append = true;
    // Append starts at the end of the file, so the first write adds a line instead of truncating
    // at the start.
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
    // Record 3 starts at byte (3 - 1) * 8 = 16. The gap before it becomes 16 zero bytes and the 3
    // bytes given are filled with zeros to 8, which makes 24 bytes or 3 records.
    ASSERT_EQ(write_record(29, 3, abc), kOk);
    EXPECT_EQ(record_count(29), 3);
    ASSERT_EQ(flush(29), kOk);  // the record reaches the file
    EXPECT_EQ(get("GRIDRCTY.DAT"), std::string(16, '\0') + "abc" + std::string(5, '\0'));

    buf.fill('?');
    ASSERT_EQ(read_record(29, 2, buf), kOk);  // the gap reads as zeros
    EXPECT_EQ(std::string(buf.data(), 8), std::string(8, '\0'));
    // Record 4 would start at byte 24, which is the end of the file, so there is nothing to read.
    EXPECT_EQ(read_record(29, 4, buf), kErrNoRecord);
    // Records are numbered from 1.
    EXPECT_EQ(read_record(29, 0, buf), kErrNoRecord);
    EXPECT_EQ(write_record(29, 0, abc), kErrNoRecord);

    // A short buffer gets the first bytes; one longer than a record is refused.
    std::array<char, 2> head{};
    ASSERT_EQ(read_record(29, 3, head), kOk);
    EXPECT_EQ(std::string(head.data(), 2), "ab");
    // One byte more than the record length of 8.
    std::array<char, 9> too_long{};
    EXPECT_EQ(read_record(29, 3, too_long), kErrRecordLength);
    EXPECT_EQ(write_record(29, 1, too_long), kErrRecordLength);
}

TEST_F(UnitsTest, PartialLastRecordReadsItsTailAsFill) {
    put("U.DAT", "12345678ABC");  // record 2 holds 3 of its 8 bytes
    ASSERT_EQ(open(60, direct("U.DAT", 8, Form::Unformatted)), kOk);
    // Only whole records count: 11 bytes / 8 gives 1, although record 2 can still be read.
    EXPECT_EQ(record_count(60), 1);
    std::array<char, 8> buf{};
    buf.fill('?');
    ASSERT_EQ(read_record(60, 2, buf), kOk);
    // The missing bytes overwrite the '?' marks, so the caller never sees its old buffer content.
    // Unformatted units fill with zeros, formatted ones with blanks.
    EXPECT_EQ(std::string(buf.data(), 8), std::string("ABC") + std::string(5, '\0'));

    put("F.DAT", "12345678ABC");
    ASSERT_EQ(open(61, direct("F.DAT", 8, Form::Formatted)), kOk);
    ASSERT_EQ(read_record(61, 2, buf), kOk);
    EXPECT_EQ(std::string(buf.data(), 8), "ABC     ");
    // Formatted records are blank-filled when written.
    ASSERT_EQ(write_record(61, 1, std::string_view("xy")), kOk);
    close(61);
    // Writing record 1 fills only that record; the partial record 2 keeps its 3 bytes, and the
    // file is not padded to 16.
    EXPECT_EQ(get("F.DAT"), "xy      ABC");
}

// ---- unformatted sequential --------------------------------------------------

TEST_F(UnitsTest, UnformattedFramesRoundTrip) {
    ASSERT_EQ(open(291, unformatted("EXTRA.GRD")), kOk);
    // The empty record has to come back as a record of its own and not as the end of file.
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
    // A frame is the length as 4 bytes, the data, and the length again: 4 + 8 + 4 = 16. The
    // explicit count keeps the zero bytes in the literal.
    EXPECT_EQ(bytes.substr(0, 16), std::string("\x08\0\0\0HGHT 500\x08\0\0\0", 16));
    // The frames take 16, 8 and 308 bytes, 332 in all.
    EXPECT_EQ(bytes.size(), 8 + 8 + 8 + 308U);
    // The third frame starts at 16 + 8 = 24. 300 is 0x12C, so the low byte 2C comes first.
    EXPECT_EQ(bytes.substr(24, 4), std::string("\x2c\x01\0\0", 4));  // 300, little-endian
}

TEST_F(UnitsTest, DamagedFramesAreReadErrors) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Only a file that ends exactly between two frames is at its end; two bytes of a length word
    // are already an error. The huge length is 0x7FFFFFFF with 4 bytes behind it. Its literal is
    // split because the hex escape would otherwise take the letters "abcd" as further digits.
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
    // Writing at offset 4 of an empty file leaves bytes 0 to 3 as zeros and makes the size 4 + 4 =
    // 8.
    ASSERT_EQ(write_bytes(85, 4, std::string_view("data")), kOk);
    EXPECT_EQ(file_size(85), 8);
    std::array<char, 6> buf{};
    // An impossible count, so a call that does not set it is noticed.
    std::size_t got = 99;
    ASSERT_EQ(read_bytes(85, 0, buf, got), kOk);
    EXPECT_EQ(got, 6U);
    EXPECT_EQ(std::string(buf.data(), 6), std::string("\0\0\0\0da", 6));
    // A short read reports kEof but still delivers what there was: from offset 6 of 8 only 2 of
    // the 6 bytes asked for. Callers must go by the count, not by the status alone.
    EXPECT_EQ(read_bytes(85, 6, buf, got), kEof);
    EXPECT_EQ(got, 2U);
    EXPECT_EQ(std::string(buf.data(), 2), "ta");
    EXPECT_EQ(read_bytes(85, -1, buf, got), kErrRead);
}

// ---- buffering ---------------------------------------------------------------
// Units hold a 64 KiB window of their file; these cases cross its edges,
// share files between units and make the file system refuse the bytes.

std::string frame(const std::string& data) {
    std::string len(4, '\0');
    for (int i = 0; i < 4; ++i) len[std::size_t(i)] = char((data.size() >> (8 * i)) & 0xFF);
    return len + data + len;
}

TEST_F(UnitsTest, WritesReadBackOnTheSameUnitBeforeTheyReachTheFile) {
    // Records of many sizes across several windows, one longer than a window.
    std::vector<std::string> recs;
    // Lengths run from 0 to 36 and letters from a to z, so neighbouring records differ in both and
    // a slipped position shows up. Empty records are among them.
    for (int i = 0; i < 6000; ++i) recs.emplace_back(std::size_t(i % 37), char('a' + i % 26));
    // The long record sits in the middle, so small buffered records come both before and after it
    // and the order of the bytes is tested. With the frames, the file comes to 255915 bytes,
    // nearly four windows.
    recs.insert(recs.begin() + 3000, std::string(100000, 'L'));
    ASSERT_EQ(open(40, unformatted("MANY.GRD")), kOk);
    for (const std::string& r : recs) ASSERT_EQ(write_unformatted(40, r), kOk);
    ASSERT_EQ(rewind(40), kOk);
    std::vector<char> data;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        ASSERT_EQ(read_unformatted(40, data), kOk) << "record " << i;
        // Stops at the first wrong record, since after a lost position thousands more could fail.
        ASSERT_EQ(std::string(data.begin(), data.end()), recs[i]) << "record " << i;
    }
    EXPECT_EQ(read_unformatted(40, data), kEof);
    ASSERT_EQ(close(40), kOk);
    std::string expected;
    for (const std::string& r : recs) expected += frame(r);
    EXPECT_EQ(get("MANY.GRD"), expected);

    // Text: the lines just written are stepped back over and read again.
    ASSERT_EQ(open_text(41, "LOG.TXT", Status::Replace), kOk);
    for (const char* l : {"one", "two", "three"}) ASSERT_EQ(write_line(41, l), kOk);
    // No read has met the end here, so both steps count as lines: back over "three", then over
    // "two".
    ASSERT_EQ(backspace(41), kOk);
    ASSERT_EQ(backspace(41), kOk);
    std::string line;
    ASSERT_EQ(read_line(41, line), kOk);
    EXPECT_EQ(line, "two");

    // Direct and binary: a record and bytes far behind the window come back,
    // the gaps as zeros.
    ASSERT_EQ(open(42, direct("REC.DAT", 1000, Form::Unformatted)), kOk);
    ASSERT_EQ(write_record(42, 1, std::string_view("first")), kOk);
    // Record 200 starts at byte 199000, far outside the window that holds record 1, so that record
    // must be written out before the window moves.
    ASSERT_EQ(write_record(42, 200, std::string_view("far")), kOk);
    std::array<char, 1000> rec{};
    ASSERT_EQ(read_record(42, 1, rec), kOk);
    EXPECT_EQ(std::string(rec.data(), 6), std::string("first\0", 6));
    // The buffer still holds "first", so a read of the gap has to overwrite it with zeros.
    ASSERT_EQ(read_record(42, 100, rec), kOk);
    EXPECT_EQ(rec, (std::array<char, 1000>{}));
    EXPECT_EQ(record_count(42), 200);
    OpenSpec bin;
    bin.file = "RAW.BIN";
    bin.access = Access::Binary;
    bin.form = Form::Unformatted;
    ASSERT_EQ(open(43, bin), kOk);
    ASSERT_EQ(write_bytes(43, 70000, std::string_view("xyz")), kOk);
    EXPECT_EQ(file_size(43), 70003);
    std::array<char, 5> bytes{};
    std::size_t got = 0;
    // The file ends at 70003, so only 4 of the 5 bytes exist: one zero from the gap and "xyz".
    ASSERT_EQ(read_bytes(43, 69999, bytes, got), kEof);
    EXPECT_EQ(std::string(bytes.data(), got), std::string("\0xyz", 4));
    // A read longer than the window, through this unit and another one,
    // takes the bytes still buffered.
    ASSERT_EQ(write_bytes(43, 10, std::string_view("head")), kOk);
    std::vector<char> whole(100000, '?');
    ASSERT_EQ(read_bytes(43, 0, whole, got), kEof);
    EXPECT_EQ(got, 70003U);
    EXPECT_EQ(std::string(whole.data() + 10, 4), "head");
    ASSERT_EQ(open(44, bin), kOk);
    // Unit 44 is already open when unit 43 writes, so its read has to pick up bytes that another
    // unit still buffers.
    ASSERT_EQ(write_bytes(43, 20, std::string_view("more")), kOk);
    ASSERT_EQ(read_bytes(44, 0, whole, got), kEof);
    EXPECT_EQ(std::string(whole.data() + 20, 4), "more");
}

TEST_F(UnitsTest, WritingPastTheEndLeavesZerosWhateverTheWindowHeld) {
    // The window first holds the file's 'A's, then only its last 10 bytes.
    put("TAIL.BIN", std::string(65546, 'A'));
    OpenSpec bin;
    bin.file = "TAIL.BIN";
    bin.access = Access::Binary;
    bin.form = Form::Unformatted;
    ASSERT_EQ(open(45, bin), kOk);
    std::array<char, 10> buf{};
    std::size_t got = 0;
    ASSERT_EQ(read_bytes(45, 0, buf, got), kOk);
    // Loads only 10 bytes, so the rest of the window memory may still hold 'A's from the first
    // read. Those must not end up in the gap.
    ASSERT_EQ(read_bytes(45, 65536, buf, got), kOk);
    // This is 90 bytes past the end at 65546. The gap must be zeros in the buffer and in the file.
    ASSERT_EQ(write_bytes(45, 65636, std::string_view("x")), kOk);
    // 90 gap bytes and the "x". The '?' fill below shows any byte the read leaves untouched.
    std::array<char, 91> gap{};
    gap.fill('?');
    ASSERT_EQ(read_bytes(45, 65546, gap, got), kOk);
    EXPECT_EQ(std::string(gap.data(), gap.size()), std::string(90, '\0') + "x");
    ASSERT_EQ(close(45), kOk);
    EXPECT_EQ(get("TAIL.BIN"), std::string(65546, 'A') + std::string(90, '\0') + "x");
}

TEST_F(UnitsTest, DirectRecordsOverwrittenInTheMiddle) {
    // 20 records of 10000 bytes: the file is three windows long.
    constexpr int32_t kRecl = 10000;
    std::string expected;
    // Each record is filled with its own letter, A to T, so data from a wrong position is
    // recognised.
    for (int k = 0; k < 20; ++k) expected += std::string(kRecl, char('A' + k));
    put("BIG.DAT", expected);
    ASSERT_EQ(open(50, direct("BIG.DAT", kRecl, Form::Unformatted)), kOk);
    std::vector<char> rec(kRecl);
    struct Step {
        int32_t read_first;           // read before the writes (moves the window)
        std::vector<int32_t> writes;  // records overwritten with their number as text
    };
    // The read decides where the window lies, and the writes then fall far behind it, next to it
    // or far ahead of it; the last step writes twice, backwards. Record 10 is written in two steps
    // from different sides. Records 1 and 20 must not be written, because the check below reads
    // the neighbours on both sides.
    const Step steps[] = {{20, {3}}, {3, {4}}, {4, {19}}, {1, {10}}, {12, {10}}, {1, {5, 2}}};
    for (const Step& st : steps) {
        ASSERT_EQ(read_record(50, st.read_first, rec), kOk);
        EXPECT_EQ(std::string(rec.begin(), rec.end()),
                  expected.substr(std::size_t(kRecl) * std::size_t(st.read_first - 1), kRecl));
        for (int32_t w : st.writes) {
            const std::string text = "rec " + std::to_string(w);
            ASSERT_EQ(write_record(50, w, text), kOk);
            // The expected string follows each write, with the rest of the record zeroed as on an
            // unformatted unit. Later steps compare against this updated string.
            expected.replace(std::size_t(kRecl) * std::size_t(w - 1), kRecl,
                             text + std::string(kRecl - text.size(), '\0'));
        }
        for (int32_t w : st.writes) {
            // The neighbours are read too, since a write at a wrong offset or of a wrong length
            // would damage them.
            for (int32_t r : {w - 1, w, w + 1}) {
                ASSERT_EQ(read_record(50, r, rec), kOk);
                EXPECT_EQ(std::string(rec.begin(), rec.end()),
                          expected.substr(std::size_t(kRecl) * std::size_t(r - 1), kRecl))
                    << "record " << r << " after writing " << w;
            }
        }
    }
    EXPECT_EQ(record_count(50), 20);
    ASSERT_EQ(close(50), kOk);
    EXPECT_EQ(get("BIG.DAT"), expected);
}

TEST_F(UnitsTest, TwoUnitsOnOneFileSeeEachOthersWrites) {
    // Text: a reader on the file the run log writes.
    ASSERT_EQ(open_text(60, "RUN.LOG", Status::Replace), kOk);
    for (const char* l : {"1", "2", "3"}) ASSERT_EQ(write_line(60, l), kOk);
    ASSERT_EQ(open_text(61, "RUN.LOG", Status::Old), kOk);
    // Unit 60 is neither flushed nor closed, so the reader must be given lines that may still be
    // in the other unit's buffer.
    EXPECT_EQ(read_all(61), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_EQ(write_line(60, "4"), kOk);
    std::string line;
    // Unit 61 has already met the end of file. That state must not stick once the file has grown.
    ASSERT_EQ(read_line(61, line), kOk);
    EXPECT_EQ(line, "4");

    // Direct: a shared read-only unit beside a writing one; both writing.
    ASSERT_EQ(open(62, direct("CACHE.DAT", 4, Form::Unformatted)), kOk);
    OpenSpec ro = direct("CACHE.DAT", 4, Form::Unformatted);
    ro.read_only = true;
    // Unit 62 has created the file, so the read-only unit finds one to open, though it has no
    // records yet.
    ASSERT_EQ(open(63, ro), kOk);
    std::array<char, 4> buf{};
    EXPECT_EQ(read_record(63, 1, buf), kErrNoRecord);
    ASSERT_EQ(write_record(62, 1, std::string_view("aaaa")), kOk);
    ASSERT_EQ(read_record(63, 1, buf), kOk);
    EXPECT_EQ(std::string(buf.data(), 4), "aaaa");
    ASSERT_EQ(write_record(62, 1, std::string_view("bbbb")), kOk);  // unit 63 holds the old bytes
    ASSERT_EQ(read_record(63, 1, buf), kOk);
    EXPECT_EQ(std::string(buf.data(), 4), "bbbb");
    ASSERT_EQ(open(64, direct("CACHE.DAT", 4, Form::Unformatted)), kOk);
    // Unit 62 last wrote record 1 and must now also notice a record added by someone else.
    ASSERT_EQ(write_record(64, 2, std::string_view("cccc")), kOk);
    ASSERT_EQ(read_record(62, 2, buf), kOk);
    EXPECT_EQ(std::string(buf.data(), 4), "cccc");
    ASSERT_EQ(write_record(62, 3, std::string_view("dddd")), kOk);
    // Units 63 and 64 did not write record 3, yet both count it: 12 bytes / 4 = 3.
    EXPECT_EQ(record_count(63), 3);
    EXPECT_EQ(record_count(64), 3);
    // No close may write back an outdated copy of a record that another unit changed.
    for (int u : {62, 63, 64}) EXPECT_EQ(close(u), kOk);
    EXPECT_EQ(get("CACHE.DAT"), "bbbbccccdddd");

    // A second unit that replaces the file empties what the first one wrote.
    ASSERT_EQ(open_text(65, "TWICE.TXT", Status::Replace), kOk);
    ASSERT_EQ(write_line(65, "first"), kOk);
    ASSERT_EQ(open_text(66, "TWICE.TXT", Status::Replace), kOk);
    EXPECT_EQ(file_size(66), 0);
    ASSERT_EQ(write_line(66, "second"), kOk);
    // Unit 65 closes first and must not bring back "first", which was discarded when unit 66
    // replaced the file.
    EXPECT_EQ(close(65), kOk);
    EXPECT_EQ(close(66), kOk);
    EXPECT_EQ(get("TWICE.TXT"), "second\n");
}

TEST_F(UnitsTest, TruncationOfFilesLongerThanTheWindow) {
    std::string lines;
    // The lines add up to 208890 bytes, more than three windows.
    for (int i = 0; i < 20000; ++i) lines += "line " + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        Status status;
        int skip;                // lines read before the write
        bool rewind_first;
        const char* expected_head;  // the file: these lines, then "X"
    };
    // Three lines of 7 bytes put the write at byte 21 in the second case, and the file ends at 23.
    // In the last case, reading 15000 lines moves the window to about byte 153890 before the
    // rewind takes the unit back to 0.
    const Case cases[] = {
        {"reopened and written at once", Status::Unknown, 0, false, ""},
        {"after three reads", Status::Old, 3, false, "line 0\nline 1\nline 2\n"},
        {"after reading far and a rewind", Status::Old, 15000, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("LONG.TXT", lines);
        ASSERT_EQ(open_text(70, "LONG.TXT", c.status), kOk);
        ASSERT_EQ(skip_lines(70, c.skip), kOk);
        if (c.rewind_first) {
            ASSERT_EQ(rewind(70), kOk);
        }
        ASSERT_EQ(write_line(70, "X"), kOk);
        const std::string expected = std::string(c.expected_head) + "X\n";
        // The size has to be right before the close, while the new line may still be buffered and
        // the old tail still be on disk.
        EXPECT_EQ(file_size(70), int64_t(expected.size()));
        // Read back through the same unit: nothing of the old tail is left.
        ASSERT_EQ(rewind(70), kOk);
        std::string back;
        // read_all returns lines without their ends, so they are put back for the comparison.
        for (const std::string& l : read_all(70)) back += l + "\n";
        EXPECT_EQ(back, expected);
        ASSERT_EQ(close(70), kOk);
        EXPECT_EQ(get("LONG.TXT"), expected);
    }

    // Unformatted: the last record replaced after a backspace.
    ASSERT_EQ(open(71, unformatted("FRAMES.GRD")), kOk);
    for (const char* r : {"one", "two", "three"}) ASSERT_EQ(write_unformatted(71, std::string_view(r)), kOk);
    ASSERT_EQ(backspace(71), kOk);
    // The new frame has 9 bytes where the old one had 13, so the file must be cut after it or 4
    // old bytes would remain.
    ASSERT_EQ(write_unformatted(71, std::string_view("3")), kOk);
    ASSERT_EQ(close(71), kOk);
    EXPECT_EQ(get("FRAMES.GRD"), frame("one") + frame("two") + frame("3"));
}

TEST_F(UnitsTest, AFailedWriteIsReportedWhereTheCallerChecks) {
    // /dev/full takes no byte: every write to it fails (ENOSPC).
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The link gives the device a name inside the home folder, so the units open it like any other
    // file.
    fs::create_symlink("/dev/full", dir_ / "FULL.DAT");
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer type, so calls with
        // different signatures fit in one table.
        int (*check)(int unit);  // the call that writes the buffered bytes out
    };
    const Case cases[] = {
        {"flush", [](int u) { return flush(u); }},
        {"rewind", [](int u) { return rewind(u); }},
        {"backspace", [](int u) { return backspace(u); }},
        {"close", [](int u) { return close(u); }},
        {"a write that fills the window",
         [](int u) {
             // Each line takes 81 bytes, so the window is full after some 800 lines, long before
             // the loop ends. The loop hands back the first bad status.
             for (int i = 0; i < 10000; ++i)
                 if (int st = write_line(u, std::string(80, 'w')); st != kOk) return st;
             return kOk;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(open_text(80, "FULL.DAT", Status::Old), kOk);
        // The write succeeds because the bytes only go to the buffer; a caller learns of the loss
        // from a later call.
        ASSERT_EQ(write_line(80, "lost"), kOk);  // buffered
        EXPECT_EQ(c.check(80), kErrWrite);
        // After the close case the unit may be unconnected, and the calls below would then report
        // kErrNotOpen instead.
        if (is_open(80)) {
            // The unit stays failed: later writes and the close say so.
            EXPECT_EQ(write_line(80, "more"), kErrWrite);
            EXPECT_EQ(flush(80), kErrWrite);
            // The close reports the failure but must still release the unit, because the next case
            // opens number 80 again.
            EXPECT_EQ(close(80), kErrWrite);
        }
    }

    // A record longer than the window fails at once; direct records at close.
    ASSERT_EQ(open(81, unformatted("FULL.DAT")), kOk);
    // 100000 bytes do not fit in the window, so the data goes to the file within this call and the
    // error appears at once.
    EXPECT_EQ(write_unformatted(81, std::string(100000, 'u')), kErrWrite);
    EXPECT_EQ(close(81), kErrWrite);
    ASSERT_EQ(open(82, direct("FULL.DAT", 8, Form::Unformatted)), kOk);
    // One 8-byte record fits in the buffer, so only the close can report the failure; ignoring its
    // status would hide the loss.
    ASSERT_EQ(write_record(82, 1, std::string_view("rec")), kOk);
    EXPECT_EQ(close(82), kErrWrite);
}

TEST_F(UnitsTest, CommandsSeeWhatUnitsWroteAndUnitsSeeWhatCommandsWrote) {
    ASSERT_EQ(open_text(90, "SRC.TXT", Status::Replace), kOk);
    for (const char* l : {"a", "b"}) ASSERT_EQ(write_line(90, l), kOk);
    // Unit 90 is still open and its two lines may be buffered, so they must be written out before
    // the command copies the file.
    EXPECT_EQ(plat::sys_run_command("COPY SRC.TXT DST.TXT >NUL"), 0);
    EXPECT_EQ(get("DST.TXT"), "a\nb\n");

    put("LIST.DAT", "old listing\n");
    ASSERT_EQ(open_text(91, "LIST.DAT", Status::Old), kOk);
    std::string line;
    ASSERT_EQ(read_line(91, line), kOk);  // the unit has read the file ahead
    // The command replaces the file under an open unit. What the unit has read ahead is then out
    // of date and must be dropped, or the old listing would come back after the rewind.
    EXPECT_EQ(plat::sys_run_command("DIR *.TXT /b /o > LIST.DAT"), 0);
    ASSERT_EQ(rewind(91), kOk);
    // The names come sorted, and LIST.DAT is missing because it does not match *.TXT.
    EXPECT_EQ(read_all(91), (std::vector<std::string>{"DST.TXT", "SRC.TXT"}));
}

TEST_F(UnitsTest, BufferedBytesReachTheFileWhenTheProcessEnds) {
    // The block runs in a child process, so the exit does not end the test program and unit 95
    // stays unconnected in the parent. std::exit runs exit handlers and static destructors but not
    // the destructors of local objects, so the final flush has to hang on one of the first two.
    EXPECT_EXIT(
        {
            open_text(95, "END.TXT", Status::Replace);
            write_line(95, "last words");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Read by the parent after the child has ended, so the line can only have come through the
    // file.
    EXPECT_EQ(get("END.TXT"), "last words\n");
}

}  // namespace
}  // namespace zlv::io
