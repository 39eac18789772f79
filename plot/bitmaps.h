// Bitmaps of the window saved by name (the settings word "SAVS"), and the
// check that every bitmap or page name coming from input is a plain file
// name before it becomes part of a path.
#pragma once

#include <string>
#include <string_view>

#include "common/text.h"

namespace zlv {

// Writes the whole window as CBMPDR + NAME + ".BMP" (an existing file is
// replaced) and clears PAGFUL. A NAME that is blank or not a plain file
// name writes nothing; that and a failed write are reported on row 0 and in
// the run log.
void SAVEBMP(const Word& NAME);

// The file SAVEBMP writes: FOLDER and NAME without their leading and
// trailing blanks, then ".BMP".
std::string bitmap_file_name(std::string_view folder, std::string_view name);

// NAME without its leading and trailing blanks (and NULs).
std::string_view trimmed_name(std::string_view name);
// True when NAME, trimmed, is a plain file name (platform/paths.h); else
// row 0 and the run log get " <WHAT> NAME <name> REFUSED - NOT A PLAIN
// FILE NAME" and the result is false.
bool check_plain_name(std::string_view name, std::string_view what);

}  // namespace zlv
