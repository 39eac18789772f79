// The statement words handled before the interpreter: "OPEN" and "BSMP".
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// Status: -1 not a grid-file word (the interpreter takes the statement),
// -99 end the run with the error exit, 9999 the user ended the run,
// 0 or more handled.
void FINDIT(std::span<Word> words, std::span<Delim> delims, int32_t n, std::span<float> g,
            int32_t& nx, int32_t& ny, int32_t& ier);
void CMDOPEN(std::span<float> g, int32_t& nx, int32_t& ny, int32_t& ier);
// PATH (15 characters) = "MACROS\" + NAME without blanks + ".CMD".
void CMDFNAM(const Word& name, Text<15>& path);

}  // namespace zlv
