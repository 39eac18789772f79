// The converter on the sample Lambert-conformal regional run (eta.grb).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "grid_file_decoder.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

const fs::path kSamples = fs::path(ZLV_SOURCE_DIR) / "build/deps/root/usr/share/doc/python-grib-doc/examples";
const fs::path kTool = fs::path(ZLV_TOOLS_DIR) / "zlvgrib2grid";

// Runs the tool with an argument vector (no shell); returns its exit status.
int run_tool(std::vector<std::string> args) {
    std::vector<char*> argv;
    args.insert(args.begin(), kTool.string());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acts;
    posix_spawn_file_actions_init(&acts);
    posix_spawn_file_actions_addopen(&acts, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, kTool.c_str(), &acts, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acts);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Grib2Grid : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kTool)) GTEST_SKIP() << "zlvgrib2grid not built (no ecCodes)";
        if (!fs::exists(kSamples / "eta.grb")) GTEST_SKIP() << "sample eta.grb missing (run scripts/setup.sh)";
        dir_ = fs::temp_directory_path() / ("zlv_grib2grid_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

}  // namespace

TEST_F(Grib2Grid, EtaVersion2HasFieldsLevelsAndGrid) {
    const fs::path out = dir_ / "ETA.GRD";
    ASSERT_EQ(run_tool({"--id", "211E", (kSamples / "eta.grb").string(), out.string()}), 0);
    gridtest::DecodedFile d = gridtest::decode_grid_file(gridtest::read_bytes(out.string()));
    ASSERT_TRUE(d.error.empty()) << d.error;
    EXPECT_EQ(d.version, 2);
    EXPECT_EQ(d.grid_id, "211E");
    EXPECT_EQ(d.xe - d.xs + 1, 93);
    EXPECT_EQ(d.ye - d.ys + 1, 65);
    EXPECT_EQ(d.year, 2004); EXPECT_EQ(d.month, 12); EXPECT_EQ(d.day, 8); EXPECT_EQ(d.hour, 12);
    // Lambert conformal description words of NCEP grid 211.
    const int32_t want[] = {3, 93, 65, 12190, -133459, 8, -95000, 81271, 81271, 0, 64, 25000, 25000};
    for (size_t k = 0; k < std::size(want); ++k) EXPECT_EQ(d.gds[k], want[k]) << "word " << k + 1;

    // Map fields at " SFC", hour 0.
    for (const char* code : {"ALAT", "ALON", "FFFF", "DMAP", "EDIR"})
        EXPECT_NE(gridtest::find_field(d, code, " SFC", 0), nullptr) << code;
    const auto* alat = gridtest::find_field(d, "ALAT", " SFC", 0);
    ASSERT_NE(alat, nullptr);
    EXPECT_NEAR(alat->values[0], 12.19, 0.01);
    const auto* alon = gridtest::find_field(d, "ALON", " SFC", 0);
    ASSERT_NE(alon, nullptr);
    EXPECT_NEAR(alon->values[0], 133.459, 0.01);

    // 19 pressure levels of height, temperature, winds and humidity at hour 24.
    const int levels[] = {100, 150, 200, 250, 300, 350, 400, 450, 500, 550,
                          600, 650, 700, 750, 800, 850, 900, 950, 1000};
    for (int p : levels) {
        char lev[8];
        std::snprintf(lev, sizeof lev, "%4d", p);
        for (const char* code : {"HGHT", "TEMP", "UGRD", "VGRD", "RELH", "VVEL"})
            EXPECT_NE(gridtest::find_field(d, code, lev, 24), nullptr) << code << lev;
    }
    std::set<int> hours;
    for (const auto& f : d.fields) hours.insert(f.hour);
    EXPECT_EQ(hours, (std::set<int>{0, 24}));

    // Plausible values in the system's units: metres, kelvin, hPa.
    const auto* z500 = gridtest::find_field(d, "HGHT", " 500", 24);
    ASSERT_NE(z500, nullptr);
    for (float z : z500->values) ASSERT_TRUE(z > 4500 && z < 6200) << z;
    const auto* t850 = gridtest::find_field(d, "TEMP", " 850", 24);
    ASSERT_NE(t850, nullptr);
    for (float t : t850->values) ASSERT_TRUE(t > 220 && t < 320) << t;
    const auto* msl = gridtest::find_field(d, "PRES", " MSL", 24);
    ASSERT_NE(msl, nullptr);
    for (float p : msl->values) ASSERT_TRUE(p > 940 && p < 1080) << p;
    // Rows run from the south: the first row lies south of the last.
    EXPECT_LT(alat->values[0], alat->values[alat->values.size() - 1]);
}

TEST_F(Grib2Grid, EtaVersion1AndLevelSubset) {
    const fs::path out = dir_ / "ETA1.GRD";
    ASSERT_EQ(run_tool({"--version", "1", "--levels", "500,850,SFC", "--id", "211E",
                        (kSamples / "eta.grb").string(), out.string()}), 0);
    gridtest::DecodedFile d = gridtest::decode_grid_file(gridtest::read_bytes(out.string()));
    ASSERT_TRUE(d.error.empty()) << d.error;
    EXPECT_EQ(d.version, 1);
    ASSERT_GE(d.fields.size(), 2U);
    EXPECT_EQ(d.fields[1].parm, "ALAT");
    std::set<std::string> levels;
    for (const auto& f : d.fields) levels.insert(f.level);
    EXPECT_EQ(levels, (std::set<std::string>{" 500", " 850", " SFC"}));
    EXPECT_NE(gridtest::find_field(d, "HGHT", " 500", 24), nullptr);
}

TEST_F(Grib2Grid, BadInputGivesStatusNotCrash) {
    const fs::path junk = dir_ / "junk.grb";
    { std::ofstream(junk) << "GRIB this is not a message"; }
    EXPECT_NE(run_tool({junk.string(), (dir_ / "X.GRD").string()}), 0);
    EXPECT_NE(run_tool({(dir_ / "missing.grb").string(), (dir_ / "X.GRD").string()}), 0);
    EXPECT_NE(run_tool({"--levels", "50/0", (kSamples / "eta.grb").string(), (dir_ / "X.GRD").string()}), 0);
}
