// Help: the help menu "DATA\CMDHLP.MNU" and the texts of the help folder
// "HELP\" paged on the console.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "common/text.h"

namespace zlv {

// A row of the sorted command list: one help-file line of 79 characters.
using HelpRow = Text<79>;
inline constexpr std::size_t kHelpListRows = 1600;  // rows HELPA keeps

// The help menu loop; returns on the answer "X" or when the menu file
// cannot be read.
void HELP();
// Pages through "HELP\" + FILE.
void HELPX(std::string_view file);
// The command list of "HELP\" + FILE sorted by command word, in WORK.
void HELPA(std::span<HelpRow> work, std::string_view file);
// The detailed help of the command word WORD from "HELP\WORD.HLP".
void HLPX(const Word& word);
// The one-line description of WORD on text row 1.
void HLPC(const Word& word);

// The file-name part of WORD's help file: the word without its blanks,
// with its signs and marks spelled "%" and two hex digits ("FH+1" gives
// "FH%2B1"); empty when the word is no name at all (a folder separator,
// "..", a drive, a control character or a blank inside).
std::string help_file_name(const Word& word);

}  // namespace zlv
