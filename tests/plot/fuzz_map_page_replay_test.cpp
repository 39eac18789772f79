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

namespace {

namespace fs = std::filesystem;
using Seeds = std::vector<std::pair<std::string, std::string>>;

// The seeds, then the kept inputs of fuzz/corpus/<name> when there are any.
std::vector<std::string> inputs(const Seeds& seeds, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& s : seeds) out.push_back(s.second);
    const fs::path kept = fs::path(ZLV_SOURCE_DIR) / "fuzz" / "corpus" / name;
    std::error_code ec;
    if (fs::is_directory(kept, ec))
        for (const auto& e : fs::directory_iterator(kept))
            if (e.is_regular_file()) out.push_back(zlv::fuzz::read_all(e.path()));
    return out;
}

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

// One input; the home folder in force before is put back.
int run(int (*entry)(const uint8_t*, std::size_t), const std::string& s) {
    const fs::path home = zlv::plat::home_dir();
    const int r = entry(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    zlv::plat::set_home_dir(home);
    return r;
}

std::string entry_log(const fs::path& home) { return zlv::fuzz::read_all(home / "M.OUT"); }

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
    for (const auto& in : inputs(seeds, "map_cache")) {
        EXPECT_EQ(run(zlv::fuzz::map_cache_one, in), 0);
        for (const auto& d : damaged(in)) EXPECT_EQ(run(zlv::fuzz::map_cache_one, d), 0);
    }
    EXPECT_EQ(run(zlv::fuzz::map_cache_one, ""), 0);
}

TEST(FuzzMapPageReplay, PageSeedsAndDamagedCopiesRunClean) {
    const Seeds seeds = zlv::fuzz::page_replay_seeds();
    ASSERT_GE(seeds.size(), 4u);
    for (const auto& in : inputs(seeds, "page_replay")) {
        EXPECT_EQ(run(zlv::fuzz::page_replay_one, in), 0);
        for (const auto& d : damaged(in)) EXPECT_EQ(run(zlv::fuzz::page_replay_one, d), 0);
    }
    EXPECT_EQ(run(zlv::fuzz::page_replay_one, ""), 0);
}

}  // namespace
