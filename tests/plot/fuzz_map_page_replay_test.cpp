// Replays the seeds of the map cache and page replay fuzz targets (as the
// fuzz build makes them), every input kept in fuzz/corpus/map_cache and
// fuzz/corpus/page_replay, and a fixed set of damaged copies of each seed
// (cuts, byte changes) through the fuzz entries, so the sanitizers of the
// test build check them on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/map_cache_entry.h"
#include "fuzz/page_replay_entry.h"
#include "tests/common/fuzz_replay.h"

namespace {

namespace fs = std::filesystem;
using zlv::fuzz::Seeds;
using zlv::test::replay_inputs;
constexpr auto run = zlv::test::run_entry;

// Cuts at a few places and bytes at a stride set to 0x00, 0x7F and 0xFF.
std::vector<std::string> damaged(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t cut : {std::size_t{1}, std::size_t{7}, s.size() / 3, s.size() / 2, s.size() - 1})
        if (cut < s.size()) out.push_back(s.substr(0, cut));
    const std::size_t stride = std::max<std::size_t>(1, s.size() / 24);
    for (std::size_t at = 0; at < s.size(); at += stride)
        for (char c : {'\0', '\x7f', '\xff'}) {
            std::string d = s;
            d[at] = c;
            out.push_back(d);
        }
    return out;
}

std::string entry_log(const fs::path& home) { return zlv::fuzz::read_whole(home / "M.OUT"); }

TEST(FuzzMapPageReplay, MapCacheSeedsAndDamagedCopiesRunClean) {
    const Seeds seeds = zlv::fuzz::map_cache_seeds();
    ASSERT_EQ(seeds.size(), 4u);
    // The seeds reach the restore: a target that never matched would test
    // only the index walk.
    for (const auto& [name, bytes] : seeds) {
        EXPECT_EQ(run(zlv::fuzz::map_cache_one, bytes), 0);
        EXPECT_NE(entry_log(zlv::fuzz::map_cache_home()).find("MAP RESTORED FROM SLOT 2"), std::string::npos)
            << name;
    }
    for (const auto& in : replay_inputs(seeds, "map_cache")) {
        EXPECT_EQ(run(zlv::fuzz::map_cache_one, in), 0);
        for (const auto& d : damaged(in)) EXPECT_EQ(run(zlv::fuzz::map_cache_one, d), 0);
    }
    EXPECT_EQ(run(zlv::fuzz::map_cache_one, ""), 0);
}

TEST(FuzzMapPageReplay, PageSeedsAndDamagedCopiesRunClean) {
    const Seeds seeds = zlv::fuzz::page_replay_seeds();
    ASSERT_GE(seeds.size(), 4u);
    for (const auto& in : replay_inputs(seeds, "page_replay")) {
        EXPECT_EQ(run(zlv::fuzz::page_replay_one, in), 0);
        for (const auto& d : damaged(in)) EXPECT_EQ(run(zlv::fuzz::page_replay_one, d), 0);
    }
    EXPECT_EQ(run(zlv::fuzz::page_replay_one, ""), 0);
}

}  // namespace
