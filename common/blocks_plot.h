// Named blocks of the drawing side that the command side reads or sets.
#pragma once

#include <array>
#include <cstdint>

#include "common/text.h"

namespace zlv {

// PLTSTAT: the plot being composed (members used so far).
struct PltStat {
    int16_t ICOLOR = 0;  // colour number of the next plot; 0 starts a new frame
    int16_t LFMT = 0;    // value format code, reset every pass
};
inline PltStat PLTSTAT;

// PAGEON: the plot-page recording switch read by the pen primitive.
struct PageOn {
    bool LPAGE = false;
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

// LBLIDS: identifiers of the current picture for labelling (members used so far).
struct LblIds {
    bool LLBREC = false;  // label block recorded
    bool LBLSTA = false;  // statistics label pending
};
inline LblIds LBLIDS;

}  // namespace zlv
