// Named blocks of the grid-file side that the command side reads.
#pragma once

#include <array>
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

namespace zlv {

// GDSCOM: grid description words of the active grid (zero at start).
struct GdsCom {
    std::array<int32_t, 100> KGDS{};  // grid description words
    int16_t IFVERS = 0;               // format version of the active file, 1 or 2
    int16_t IQPROB = 0;               // 1: every field read is a check only
};
inline GdsCom GDSCOM;

// INVCOM: inventory indices of the field search (zero at start).
struct InvCom {
    int16_t IFH = 0;     // index of the requested hour in the hour list
    int32_t ILV = 0;     // index of the requested level
    int32_t IPRFL = 0;   // index of the requested parameter
    int32_t IINVB = 0;   // first record of the file's inventory block
    int32_t NPRM = 0;    // parameter codes of the active file
    int32_t NLVL = 0;    // levels
    int32_t NFHR = 0;    // forecast hours
    Text<4> CLVLC;       // level whose index ILV holds
    int16_t IFHC = 0;    // hour whose index IFH holds
};
inline InvCom INVCOM;

// GRDGEO: geometry of the active grid (zero at start).
struct GrdGeo {
    int32_t LTLNOK = 0;      // 1 for world-area lat/lon grids
    float ORIENW = 0;        // working grid: reference longitude (deg, west positive)
    float POLEIW = 0, POLEJW = 0;  // working grid: pole column and row
    float XMESHW = 0;        // working grid: mesh length (km)
    float TRULTW = 0;        // working grid: true latitude
    int16_t NXW = 0, NYW = 0;  // working grid columns and rows
    Text<4> PROJ;            // "LTLN", "MERC", "NLCC", "NPST"; blanks before the first file
    float DXM = 0;           // grid length in metres
    float ALAT1 = 0, ALON1 = 0;  // Lambert conformal first latitude and longitude
    std::array<int32_t, 4> IRDWIN{};  // read window I1, I2, J1, J2
    int32_t ISTRID = 0;      // thinning stride (a power of 2)
    std::array<int32_t, 100> KGDSC{};  // copy of KGDS at the end of each walk
    float ORIENF = 0, POLEIF = 0, POLEJF = 0, XMESHF = 0, TRULTF = 0;  // full file grid
    int32_t NXF = 0, NYF = 0;          // full grid columns and rows
    std::array<int32_t, 4> IGRWIN{};   // bounds of the file grid in use: IS, IE, JS, JE
};
inline GrdGeo GRDGEO;

}  // namespace zlv
