// Keyboard: terminal escape sequences to scan codes, the scripted, piped,
// terminal and window sources, and ended sources that never block.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/keyboard.h"

namespace zlv::plat {
namespace {

using namespace std::chrono_literals;

// Tests keyboard input in two layers: the decoder that turns terminal bytes into key bytes, and
// the sources that deliver those bytes one at a time. The decoder tests are tables of input and
// expected output, with a flag telling whether more input may follow. The source tests select a
// script, window, pipe or terminal and read through get_within, which sets a time limit on each
// blocking read. The selected source is shared by the whole process, so each test chooses its own
// before reading. This helper builds strings from byte values, including NUL and values above 127.
std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

// Passing true says that no more input will come, so the decoder must settle every byte, even a
// lone Esc or half a sequence, and report all of them as used.
std::string decode_all(std::string_view in) {
    std::string out;
    EXPECT_EQ(decode_terminal_keys(in, true, out), in.size()) << "input not fully used";
    return out;
}

// The strings are std::string because a key may contain a NUL byte, which would cut a C string
// short; what only labels a failing row.
struct KeyRow {
    const char* what;
    std::string in;
    std::string out;
};

TEST(TerminalKeys, SequencesGiveScanCodes) {
    // A special key becomes two bytes, a prefix and a code. The prefix is 224 for the cursor
    // block, F11 and F12, and 0 for F1 to F10, their shifted forms, Shift+Tab and Alt with a
    // letter. Several sequences may lead to the same key. Literals such as "\x1b" "a" are split
    // because a hex escape would otherwise swallow the following a.
    const std::vector<KeyRow> rows = {
        {"Up", "\x1b[A", bytes({224, 72})},
        {"Down", "\x1b[B", bytes({224, 80})},
        {"Right", "\x1b[C", bytes({224, 77})},
        {"Left", "\x1b[D", bytes({224, 75})},
        {"Up, application mode", "\x1bOA", bytes({224, 72})},
        {"Home CSI H", "\x1b[H", bytes({224, 71})},
        {"Home 1~", "\x1b[1~", bytes({224, 71})},
        {"Home SS3", "\x1bOH", bytes({224, 71})},
        {"End CSI F", "\x1b[F", bytes({224, 79})},
        {"End 4~", "\x1b[4~", bytes({224, 79})},
        {"End SS3", "\x1bOF", bytes({224, 79})},
        {"Insert", "\x1b[2~", bytes({224, 82})},
        {"Delete", "\x1b[3~", bytes({224, 83})},
        {"PgUp", "\x1b[5~", bytes({224, 73})},
        {"PgDn", "\x1b[6~", bytes({224, 81})},
        {"F1 SS3", "\x1bOP", bytes({0, 59})},
        {"F4 SS3", "\x1bOS", bytes({0, 62})},
        {"F1 11~", "\x1b[11~", bytes({0, 59})},
        {"F4 14~", "\x1b[14~", bytes({0, 62})},
        {"F1 Linux console", "\x1b[[A", bytes({0, 59})},
        {"F5", "\x1b[15~", bytes({0, 63})},
        {"F6", "\x1b[17~", bytes({0, 64})},
        {"F7", "\x1b[18~", bytes({0, 65})},
        {"F8", "\x1b[19~", bytes({0, 66})},
        {"F9", "\x1b[20~", bytes({0, 67})},
        {"F10", "\x1b[21~", bytes({0, 68})},
        {"F11", "\x1b[23~", bytes({224, 133})},
        {"F12", "\x1b[24~", bytes({224, 134})},
        {"Shift+F1", "\x1b[1;2P", bytes({0, 84})},
        {"Shift+F4", "\x1b[1;2S", bytes({0, 87})},
        {"Shift+F5", "\x1b[15;2~", bytes({0, 88})},
        {"Shift+F6", "\x1b[17;2~", bytes({0, 89})},
        {"Shift+F10", "\x1b[21;2~", bytes({0, 93})},
        {"Shift+Tab", "\x1b[Z", bytes({0, 15})},
        {"Alt+A", "\x1b" "a", bytes({0, 30})},
        {"Alt+Z upper", "\x1bZ", bytes({0, 44})},
        {"Alt+M", "\x1bm", bytes({0, 50})},
        {"Esc alone", "\x1b", bytes({27})},
        {"Esc Esc", "\x1b\x1b", bytes({27, 27})},
        {"Esc then Up", "\x1b\x1b[A", bytes({27, 224, 72})},
        {"CR", "\r", bytes({13})},
        {"LF", "\n", bytes({13})},
        {"DEL is Backspace", "\x7f", bytes({8})},
        {"Tab and Backspace pass", "\t\b", bytes({9, 8})},
        {"text around a key", "ab\x1b[Acd", "ab" + bytes({224, 72}) + "cd"},
        {"raw NUL dropped", bytes({0}) + "x", "x"},
        {"non-ASCII dropped", "\xc3\xa0" "x", "x"},
    };
    for (const auto& r : rows) EXPECT_EQ(decode_all(r.in), r.out) << r.what;
}

TEST(TerminalKeys, UnknownSequencesAreDropped) {
    // The x after each sequence shows where dropping stops: of "\x1b[1;5Ax" six bytes vanish and x
    // remains. A control byte inside a sequence ends it but still counts as a key, so the CR comes
    // out as 13.
    const std::vector<KeyRow> rows = {
        {"Ctrl+Up", "\x1b[1;5Ax", "x"},
        {"unknown ~ code", "\x1b[99~x", "x"},
        {"Shift+F11", "\x1b[23;2~x", "x"},
        {"private mode report", "\x1b[?1;2cx", "x"},
        {"Alt+digit", "\x1b" "1x", "x"},
        {"SS3 unknown", "\x1bOzx", "x"},
        {"broken off by a control byte", "\x1b[1\rx", bytes({13}) + "x"},
    };
    for (const auto& r : rows) EXPECT_EQ(decode_all(r.in), r.out) << r.what;
}

TEST(TerminalKeys, UnfinishedSequenceWaitsForMoreBytes) {
    for (std::string_view partial : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;2", "\x1bO", "\x1b[["}) {
        std::string out;
        const std::string in = "k" + std::string(partial);
        // Only the k is used. The caller must keep the remaining bytes and offer them again
        // together with the next ones.
        EXPECT_EQ(decode_terminal_keys(in, false, out), 1u) << "partial " << in.size();
        EXPECT_EQ(out, "k");
    }
    // Completed by the next read.
    std::string pending = "\x1b[";
    std::string out;
    // Nothing is used here, so pending keeps both bytes; after 5~ is added the whole sequence
    // decodes as PgUp.
    pending.erase(0, decode_terminal_keys(pending, false, out));
    pending += "5~";
    pending.erase(0, decode_terminal_keys(pending, false, out));
    EXPECT_EQ(out, bytes({224, 73}));
    EXPECT_TRUE(pending.empty());
    // Resolved when the Esc wait runs out: a lone Esc is Esc, a half sequence is dropped.
    out.clear();
    EXPECT_EQ(decode_terminal_keys("\x1b", true, out), 1u);
    EXPECT_EQ(out, bytes({27}));
    out.clear();
    // The four bytes are reported as used although they give no key; otherwise they would stay at
    // the front of the caller's buffer.
    EXPECT_EQ(decode_terminal_keys("\x1b[1;", true, out), 4u);
    EXPECT_EQ(out, "");
}

// Reads one key with a deadline; a read that hangs is ended and fails the test.
std::future<int> read_async() { return std::async(std::launch::async, [] { return kbd_get_char(); }); }

// Ending the source on a timeout wakes the stuck reader; without it f.get() would wait forever. An
// exception from the reader thread is rethrown by f.get() in the calling thread.
int get_within(std::chrono::milliseconds limit) {
    auto f = read_async();
    if (f.wait_for(limit) != std::future_status::ready) {
        kbd_end("test deadline");
        ADD_FAILURE() << "kbd_get_char blocked";
    }
    return f.get();
}

// Gives the text of the exception, so a test can check why a source ended and not just that it
// did.
std::string ended_reason(std::chrono::milliseconds limit) {
    try {
        get_within(limit);
    } catch (const KeySourceEnded& e) {
        return e.what();
    }
    return "no KeySourceEnded";
}

TEST(KeySources, ScriptDeliversBytesWithEnterForLineEnds) {
    // CR LF, a lone LF and a lone CR each become a single 13. Unlike in terminal decoding, a NUL
    // is kept, since it is the prefix of a function key.
    kbd_use_script("ab\r\nc\nd\r" + bytes({0, 59, 224, 72}));
    EXPECT_EQ(kbd_source(), KeySource::Script);
    std::vector<int> got;
    for (int i = 0; i < 10; ++i) got.push_back(get_within(2s));
    EXPECT_EQ(got, (std::vector<int>{'a', 'b', 13, 'c', 13, 'd', 13, 0, 59, 224}));
    // Ten of the eleven bytes are gone, so the poll finds the last one. After that a poll reports
    // nothing, while a blocking read throws.
    EXPECT_EQ(kbd_poll_char(), std::optional<int>(72));
    EXPECT_EQ(kbd_poll_char(), std::nullopt);
    EXPECT_EQ(ended_reason(2s), "keyboard input ended");
    EXPECT_EQ(ended_reason(2s), "keyboard input ended") << "stays ended";
}

TEST(KeySources, EmptyScriptEndsAtOnce) {
    kbd_use_script("");
    EXPECT_EQ(kbd_poll_char(), std::nullopt);
    EXPECT_EQ(ended_reason(2s), "keyboard input ended");
}

TEST(KeySources, WindowPushesAndCloseWakesAWaitingReader) {
    kbd_use_window();
    EXPECT_EQ(kbd_source(), KeySource::Window);
    EXPECT_EQ(kbd_poll_char(), std::nullopt);
    kbd_push('q');
    EXPECT_EQ(get_within(2s), 'q');

    auto waiting = read_async();  // blocked: nothing pushed yet
    // The timeout shows that the reader is really waiting, so the push below has to wake it.
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    kbd_push(13);
    EXPECT_EQ(waiting.get(), 13);

    waiting = read_async();
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    kbd_end("window closed");
    ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
    EXPECT_THROW(waiting.get(), KeySourceEnded);
    kbd_push('x');  // after the end nothing more arrives
    EXPECT_EQ(ended_reason(2s), "window closed");
}

// Puts `fd` in place of standard input for the test's length.
class StdinSwap {
public:
    // dup must come before dup2, because dup2 closes the old standard input; the saved descriptor
    // keeps it alive.
    explicit StdinSwap(int fd) : saved_(::dup(STDIN_FILENO)) { ::dup2(fd, STDIN_FILENO); }
    ~StdinSwap() {
        kbd_use_script("");  // stops the reader before its input goes away
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    StdinSwap(const StdinSwap&) = delete;
    StdinSwap& operator=(const StdinSwap&) = delete;

private:
    int saved_;
};

TEST(KeySources, PipedStdinIsAByteStreamThatEnds) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    {
        // Standard input now holds its own duplicate of the read end, so the original descriptor
        // can be closed at once.
        StdinSwap swap(p[0]);
        ::close(p[0]);
        kbd_use_stdin();
        EXPECT_EQ(kbd_source(), KeySource::Stdin);
        // These eight bytes give seven reads, since CR LF counts as one Enter. On a pipe the arrow
        // sequence stays three separate bytes.
        const std::string input = "x\r\ny\n\x1b[A";
        ASSERT_EQ(::write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        std::vector<int> got;
        for (int i = 0; i < 7; ++i) got.push_back(get_within(2s));
        EXPECT_EQ(got, (std::vector<int>{'x', 13, 'y', 13, 27, '[', 'A'})) << "no terminal decoding";
        ::close(p[1]);
        // With the only write end closed, the reader meets the end of the pipe and the source
        // ends.
        EXPECT_EQ(ended_reason(2s), "keyboard input ended");
    }
}

TEST(KeySources, TerminalIsRawAndDecodedAndRestored) {
    // The master side plays the user at the keyboard and the slave side becomes standard input.
    // The slave can be opened only after grantpt and unlockpt, and O_NOCTTY keeps it from becoming
    // the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    {
        StdinSwap swap(slave);
        kbd_use_stdin();
        // The same call as for the pipe; the source kind follows from what standard input is
        // connected to.
        EXPECT_EQ(kbd_source(), KeySource::Terminal);
        termios mode{};
        ASSERT_EQ(::tcgetattr(STDIN_FILENO, &mode), 0);
        // With ICANON off, bytes arrive without waiting for Enter; with ECHO off, the terminal
        // does not print them.
        EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u) << "raw mode";
        EXPECT_NE(mode.c_lflag & ISIG, 0u) << "Ctrl+C still interrupts";

        ASSERT_EQ(::write(master, "\x1b[A", 3), 3);
        EXPECT_EQ(get_within(2s), 224);
        EXPECT_EQ(get_within(2s), 72);
        ASSERT_EQ(::write(master, "\x1b", 1), 1);  // Esc alone: delivered after the wait
        EXPECT_EQ(get_within(2s), 27);
        // Two keys in one write: F12 gives 224 and 134, then CR gives 13, so bytes left over from
        // one read must be kept for the next.
        ASSERT_EQ(::write(master, "\x1b[24~\r", 6), 6);
        EXPECT_EQ(get_within(2s), 224);
        EXPECT_EQ(get_within(2s), 134);
        EXPECT_EQ(get_within(2s), 13);

        // Called while standard input is still this terminal, so that the mode read next is the
        // restored one.
        kbd_restore_terminal();
        ASSERT_EQ(::tcgetattr(STDIN_FILENO, &mode), 0);
        EXPECT_NE(mode.c_lflag & ICANON, 0u) << "mode restored";
    }
    ::close(slave);
    ::close(master);
}

}  // namespace
}  // namespace zlv::plat
