// Replays the seeds of the text fuzz targets (made from the shipped home
// tree, as the fuzz build makes them), every input kept in
// fuzz/corpus/command_line and fuzz/corpus/settings_file, and a fixed set of
// damaged copies of each seed (cuts, byte changes, overlong lines) through
// the fuzz entries, so the sanitizers of the test build check them on
// every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/command_line_entry.h"
#include "fuzz/settings_file_entry.h"
#include "fuzz/text_seeds.h"
#include "tests/common/fuzz_replay.h"

namespace {

namespace fs = std::filesystem;
using zlv::test::replay_inputs;
constexpr auto run = zlv::test::run_entry;

const fs::path kData = fs::path(ZLV_SOURCE_DIR) / "data";

// Cuts at a few places, single bytes set to NUL, 0xFF and a line end, and
// one overlong line in the middle.
std::vector<std::string> damaged(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t cut : {std::size_t{1}, s.size() / 3, s.size() / 2, s.size() - 1})
        if (cut < s.size()) out.push_back(s.substr(0, cut));
    for (std::size_t at : {std::size_t{1}, s.size() / 2, s.size() - 2})
        for (char c : {'\0', '\xff', '\n'})
            if (at < s.size()) {
                std::string d = s;
                d[at] = c;
                out.push_back(d);
            }
    std::string longer = s;
    longer.insert(s.size() / 2, std::string(5000, 'W'));
    out.push_back(longer);
    return out;
}

TEST(FuzzTextReplay, CommandLineSeedsAndDamagedCopiesRunClean) {
    const auto seeds = zlv::fuzz::command_line_seeds(kData);
    ASSERT_GE(seeds.size(), 3u);
    for (const auto& in : replay_inputs(seeds, "command_line")) {
        EXPECT_EQ(run(zlv::fuzz::command_line_one, in), 0);
        for (const auto& d : damaged(in)) EXPECT_EQ(run(zlv::fuzz::command_line_one, d), 0);
    }
    EXPECT_EQ(run(zlv::fuzz::command_line_one, ""), 0);
}

TEST(FuzzTextReplay, SettingsSeedsAndDamagedCopiesRunClean) {
    const auto seeds = zlv::fuzz::settings_file_seeds(kData);
    ASSERT_EQ(seeds.size(), 8u);
    for (const auto& in : replay_inputs(seeds, "settings_file")) {
        EXPECT_EQ(run(zlv::fuzz::settings_file_one, in), 0);
        for (const auto& d : damaged(in)) EXPECT_EQ(run(zlv::fuzz::settings_file_one, d), 0);
    }
    EXPECT_EQ(run(zlv::fuzz::settings_file_one, ""), 0);
}

}  // namespace
