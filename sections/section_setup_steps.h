// Steps the cross-section and the time-section set-ups share: the position
// text of the statement, an answer read at a prompt, the longitude brought
// near the map centre, the plan-view map redone for the previous area, the
// cleared frame, and the frame line with the saved background.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"

namespace zlv {

// Words 2 to 10 of the statement, each followed by its delimiter, after one
// blank: the text the positions are read from. An "&" ends the positions:
// the words after it ("XSCT 49N 93W 26N 97W & ALVL") are the statement's
// settings, not more numbers.
std::string position_text(std::span<const Word> words, std::span<const Delim> delims);

// One line typed at a section prompt into LINE (at most 90 characters).
// False when the keyboard has no more input: TAG (for instance "XSCT 31")
// with " KEYBD READ ERROR  ISTAT=" and the status go to the run log, and
// the caller counts it as a failed answer.
bool read_section_answer(std::string_view tag, std::string& line);

// A word without its leading and trailing blanks.
std::string trimmed(const Word& w);

// The text of message N as a refusal's reason: without its leading and
// trailing blanks.
std::string section_message(int16_t n);

// A section statement refused (no section defined, back to the plan view):
// the statement and REASON go to the run log as a refused statement, so
// that a batch run ends with the error status. In automatic mode the
// statements that follow were meant for the section: until the next
// section word, "PLAN" or "AREA" they are not drawn as plan views
// (section_refusal_pending).
void refuse_section(std::span<const Word> words, std::span<const Delim> delims,
                    std::string_view reason);
// A section was refused in automatic mode and no section word, "PLAN" or
// "AREA" came since.
bool section_refusal_pending();
void clear_section_refusal();

// A user level or hour list word ("XLVL", "THRS") on the line of a section
// word is carried out only after the set-up, which would build the section
// from the lists in force before it and then have its own lists replaced
// under it: the reason to refuse the set-up, or empty when the line holds
// no such word.
std::string list_word_on_the_line(std::span<const Word> lwords);

// A longitude (degrees, positive west) within 180 degrees of the map
// centre CENLON: 360 taken off or added once.
float near_map_centre(float lon);

// The plan-view map built again for the previous area (with the section's
// track or point), the display mode held at the plan view for the call.
void redo_plan_view_map();

// The name of the open grid file without its folder (FNAME holds the name
// as typed first, the full path later), to tell whether a saved section
// background was drawn from the same file.
std::string open_file_name();

// The window cleared to the background colour: the new section frame.
void clear_section_frame();

// The line along the bottom edge of the frame, then the background saved
// for the display mode (XFERMAP: "CROS.BMP" or "TIME.BMP").
void close_section_frame();

}  // namespace zlv
