// libFuzzer target of the field reader: every input is one grid file.
#include <cstddef>
#include <cstdint>

#include "fuzz/field_read_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return zlv::fuzz::field_read_one(data, size);
}
