// Replays the directory-walk fuzz corpus (seeds and every crash the fuzzer
// found, fuzz/corpus/directory_walk/) through the fuzz entry, and a fixed
// set of damaged copies of each seed (cuts and byte changes), so the
// sanitizers of the test build check them on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fuzz/directory_walk_entry.h"
#include "gridfile/directory_walk.h"

namespace {

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Input> corpus_files() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(std::string(ZLV_SOURCE_DIR) +
                                                             "/fuzz/corpus/directory_walk"))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Input> out;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        out.push_back({f.filename().string(), std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                                                   std::istreambuf_iterator<char>())});
    }
    return out;
}

std::vector<std::vector<uint8_t>> corpus() {
    std::vector<std::vector<uint8_t>> out;
    for (auto& f : corpus_files()) out.push_back(std::move(f.bytes));
    return out;
}

int run(const std::vector<uint8_t>& b) { return zlv::fuzz::directory_walk_one(b.data(), b.size()); }

TEST(DirectoryWalkFuzzReplay, CorpusRunsClean) {
    const auto inputs = corpus_files();
    ASSERT_GE(inputs.size(), 6U);
    for (const auto& in : inputs) {
        EXPECT_EQ(run(in.bytes), 0);
        // The seeds (not the crash inputs) are good files: walked once, then
        // opened again from the cache.
        if (in.name.rfind("crash-", 0) != 0) {
            EXPECT_EQ(zlv::grid_walk_stats().walks, 1) << in.name;
            EXPECT_EQ(zlv::grid_walk_stats().cache_hits, 1) << in.name;
        }
    }
    EXPECT_EQ(run({}), 0);
}

TEST(DirectoryWalkFuzzReplay, DamagedSeedsRunClean) {
    for (const auto& seed : corpus()) {
        // Cuts at the header, inside the first directory record and the last field.
        for (std::size_t cut : {std::size_t(1), std::size_t(23), std::size_t(44), seed.size() / 2,
                                seed.size() - 1}) {
            if (cut >= seed.size()) continue;
            EXPECT_EQ(run(std::vector<uint8_t>(seed.begin(), seed.begin() + std::ptrdiff_t(cut))), 0);
        }
        // Every header byte and the first slots set to 0x00, 0x7F and 0xFF in turn.
        for (std::size_t at = 0; at < std::min<std::size_t>(seed.size(), 64); ++at)
            for (uint8_t v : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
                std::vector<uint8_t> b = seed;
                b[at] = v;
                EXPECT_EQ(run(b), 0);
            }
    }
}

}  // namespace
