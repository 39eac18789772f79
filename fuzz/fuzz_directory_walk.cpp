// libFuzzer target: a grid file opened through GRDOPN and its directory walk.
#include <cstddef>
#include <cstdint>

#include "fuzz/directory_walk_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return zlv::fuzz::directory_walk_one(data, size);
}
