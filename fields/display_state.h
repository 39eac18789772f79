// The display state: the display mode and the section definition (SECTN),
// the section work storage (XSCOM) and the time-section set-up's copy of
// the level list (LVLSAV). The section set-ups, the menus' display-mode
// change and the command loop write them; the field request reads the
// display mode (section levels are asked for differently) and the plot
// layer reads what it draws for the mode shown. They are declared here, in
// the lowest layer that reads them, as FLDSPEC and RUNSET are filled in by
// the command side for the field request: no layer below reads them, and
// the include check keeps it so. reset_run_state() restores them.
#pragma once

#include <array>
#include <cstdint>

#include "common/text.h"

namespace zlv {

// SECTN: display mode and section definition (members the command side touches).
struct Sectn {
    int32_t IDSPMD = 0;    // 1 plan view, 2 cross section, 3 time section
    int16_t NLEV = 1;      // levels of the cross section shown (1: none)
    int16_t NTIMES = 1;    // times of the time section shown (1: none)
    bool XSDEF = false;    // a cross section is defined
    bool TSDEF = false;    // a time section is defined
    bool MAPRDR = false;   // map layers must be transferred again
    bool AREACH = true;    // the display area changed
    float XLAT1 = 99.9f, XLON1 = 99.9f, XLAT2 = 99.9f, XLON2 = 99.9f;  // section ends, lon positive west
    float TLAT = 99.9f, TLON = 99.9f;   // time-section point
    std::array<float, 4> XSEND{};       // section ends in grid units (x1, y1, x2, y2)
    float XSLEN = -9999.0f;             // length of the last cross section
    std::array<float, 4> XSROT{};       // time-section reference direction: working-grid x, y 2 deg west, then 2 deg east
    int16_t IXNARW = 0;                 // 1 after "XWID", 0 after "XNRO"
    bool ALLLVL = false, ALLTIM = false;  // "ALVL", "ATIM" for one call
    Text<4> CLVLFN, CHRSFN;             // user level and hour list names
};
inline Sectn SECTN;

// XSCOM: section work storage (members the command side touches).
struct XsCom {
    bool GRDCHG = false;                 // the last grid-file open changed the grid
    std::array<float, 2000> XSDAT{};     // section array: scalar/u half, v half
    Text<1> CDSPMD;                      // "M" plan, "X" cross, "T" time section
    std::array<float, 50> XSPTX{}, XSPTY{};   // section points in grid units
    std::array<Text<4>, 2> CXSSTN{};     // station identifiers of the section ends
    Text<4> CTSSTN;                      // station identifier of the time-section point
    std::array<Text<4>, 25> XSLVL{};     // levels of the last cross section
};
inline XsCom XSCOM;

// LVLSAV: the time-section set-up's copy of the level list.
struct LvlSav {
    std::array<Text<4>, 25> PLVLSV{};
};
inline LvlSav LVLSAV;

}  // namespace zlv
