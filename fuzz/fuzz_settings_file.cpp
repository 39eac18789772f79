// libFuzzer target: an item table and a settings file through POSFIL and
// the file's reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/settings_file_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return zlv::fuzz::settings_file_one(data, size);
}
