// Named blocks of the grid-file side that the command side reads.
#pragma once

#include <cstdint>

#include "common/text.h"

namespace zlv {

// GRDFILE: the active grid file (all zero except NX = NY = 1).
struct GrdFile {
    int16_t IYR = 0, IMO = 0, IDY = 0, IHR = 0;  // run date of the active file
    int16_t IXTRA = 0;       // word after the run date (never set)
    int32_t NWORD = 0;       // code words per field
    int16_t IRECL = 0;       // record length in bytes
    int16_t IDIRP = 0;       // directory position of the field last looked up
    int16_t NFILES = 0;      // grid files opened in this run
    int16_t IFILE = 0;       // number of the active file (slot in GRIDRCTY.DAT)
    Text<60> FNAME;          // name, then full path, of the active file
    int32_t IGSZ = 0;        // GSZ of the header
    int32_t IGRDID = 0;      // grid identifier of the header
    int16_t NX = 1, NY = 1;  // columns and rows of the grids held in memory
    int16_t IXS = 0, IXE = 0, IYS = 0, IYE = 0;  // header bounds
    int32_t NENTRY = 0;      // slots per directory record
    int32_t LASTREC = 0;     // record number of the last directory record
};
inline GrdFile GRDFILE;

// FILSEL: hand-over between the menus and the grid-file opening.
struct FilSel {
    int16_t NFOPEN = 0;  // opened files as the menus know them
    Text<25> CFSEL;      // file chosen in the File window
};
inline FilSel FILSEL;

}  // namespace zlv
