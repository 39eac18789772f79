// The File window of the menu bar: choose and open a grid file of the
// grid-data folder, make another file of the run the active one, list the
// active file's fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/text.h"

namespace zlv {

// The drop-down and its items (1 select a new file, 2 change the active
// file, 3 list the file's contents). Returns on F12, on Right (MNUSEL 2,
// MNUREO true), or with MNUSTA '1' when the open reported -99. With MNUOPN
// and MNUNEF both set the file list opens at once.
void MENUFILEWIN(bool& MNUOPN, bool& MNUNEF, std::span<Word> CMDLIN, std::span<Delim> DLMLIN,
                 int32_t NCMDW, std::span<float> G, bool& LFILOK, int16_t& MNUSEL,
                 bool& MNUREO, char& MNUSTA);

// The drop-down with ITEM (1 to 3) highlighted; -1 only erases it.
void DRAWFILEWIN(int16_t item);

// The list of the grid-data folder's files. A choice puts the name into
// CFSEL and sets MNUNEF false and LFILOK true; F12 sets MNUNEF true.
void MENUFILESELECTWIN(Text<25>& CFSEL, bool& MNUNEF, bool& LFILOK);

// The list of the files opened in this run, the active one marked; ENTER
// makes the chosen one active through REOPEN. NEWFILE is set when the
// switch changed the grid.
void MENUFILECHANGEWIN(std::span<Word> CMDLIN, std::span<Delim> DLMLIN, int32_t NCMDW,
                       std::span<float> G, bool& NEWFILE);

// The names the file list shows: the entries of the folder search of
// PATTERN, "." and ".." left out, each cut to 25 characters, at most
// 10000; the search's end (error number 2 or 18) ends it, any other error
// too, after "Out of memory" (12) or "Invalid file or path name" on the
// console.
std::vector<std::string> grid_folder_names(std::string_view pattern);

// The word that makes file K of the open-files list active: "FIL" and
// "1" to "9" for K up to 9, "A" on from 10.
Word file_change_word(int k);

// Forgets the new-file flag (a new run).
void reset_file_window_state();

}  // namespace zlv
