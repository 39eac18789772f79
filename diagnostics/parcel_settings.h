// The settings a parcel request works with, handed in by its caller
// (fields/ builds them from the run's settings): the diagnostics read no
// settings of their own.
#pragma once

#include <cstdint>

namespace zlv {

struct ParcelSettings {
    // The parcel: 0 most unstable, 1 lowest level, 2 mixed layer, 3 the user's level.
    int32_t iparcl = 1;
    bool lvtmp = false;  // buoyancy in virtual temperatures
    bool lfeet = false;  // heights in feet
    // The 1-based level of the sounding list the user's parcel starts at; 0 for none.
    int32_t parcel_level = 0;
    bool trace = false;  // debug trace of every point, on one thread
    int32_t iestim = 0;  // the sounding's state, for the progress line
    int32_t iagl = 0;
};

}  // namespace zlv
