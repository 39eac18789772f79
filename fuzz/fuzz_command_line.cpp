// libFuzzer target: command lines and alias definitions through the
// tokeniser, the history and the alias expansion.
#include <cstddef>
#include <cstdint>

#include "fuzz/command_line_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return zlv::fuzz::command_line_one(data, size);
}
