// The line editor of the console row: GETSTR with its cursor control and
// insert switch.
#pragma once

#include <cstdint>
#include <span>

#include "support/console.h"

namespace zlv {
void CSRCNTRL(int16_t just, const KeyCode& key, std::span<char> text, int16_t nchr,
              int16_t& pos, int16_t& cpos, int16_t& xcol, bool& insflg, char& ierr);

// TEXT is the field (at least NCHR characters), edited in place.
void GETSTR(int16_t mode, std::span<char> text, int16_t nchr, int16_t ifg, int16_t ibg,
            KeyCode& key);
void INSCHR(int16_t just, std::span<char> text, int16_t nchr, int16_t& pos, int16_t& cpos,
            char ch, int16_t& xcol);
void INSSWTCH(bool& insflg);

}  // namespace zlv
