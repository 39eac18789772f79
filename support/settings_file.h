// Settings-file positioning through "DATA\FILTBL.DAT" and system commands.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zlv {

// KEY: the settings file's name (first 6 characters the key, first 12 the
// name in error reports); IUNIT: the unit the caller has it open on.
void POSFIL(std::string_view key, int16_t iunit, int16_t item, int16_t& ierr);
// CMD: fixed-length command text; a NUL is stored after its trimmed end
// when there is room. IER: 0 success, else the non-zero status.
void CR_SYSTM(std::span<char> cmd, int32_t& ier);

}  // namespace zlv
