// The GRIB samples of Debian's python-grib-doc converted into grid files
// the way scripts/convert_samples.sh does it, for the end-to-end runs on
// real model output.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace zlv::e2e {

inline const std::string kSamples =
    std::string(ZLV_SOURCE_DIR) + "/build/deps/root/usr/share/doc/python-grib-doc/examples";

// One converted file: how scripts/convert_samples.sh makes it and what the
// open must find in it.
struct Converted {
    std::string name;
    std::string sample;
    std::vector<std::string> args;
    int version;
    std::string opened;  // the new-header line of the open, up to YE
    std::string proj;
    int gds_rep;  // grid description word 1 (data representation)
    int nx, ny;
};

inline const std::vector<Converted>& converted_files() {
    static const std::vector<Converted> t{
        {"ETA.GRD", "eta.grb", {"--version", "2", "--id", "211E"}, 2,
         " OPENED - 211E  6045     1    93     1    65", "NLCC", 3, 93, 65},
        {"GFS.GRD", "gfs.grb", {"--version", "2", "--id", "002G"}, 2,
         " OPENED - 002G 10512     1   144     1    73", "LTLN", 0, 144, 73},
        {"CMCPS.GRD", "CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib",
         {"--version", "2", "--id", "255C"}, 2,
         " OPENED - 255C 12825     1   135     1    95", "NPST", 5, 135, 95},
        {"NGMPS.GRD", "ngm.grb", {"--version", "1", "--id", "006N"}, 1,
         " OPENED - 006N  2385     1    53     1    45", "NPST", 5, 53, 45},
        {"SAF.GRD", "safrica.grib2", {"--version", "2", "--id", "255C"}, 2,
         " OPENED - 255C 29400     1   210     1   140", "NPST", 5, 210, 140},
        {"ETAV1.GRD", "eta.grb", {"--version", "1", "--id", "211E"}, 1,
         " OPENED - 211E  6045     1    93     1    65", "NLCC", 3, 93, 65},
    };
    return t;
}

// Converts a sample into GRIDDATA/<out> of the home, as the script does.
inline bool convert(const Home& home, const Converted& c, const std::string& out = "") {
    std::vector<std::string> argv{std::string(ZLV_TOOLS_DIR) + "/zlvgrib2grid", "--quiet"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(kSamples + "/" + c.sample);
    argv.push_back((home / ("GRIDDATA/" + (out.empty() ? c.name : out))).string());
    return run_quiet(argv);
}

inline bool converter_ready() {
    return fs::exists(std::string(ZLV_TOOLS_DIR) + "/zlvgrib2grid") &&
           fs::exists(kSamples + "/eta.grb") && fs::exists(kSamples + "/gfs.grb") &&
           fs::exists(kSamples + "/ngm.grb") &&
           fs::exists(kSamples + "/CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib") &&
           fs::exists(kSamples + "/safrica.grib2");
}

#define REQUIRE_CONVERTER()                                                             \
    do {                                                                                \
        if (!converter_ready()) GTEST_SKIP() << "GRIB samples or zlvgrib2grid missing"; \
    } while (0)

inline const Converted& by_name(const std::string& n) {
    for (auto& c : converted_files())
        if (c.name == n) return c;
    throw std::runtime_error("no such converted file");
}

}  // namespace zlv::e2e
