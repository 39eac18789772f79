// libFuzzer target: the map cache index, its sums and the layer copies of
// one map, looked up, saved into and looked up again.
#include <cstddef>
#include <cstdint>

#include "fuzz/map_cache_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return zlv::fuzz::map_cache_one(data, size);
}
