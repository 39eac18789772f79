// libFuzzer target: a stored plot page replayed, reopened for appending and
// reopened after printing.
#include <cstddef>
#include <cstdint>

#include "fuzz/page_replay_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return zlv::fuzz::page_replay_one(data, size);
}
