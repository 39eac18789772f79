// Ordering of level codes into vertical order (pressure levels only).
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// CLIST holds NLIST level codes. CORD (1000 codes) and IPRES (1000
// pressures in hPa) are blanked and zeroed, then receive the pressure codes
// of CLIST from 1000 hPa upward (equal pressures keep their CLIST order),
// each written back right-justified (" 850"); NORD their number. SECTION:
// a cross or time section is shown (its display mode above 1); then only
// codes whose third character is "0" or "5" are taken, and at most 24.
void ORDERLEVELNONBL(std::span<const Word> clist, int32_t nlist, std::span<Word> cord,
                     std::span<int32_t> ipres, int32_t& nord, bool section);

// The pressure in hPa that a level code stands for: the code's first
// character is none of "S", "I", "H", "U", "Z", "B", "M", its fourth is a
// digit and the four characters read as a whole number. False otherwise
// (" SFC", "B030", "  2M", "X8.5").
bool pressure_of_level(const Word& code, int32_t& hpa);

// The ordering itself: the pressure codes of CLIST(1..NLIST) from 1000 hPa
// upward into CORD and IPRES (nothing else of them is touched), with the
// section limits when SECTION is true. Returns the number placed, at most
// the room of CORD and IPRES.
int32_t order_pressure_codes(std::span<const Word> clist, int32_t nlist, bool section,
                             std::span<Word> cord, std::span<int32_t> ipres);

}  // namespace zlv
