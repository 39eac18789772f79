// The level and hour of a picture: the plot level and hour lists read from
// a list line, hour words and the pressure number of a level code; the
// display mode and thinning in force.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/text.h"

namespace zlv {

// Reads a level list line (MODE 1), an hour list line (MODE 2) or both, the
// level line first (MODE 3), from the open unit IUNIT into the level list
// NPLVL/PLVL and the time list NTIM/TIM/TINC, and echoes them to the run
// log. IER: 0, the status of the read that failed (positive: read or
// conversion error; -1: end of file). PLVL and TIM hold 1000 entries.
void RDPLTM(int16_t mode, int16_t iunit, int16_t& nplvl, std::span<Word> plvl,
            int16_t& ntim, std::span<int16_t> tim, int16_t& tinc, int32_t& ier);

// Hour word to hour. IER 0: an hour word ("F24", "ANAL", "GES6"); 1: a bare
// number ("  24", " -6"); 999: not an hour (IHOUR then has no meaning).
void INTFHR(const Word& word, int16_t& ihour, int32_t& ier);

// Pressure number of a level code (" 850" 850, " SFC" 2962), or 9.9E31
// for a code that starts with anything but a digit or a blank.
void FLPLVL(const Word& word, float& value);


// The run-log echo lines of the two lists (also used by tests).
std::vector<std::string> plot_level_echo(int16_t nplvl, std::span<const Word> plvl);
std::vector<std::string> plot_hour_echo(int16_t ntim, int16_t tinc,
                                        std::span<const int16_t> tim);

}  // namespace zlv
