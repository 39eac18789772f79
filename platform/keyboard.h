// Keyboard: single-key reads without echo.
//
// kbd_get_char delivers bytes; an extended key (function, arrow, page keys
// and the like) arrives as a 0 or 224 byte followed by its scan code.
// Key sources: SDL key events (when a window is shown), the terminal in
// raw mode (escape sequences mapped to scan codes), a non-terminal standard
// input read as a byte stream (LF and CR LF give Enter, 13), and a scripted
// byte string for tests. A source that has ended never blocks: the read
// throws KeySourceEnded, and the main program ends the run through its
// error exit with a line in the run log saying why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zlv::plat {

struct KeySourceEnded : std::runtime_error {
    explicit KeySourceEnded(const std::string& why) : std::runtime_error(why) {}
};

// Blocks until a byte is available; throws KeySourceEnded when the source has ended.
int kbd_get_char();
// Non-blocking: a byte when one is waiting (the animation's key reader).
std::optional<int> kbd_poll_char();
// Waits up to TIMEOUT_MS for a byte: the byte, or nothing when none came;
// throws KeySourceEnded when the source has ended (the animation's key
// reader, which must be stoppable while it waits).
std::optional<int> kbd_wait_char(int timeout_ms);
// Direct-key mode: extended keys reach the program (-1 on, 0 off).
void kbd_set_direct_keys(int on);

enum class KeySource { None, Script, Stdin, Terminal, Window };
// Replaces the key source by a scripted byte string (tests).
void kbd_use_script(std::string_view bytes);
// Chooses the source for a headless run: the raw terminal when standard
// input is a terminal, else standard input as a byte stream.
void kbd_use_stdin();
// Used by the SDL presenter: keys arrive through kbd_push.
void kbd_use_window();
void kbd_push(uint8_t byte);
// Marks the pushed stream as ended (the window was closed).
void kbd_end(std::string_view why);
KeySource kbd_source();
// Restores the terminal mode if it was changed (called at exit; also done
// by an exit handler and on the terminating signals).
void kbd_restore_terminal();
// The same from a signal handler (async-signal-safe): used by the handler
// of the terminating signals (whole_file.h) when that one is installed.
void kbd_restore_terminal_on_signal();

// Decodes what a terminal sends into key bytes: ordinary bytes (Enter 13,
// Backspace 8), extended keys as 0 or 224 and the scan code. Returns how
// many input bytes were used. With `flush` false an unfinished escape
// sequence at the end is left for the bytes still to come; with `flush`
// true (nothing more came within the Esc wait) it is resolved: a lone Esc
// gives 27, an unfinished sequence is dropped.
std::size_t decode_terminal_keys(std::string_view in, bool flush, std::string& out);

}  // namespace zlv::plat
