// Named blocks of the drawing side that the command side reads or sets.
#pragma once

#include <array>
#include <cstdint>

#include "common/grid_stack.h"  // LBLIDS lives with the grid stack
#include "common/text.h"

namespace zlv {

// PLTSTAT: the plot being composed and its frame.
struct PltStat {
    int32_t NPLOT = 0;       // plots on the current frame; 0: set the display area up first
    float CINTU = 0.0f;      // requested contour interval (vector scale for winds); 0 automatic
    float CBASE = 0.0f;      // contour base value; -3.0E25 none given
    int16_t IYNTH = 0, IYSTH = 0, IXWST = 0, IXEST = 0;  // displayed sub-area (file grid rows/columns)
    int16_t IVSTYL = 0;      // vector style: 0 arrows, 1 barbs, 2 streamlines
    int16_t ICOLOR = 0;      // colour number of the next plot; 0 starts a new frame
    int16_t ISKIP = 0;       // thinning factor for the next area set-up
    int32_t NSMTH = 0;       // smoothing passes of the contour lines
    float CINTL = 0.0f;      // interval of the last contouring; above 1E29: labels off
    int32_t ICYCL = 0;       // the grid is cyclic in x
    std::array<float, 4> FSTAT{};  // statistics of the last field drawn
    int32_t NCMAX = 0;       // largest number of contour levels (0: 50)
    int32_t LFMT = 0;        // label and value format code, reset every statement
};
inline PltStat PLTSTAT;

// DRWLIM: the value limits of the drawing routines.
struct DrwLim {
    float VMN = 0.0f;  // lowest value drawn; -9E31 no limit
    float VMX = 0.0f;  // highest value drawn; 9E31 no limit
};
inline DrwLim DRWLIM;

// PLTWIN: the plot window of the plan view in grid units; 9.9E31 in all
// four edges: no plan window (sections), CTRANS uses its default frame.
struct PltWin {
    float XLLFT = 0.0f;    // left edge
    float YLLFT = 0.0f;    // bottom edge
    float XURHT = 0.0f;    // right edge
    float YURHT = 0.0f;    // top edge
    int16_t IPCPFL = 0;    // the last field read was a precipitation amount
};
inline PltWin PLTWIN;

// MAPCTR: the display area of the plan view, as last set up.
struct MapCtr {
    float CENLAT = 0.0f;   // latitude of the map centre, degrees
    float CENLON = 0.0f;   // longitude of the map centre, degrees west positive
    float NSDIST = 0.0f;   // north-south extent, degrees of latitude
};
inline MapCtr MAPCTR;

// CLRSTY: the colour state (all 2-byte integers, 0 at start).
struct ClrSty {
    int16_t ICLRN = 0;    // pending colour override for the next SETCOLR
    int16_t ICLR = 0;     // colour code in force
    int16_t LSTYLE = 0;   // line style 1..4; 0 the code chooses; -1 forced solid
    int16_t ISGN = 0;     // 1: plus sign before positive plotted numbers
    int16_t ICLRM1 = 0;   // palette index of map layer 1 (outlines)
    int16_t ICLRM0 = 0;   // palette index of map layer 0, section contours
    int16_t ICLRM2 = 0;   // palette index of map layer 2 (section marks)
    int16_t ICLRBK = 0;   // palette index of the background
    std::array<int16_t, 3> LSTYM{};  // line-style masks of map layers 0, 1, 2
};
inline ClrSty CLRSTY;

// PAGEON: the plot-page recording switch read by the pen primitive (the
// 2-byte IPGON, 1 or 0, kept as a logical).
struct PageOn {
    bool LPAGE = false;   // a page is recorded: its file is open on unit 85
};
inline PageOn PAGEON;

// LBLCOM: label requests, label store state and label texts.
struct LblCom {
    int16_t NLREQ = 0;                    // label requests of the statement (<= 12)
    std::array<int16_t, 12> LRQNUM{};     // label line each request fills
    int16_t LLINE = 0;                    // length of the line in LLTXT; -3 filler
    int16_t LTITL = 0;                    // trimmed length of LTITLE
    int16_t NLTXT = 0;                    // number of user level texts
    std::array<int16_t, 8> IDMSORD{1, 2, 4, 3, 1, 2, 3, 4};  // letter orders
    bool LNDFLG = false;                  // default labels off ("LND")
    bool LLBPND = false;                  // temporary label lines wait
    bool LBLWRD = false;                  // statement followed by "&"
    bool LREPLY = false;                  // a plot page is being replayed
    std::array<Text<3>, 12> LRQCOD{};     // codes of the label requests
    Text<2> LMARK;                        // record marker: bytes 10 and 0
    Text<132> LLTXT;                      // text of one label line
    Text<80> LTITLE;                      // user title
    std::array<Text<4>, 15> LTXT2{};      // user level codes
    std::array<Text<4>, 15> LTXT3{};      // user level texts
    std::array<Text<1>, 4> CHEMI{};       // hemisphere letters N, S, E, W
};
inline LblCom LBLCOM;

}  // namespace zlv
