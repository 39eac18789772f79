// Replays the field-reader fuzz target's seeds (made with the writer) and
// every input of fuzz/corpus_field_read (crashes it found, fixed since)
// through the same entry function, as an ordinary test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/field_read_entry.h"
#include "fuzz/field_read_seeds.h"

namespace {

TEST(FieldReadFuzzReplay, SeedsAndCorpus) {
    const auto seeds = zlv::fuzz::field_read_seeds();
    EXPECT_GE(seeds.size(), 5U);
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        zlv::fuzz::field_read_one(bytes.data(), bytes.size());
        // Damaged forms of each seed: cut short, and one byte flipped.
        for (std::size_t cut : {bytes.size() / 2, bytes.size() - 1, std::size_t{60}})
            if (cut < bytes.size()) zlv::fuzz::field_read_one(bytes.data(), cut);
        auto flipped = bytes;
        for (std::size_t at : {std::size_t{5}, std::size_t{17}, std::size_t{23}, flipped.size() - 20}) {
            flipped[at] ^= 0x5A;
            zlv::fuzz::field_read_one(flipped.data(), flipped.size());
        }
    }
    const std::filesystem::path corpus = std::filesystem::path(ZLV_SOURCE_DIR) / "fuzz" / "corpus_field_read";
    int replayed = 0;
    if (std::filesystem::is_directory(corpus)) {
        for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            zlv::fuzz::field_read_one(reinterpret_cast<const uint8_t*>(data.data()), data.size());
            ++replayed;
        }
    }
    RecordProperty("corpus_inputs", replayed);
}

}  // namespace
