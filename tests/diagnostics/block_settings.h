// The parcel settings as a run's blocks hold them (DIAGSET, RUNSET, FLDSPEC,
// DBGCOM), for the tests that set those blocks the way a run does: the
// program's own builder of them.
#pragma once

#include <cstdint>

#include "diagnostics/parcel_settings.h"
#include "fields/sounding_assembly.h"

namespace zlv::test {

inline ParcelSettings block_settings(int32_t nsnd = 0) { return parcel_settings(nsnd); }

}  // namespace zlv::test
