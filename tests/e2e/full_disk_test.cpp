// Runs on a full disk (a small tmpfs as root, else the file-size limit):
// the result files that replace a whole file are either the previous ones
// or complete new ones, never cut; no temporary file is left; the lost
// files are named on standard error and, while it can be written, in the
// run log; automatic mode ends with the error status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/small_disk.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

constexpr uintmax_t kBitmapBytes = 1024u * 768u * 3u + 54u;  // the window as a 24-bit BMP

// The files of the run that replace a whole file, each with what makes a
// new one complete.
struct ResultFile {
    const char* rel;
    bool (*complete)(const std::string& bytes);
};

bool bitmap_complete(const std::string& b) {
    if (b.size() != kBitmapBytes || b.compare(0, 2, "BM") != 0) return false;
    const auto byte = [&](int i) { return uint32_t(uint8_t(b[std::size_t(i)])); };
    return (byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24) == b.size();
}
bool three_numbers(const std::string& b) {
    std::istringstream in(b);
    double lat = 0, lon = 0, dist = 0;
    return bool(in >> lat >> lon >> dist);
}
bool five_lines(const std::string& b) {
    return std::count(b.begin(), b.end(), '\n') == 5 && b.back() == '\n';
}
bool dump_ends_with_a_grid(const std::string& b) {
    const std::string end = " ----END GRID----\r\n";
    return b.size() >= end.size() && b.compare(b.size() - end.size(), end.size(), end) == 0;
}

const ResultFile kResults[] = {
    {"PLAN.BMP", bitmap_complete},     {"PRTFIL/SCRN1.BMP", bitmap_complete},
    {"INITMAP.CRD", three_numbers},    {"MTHSPECS.DAT", five_lines},
    {"GRIDS.OUT", dump_ends_with_a_grid},
};

std::string old_text(const char* rel) { return std::string("OLD ") + rel + "\n"; }

std::vector<std::string> temporary_files(const fs::path& dir) {
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.path().filename().string().find(".zlvtmp-") != std::string::npos) left.push_back(e.path().string());
    return left;
}

TEST(FullDisk, ResultFilesAreKeptOrCompleteAndTheRunFails) {
    struct Case {
        const char* what;
        uintmax_t room;      // bytes left free (tmpfs) or the file-size limit
        bool log_writable;   // the run log fits
    };
    const Case cases[] = {
        {"almost nothing free", 16 * 1024, false},
        {"room for all but the bitmaps", 1024 * 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        ASSERT_TRUE(make_grid_file(home, "GRIDDATA/ETA.GRD"));
        for (const ResultFile& f : kResults) home.write(f.rel, old_text(f.rel));
        testing::SmallDisk disk(home.dir());
        disk.mount(c.room);
        const RunResult r = disk.limited(c.room, [&] { return run_program(home, {"ETA.GRD", "DEMO"}, ""); });

        EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
        for (const ResultFile& f : kResults) {
            const std::string now = home.read(f.rel);
            EXPECT_TRUE(now == old_text(f.rel) || f.complete(now)) << f.rel << " is cut: " << now.size() << " bytes";
        }
        EXPECT_EQ(home.read("PLAN.BMP"), old_text("PLAN.BMP"));  // never fits
        EXPECT_TRUE(temporary_files(home.dir()).empty());
        if (c.log_writable) {
            EXPECT_NE(r.stderr_text.find("FILES NOT WRITTEN: PLAN.BMP"), std::string::npos) << r.stderr_text;
            EXPECT_NE(home.read("M.OUT").find(" FILE NOT WRITTEN: PLAN.BMP - DISK FULL OR NOT WRITABLE"),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace zlv::e2e
