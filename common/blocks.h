// The named global blocks of the command side: one struct per block, members
// named as the system names them, default initialisers holding the values
// each block has when the program starts. reset_run_state() (run_state.h)
// restores them all.
//
// Widths: 2-byte integers are int16_t, 4-byte int32_t, reals float,
// logicals bool, text n Text<n> (empty = NUL-filled, the "zero" state).
// Arrays indexed from 1 in the system are std::array indexed from 0 here.
#pragma once

#include <array>
#include <cstdint>

#include "common/text.h"

namespace zlv {

// FLDSPEC: the current field request.
struct FldSpec {
    int16_t IFHR1 = 0;    // first hour of an hour pair (time operators)
    int16_t IFHR2 = 0;    // second hour of the pair
    int16_t IFHR = 0;     // current forecast hour
    Text<4> CFLDRD;       // name of the field being read (empty)
    Text<4> CLVL = Text<4>::blanks();   // current level code
    Text<4> CLVL1 = Text<4>::blanks();  // first level of a layer
    Text<4> CLVL2 = Text<4>::blanks();  // second level of a layer
    int16_t LVLOP = 0;    // 0 current, 1 level 1, 2 level 2, 3 mean, 4 difference, 5 sum
    int16_t TIMOP = 0;    // 0 current, 1 hour 1, 2 hour 2, 3 mean, 4 diff, 5 tendency/s, 6 sum
};
inline FldSpec FLDSPEC;

// SETUP: data directory and interface mode.
struct Setup {
    Text<55> DATDIR;           // folder of the grid files, no trailing "\" (empty)
    Text<4> CMODE = "CMND";    // "CMND" or "MENU"
};
inline Setup SETUP;

// PRTSET: print and page-save options.
struct PrtSet {
    float PRTSCL = 0.0f;       // vertical scale of printed pictures
    bool PAGFUL = false;       // the open plot page holds pen records
    Text<1> POPTC;             // current page-save option letter
    Text<4> CPRTPG = "&PRT";   // name of the page recorded in command mode
    std::array<Text<1>, 5> POPTL{};   // the five page-save option letters
    Text<4> PRTTYP;            // printer type "POST" or "SCRN"
    std::array<Text<4>, 3> PRTTBL{Text<4>("POST"), Text<4>("SCRN"), Text<4>("PCL5")};
    std::array<Text<12>, 5> POPTW{};  // the five words of message 59
};
inline PrtSet PRTSET;

// MAPFILE: map background file.
struct MapFile {
    int16_t LDELM = 0;                    // length of DELMRK without trailing blanks
    Text<14> DELMRK = "***DELETED*** ";  // marker of deleted lookup-table records
    Text<80> MAPPTH = "DATA\\WORLD.MAP";  // path of the map background file
    Text<8> MAPNAM = "WORLD";             // map background name
};
inline MapFile MAPFILE;

// VERTAG: statistics line switch and version tag.
struct VerTag {
    int32_t ISTATL = 1;             // statistics label line on (1) or off (0)
    int32_t LVERS = 13;             // length of VERS
    Text<13> VERS = "V:ZLV-32 3.3 ";
};
inline VerTag VERTAG;

// ALIASU: alias table units and switch.
struct AliasU {
    int16_t IUALS = 33;   // unit of the alias scratch table
    int16_t IUALR = 34;   // unit for reading the alias files
    bool LALNEW = true;   // found-flag of the alias lookup
};
inline AliasU ALIASU;

// RUNSET: run settings and lists (zero at start).
struct RunSet {
    Text<4> CLVL0;              // level of the start-up request
    Text<4> CLVL10, CLVL20;     // layer levels of the start-up request
    int16_t IFHR0 = 0;          // hour for labels and logging
    int16_t IFHR10 = 0, IFHR20 = 0;
    bool LFEET = false;         // heights shown in feet
    Text<60> CBMPDR;            // folder for saved bitmaps
    Text<90> CBUF;              // general text buffer
    int16_t IFRCLR = 0;         // forced colour on (1): next plot takes IOVCLR
    int16_t IOVCLR = 0;         // overlay counter and forced colour number
    Text<4> CLVLP;              // level of the current picture
    int16_t NTIM = 0;           // number of hours in the time list
    int16_t TINC = 0;           // time increment of the time list
    std::array<int16_t, 1000> TIM{};   // forecast hours of the time list
    int16_t NPLVL = 0;          // number of levels in the level list
    std::array<Text<4>, 1000> PLVL{};  // level codes of the level list
    int16_t IFHRP = 0;          // forecast hour of the current picture
    int16_t ILVSRC = 0;         // kind of level list (1 preset, 2 model, 3 isentropic, 4 heights, 10 user)
    int16_t ITMSRC = 0;         // kind of time list (1 preset, 10 user file, ...)
};
inline RunSet RUNSET;

// SCRNGEO: window and text-screen geometry (zero at start).
struct ScrnGeo {
    int16_t IWIDTH = 0, IHEIGT = 0;  // window size in pixels
    int16_t ICHRW = 0;               // character cell width, 8
    int16_t IROW = 0;                // current text row of the listings
    int16_t NCOLS = 0, NROWS = 0;    // text columns and rows
    int16_t MAXX = 0, MAXY = 0;      // largest pixel column and row (menus)
    int16_t NCOLS2 = 0, NROWS2 = 0;  // second copies of the text columns and rows
    int16_t IXMAX = 0, IYMAX = 0;    // largest pixel column and row for the pen
    int16_t IXPIX = 0, IYPIX = 0;    // largest pixel column and row of the window
    std::array<int16_t, 2> RCPOS{};  // previous cursor position (row, column)
    std::array<int16_t, 2> XYPOS{};  // previous pen position (x, y)
    int32_t IOLDCL = 0;              // previous text colour
};
inline ScrnGeo SCRNGEO;

// DIAGSET: diagnostic settings and run flags (zero at start).
struct DiagSet {
    bool LONECT = false;      // draw one contour only
    float ONECTV = 0.0f;      // value of the single contour
    bool LFULG = false;       // full grid instead of the normal sub-area
    int32_t ISTBOK = 0;       // 1 while no stability or shear computation runs
    int32_t ISHEARFLG = 0;    // shear layer given by a layer word
    int32_t ISHRBT = 0, ISHRTP = 0;  // shear layer bottom and top in metres
    int32_t IPARCL = 0;       // parcel choice 0..3
    int32_t IESTIM = 0, IAGL = 0;
    std::array<Text<4>, 1000> PLVLST{};  // ordered level list of the stability computation
    bool LVTMP = false;       // virtual temperature in parcel computations
    bool LAUTO = false;       // automatic mode
    Text<44> AUTOFILE;        // grid file named on the command line
    Text<44> AUTOMACRO;       // macro named on the command line
    bool LWORLD = false;      // single map background file
    bool LOTHER = false;      // map-list mode
};
inline DiagSet DIAGSET;

// DBGCOM: the debug-trace switch (lowest bit set: routines trace to the run log).
struct DbgCom {
    int32_t IDEBUG = 0;
};
inline DbgCom DBGCOM;

// ANIMOV: the forecast-hour override of the animation.
struct AniMov {
    int16_t IAHOUR = 0;  // hour of the frame being built
    int16_t IAFRM = 0;   // 1 while frames are being built
    int16_t IAOFF = 0;   // override suspended when not 0
};
inline AniMov ANIMOV;

// MODEFLG: user-interface mode flags (the block belongs to the menu system).
struct ModeFlg {
    bool MENUON = false;   // the menu screen is shown
    bool CMDON = false;    // command mode (true) or menu mode
    bool LVTMNEW = false;  // level and hour lists rebuilt
    int16_t ILSTR = 0;     // listing position handed from the File window
    int16_t ILSTC = 0;
};
inline ModeFlg MODEFLG;

}  // namespace zlv
