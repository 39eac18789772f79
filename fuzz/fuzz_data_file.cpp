// libFuzzer target: one of the program's data files (map outlines, aliases,
// map types, the map list, the user settings, the station table, the
// cross-section lookup table) through its own reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/data_file_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return zlv::fuzz::data_file_one(data, size);
}
