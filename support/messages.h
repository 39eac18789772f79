// Numbered messages of "DATA\MESSAGES.FTN" and the error reporters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zlv {

// TEXT (any length) receives message n, blank-padded; 999 closes the file.
void GETMSG(int16_t n, std::span<char> text);
// The text of message N without its trailing blanks and NULs.
std::string message_text(int16_t n);
void WTZLVMSG(int16_t msgno, std::string_view text, int16_t row, int16_t mode);
void WRTMSG(int16_t nrow, int16_t msgno, int16_t icolor, int16_t ibeep, int16_t iwait,
            std::string_view insert, int16_t nchr);
void RDERR(std::string_view routine, std::string_view file, int16_t ierr);
void PARSERR(char code, std::string_view text);

// A missing or damaged message file is said on the console and, once, in
// the run log; a message that could not be shown reads no key. This
// forgets what was said (tests).
void reset_message_file_reports();

// The lines WTZLVMSG and WRTMSG compose (78 characters), for tests.
std::string wtzlvmsg_line(std::string_view message, std::string_view insert);
std::string wrtmsg_line(std::string_view message, std::string_view insert, int16_t nchr);
std::string rderr_insert(std::string_view routine, std::string_view file, int16_t ierr);
// RDERR's run-log line: " FILE ERROR: <file>: <the status in words> (<routine>)".
std::string rderr_log_line(std::string_view routine, std::string_view file, int16_t ierr);
// WTZLVMSG mode 4: the key prompt appended directly after the line's text
// when both fit in 77 characters (fits), else the line unchanged.
std::string wtzlvmsg_append_suffix(std::string_view line, std::string_view suffix, bool& fits);

}  // namespace zlv
