// The parcel settings as a run's blocks hold them (DIAGSET, RUNSET, FLDSPEC,
// DBGCOM), for the tests that set those blocks the way a run does; the
// program builds them likewise (fields/sounding_assembly.h parcel_settings).
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/blocks.h"
#include "diagnostics/parcel_settings.h"

namespace zlv::test {

inline ParcelSettings block_settings(int32_t nsnd = 0) {
    ParcelSettings s;
    s.iparcl = DIAGSET.IPARCL;
    s.lvtmp = DIAGSET.LVTMP;
    s.lfeet = RUNSET.LFEET;
    s.trace = (DBGCOM.IDEBUG & 1) != 0;
    s.iestim = DIAGSET.IESTIM;
    s.iagl = DIAGSET.IAGL;
    for (int32_t k = 0; k < std::min<int32_t>(nsnd, int32_t(DIAGSET.PLVLST.size())); ++k)
        if (DIAGSET.PLVLST[std::size_t(k)].view() == FLDSPEC.CLVL.view()) s.parcel_level = k + 1;
    return s;
}

}  // namespace zlv::test
