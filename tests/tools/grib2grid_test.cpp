// The converter on the GRIB samples: the Lambert-conformal regional run
// (eta.grb), the global run (gfs.grb) and the polar stereographic CMC wind
// (GRIB 1, earth of 6367.47 km), and its parameter and level tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "grib2grid/grib_codes.h"
#include "grid_file_decoder.h"
#include "gridfile/proj_lambert.h"
#include "gridfile/proj_polar_stereo.h"
#include "gridfile/projections.h"

#ifdef ZLV_HAVE_ECCODES
#include <eccodes.h>
#endif

namespace fs = std::filesystem;
extern char** environ;

namespace {

const fs::path kSamples = fs::path(ZLV_SOURCE_DIR) / "build/deps/root/usr/share/doc/python-grib-doc/examples";
const fs::path kTool = fs::path(ZLV_TOOLS_DIR) / "zlvgrib2grid";

// Runs the tool with an argument vector (no shell); returns its exit status.
// Standard error goes to err_path when one is given.
int run_tool(std::vector<std::string> args, const std::string& err_path = "") {
    std::vector<char*> argv;
    args.insert(args.begin(), kTool.string());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acts;
    posix_spawn_file_actions_init(&acts);
    posix_spawn_file_actions_addopen(&acts, 1, "/dev/null", O_WRONLY, 0);
    if (!err_path.empty())
        posix_spawn_file_actions_addopen(&acts, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

// ---- parameter and level tables ---------------------------------------------

TEST(Grib2GridCodes, LevelKindsAndParametersMapToTheProgramsCodes) {
    using zlv::grib2grid::GribKey;
    struct Case {
        const char* name;
        const char* type;
        double level, top, bottom;
        const char* parm;   // nullptr: left out
        const char* lev;
    };
    const Case cases[] = {
        // 30 hPa layers above the ground: "B" and the depth of the middle.
        {"t", "pressureFromGroundLayer", 30, 30, 0, "TEMP", "B015"},
        {"r", "pressureFromGroundLayer", 60, 60, 30, "RELH", "B045"},
        {"u", "pressureFromGroundLayer", 180, 180, 150, "UGRD", "B165"},
        {"q", "pressureFromGroundLayer", 30, 30, 0, "SPFH", "B015"},
        {"t", "pressureFromGroundLayer", 90, 90, 0, nullptr, nullptr},  // not 30 hPa thick
        // Layers from the ground: "B" and the depth of the top.
        {"cape", "pressureFromGroundLayer", 180, 180, 0, "CAPE", "B180"},
        {"cin", "pressureFromGroundLayer", 90, 90, 0, "CINH", "B090"},
        {"cape", "pressureFromGroundLayer", 30, 30, 0, "CAPE", "B030"},
        {"cape", "pressureFromGroundLayer", 60, 60, 30, nullptr, nullptr},   // not from the ground
        {"cape", "pressureFromGroundLayer", 1000, 1000, 0, nullptr, nullptr},  // no 4-character code
        {"cape", "surface", 0, 0, 0, "CAPE", " SFC"},
        // The best lifted index is read at the surface, whatever its layer.
        {"4lftx", "pressureFromGroundLayer", 180, 180, 0, "LFTB", " SFC"},
        {"4lftx", "surface", 0, 0, 0, "LFTB", " SFC"},
        {"pli", "pressureFromGroundLayer", 30, 30, 0, nullptr, nullptr},
        {"absv", "isobaricInhPa", 500, 500, 500, "AVOR", " 500"},
        {"hlcy", "heightAboveGroundLayer", 3000, 3000, 0, "HLC3", " SFC"},
        {"hlcy", "heightAboveGroundLayer", 1000, 1000, 0, "HLC1", " SFC"},
        {"hlcy", "heightAboveGroundLayer", 6000, 6000, 0, nullptr, nullptr},
        {"trpp", "tropopause", 0, 0, 0, "PRES", " TRP"},
        {"t", "tropopause", 0, 0, 0, "TEMP", " TRP"},
        {"gh", "maxWind", 0, 0, 0, "HGHT", " MXW"},
        {"pres", "maxWind", 0, 0, 0, "PRES", " MXW"},
        {"v", "maxWind", 0, 0, 0, "VGRD", " MXW"},
        {"icaht", "maxWind", 0, 0, 0, nullptr, nullptr},
        {"gh", "isothermZero", 0, 0, 0, "HGHT", " FRZ"},
        {"pres", "cloudBase", 0, 0, 0, "PRES", " CBL"},
        {"t", "cloudTop", 0, 0, 0, "TEMP", " CTL"},
        {"r", "atmosphereSingleLayer", 0, 0, 0, "RELH", " CLM"},
        {"pwat", "atmosphereSingleLayer", 0, 0, 0, "PWAT", " SFC"},
        {"t", "sigma", 0.995, 1, 1, "TEMP", "S995"},
        {"t", "sigma", 1.0, 1, 1, nullptr, nullptr},
        {"pres", "lowCloudBottom", 0, 0, 0, nullptr, nullptr},
        {"t", "surface", 0, 0, 0, nullptr, nullptr},  // skin temperature
        {"crain", "surface", 0, 0, 0, "CRAN", " SFC"},
        {"cicep", "surface", 0, 0, 0, "CPEL", " SFC"},
        {"csnow", "surface", 0, 0, 0, nullptr, nullptr},
        {"t", "isobaricInhPa", 850, 850, 850, "TEMP", " 850"},
        {"2t", "heightAboveGround", 2, 2, 2, "TEMP", "  2M"},
    };
    for (const Case& c : cases) {
        GribKey k;
        k.short_name = c.name;
        k.type_of_level = c.type;
        k.level = c.level;
        k.top = c.top;
        k.bottom = c.bottom;
        auto m = zlv::grib2grid::map_grib_field(k);
        SCOPED_TRACE(std::string(c.name) + "/" + c.type + " " + std::to_string(c.top) + "-" +
                     std::to_string(c.bottom));
        if (!c.parm) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(zlv::gridwrite::code_text(m->parm), c.parm);
        EXPECT_EQ(zlv::gridwrite::code_text(m->level), c.lev);
    }
    // Pressures in hPa, winds flagged for rotation.
    GribKey trpp{"trpp", "tropopause", 0, 0, 0, 24, 24};
    EXPECT_DOUBLE_EQ(zlv::grib2grid::map_grib_field(trpp)->scale, 0.01);
    GribKey u{"u", "pressureFromGroundLayer", 30, 30, 0, 24, 24};
    EXPECT_TRUE(zlv::grib2grid::map_grib_field(u)->is_u);
}

// ---- fields of the samples ----------------------------------------------------

TEST_F(Grib2Grid, SampleFieldsOnBoundaryLayersTropopauseAndMaximumWind) {
    struct Want {
        const char* file;
        const char* parm;
        const char* level;
        int hour;
        float lo, hi;  // every value within, to one packing step
    };
    const Want wants[] = {
        {"eta.grb", "TEMP", "B015", 24, 220, 320},
        {"eta.grb", "TEMP", "B135", 24, 220, 320},
        {"eta.grb", "RELH", "B075", 24, 0, 100.5},
        {"eta.grb", "UGRD", "B105", 24, -60, 60},
        {"eta.grb", "AVOR", " 500", 24, -1e-3f, 1e-3f},
        {"eta.grb", "CAPE", "B180", 24, 0, 10000},
        {"eta.grb", "CINH", "B090", 24, -2000, 0},
        {"eta.grb", "LFTB", " SFC", 24, -20, 40},
        {"eta.grb", "HLC3", " SFC", 24, -2000, 2000},
        {"eta.grb", "PRES", " TRP", 24, 50, 600},
        {"eta.grb", "HGHT", " MXW", 24, 0, 30000},
        {"gfs.grb", "SPFH", "B015", 72, 0, 0.05f},
        {"gfs.grb", "HGHT", " TRP", 72, 3000, 20000},
        {"gfs.grb", "TEMP", " MXW", 72, 180, 300},
        {"gfs.grb", "PRES", " MXW", 72, 100, 510},
        {"gfs.grb", "HLC1", " SFC", 72, -2000, 2000},
        {"gfs.grb", "CAPE", "B180", 72, 0, 10000},
    };
    if (!fs::exists(kSamples / "gfs.grb")) GTEST_SKIP() << "sample gfs.grb missing";
    std::string last;
    gridtest::DecodedFile d;
    for (const Want& w : wants) {
        SCOPED_TRACE(std::string(w.file) + " " + w.parm + " " + w.level);
        if (w.file != last) {
            const fs::path out = dir_ / "S.GRD";
            ASSERT_EQ(run_tool({(kSamples / w.file).string(), out.string()}), 0);
            d = gridtest::decode_grid_file(gridtest::read_bytes(out.string()));
            ASSERT_TRUE(d.error.empty()) << d.error;
            last = w.file;
        }
        const auto* f = gridtest::find_field(d, w.parm, w.level, w.hour);
        ASSERT_NE(f, nullptr);
        for (float v : f->values) ASSERT_TRUE(v >= w.lo - f->delta && v <= w.hi + f->delta) << v;
    }
    // The lowest boundary layer's temperature is close to the 2 m one.
    const auto* b015 = gridtest::find_field(d, "TEMP", "B015", 72);
    const auto* t2m = gridtest::find_field(d, "TEMP", "  2M", 72);
    ASSERT_NE(b015, nullptr);
    ASSERT_NE(t2m, nullptr);
    double mean = 0;
    for (size_t k = 0; k < t2m->values.size(); ++k) mean += std::fabs(b015->values[k] - t2m->values[k]);
    EXPECT_LT(mean / static_cast<double>(t2m->values.size()), 3.0);
}

// ---- earth shape ----------------------------------------------------------------

#ifdef ZLV_HAVE_ECCODES
namespace {

// ecCodes' latitudes and longitudes (degrees east) of the first message,
// reordered to rows from the south, columns from the west; a south polar
// grid turned half a turn, as the program lays it out.
bool eccodes_positions(const fs::path& grib, int nx, int ny, std::vector<double>& lat,
                       std::vector<double>& lon) {
    FILE* f = std::fopen(grib.c_str(), "rb");
    if (!f) return false;
    int err = 0;
    codes_handle* h = codes_handle_new_from_file(nullptr, f, PRODUCT_GRIB, &err);
    std::fclose(f);
    if (!h) return false;
    size_t n = 0;
    codes_get_size(h, "values", &n);
    std::vector<double> la(n), lo(n), v(n);
    bool ok = n == static_cast<size_t>(nx) * static_cast<size_t>(ny) &&
              codes_grib_get_data(h, la.data(), lo.data(), v.data()) == 0;
    long i_neg = 0, j_pos = 0, j_cons = 0, centre = 0;
    codes_get_long(h, "iScansNegatively", &i_neg);
    codes_get_long(h, "jScansPositively", &j_pos);
    codes_get_long(h, "jPointsAreConsecutive", &j_cons);
    codes_get_long(h, "projectionCentreFlag", &centre);
    codes_handle_delete(h);
    if (!ok) return false;
    if (centre & 128) {
        i_neg = !i_neg;
        j_pos = !j_pos;
    }
    lat.assign(n, 0);
    lon.assign(n, 0);
    const size_t NX = static_cast<size_t>(nx), NY = static_cast<size_t>(ny);
    for (size_t j = 0; j < NY; ++j) {
        for (size_t i = 0; i < NX; ++i) {
            size_t ii = i_neg ? NX - 1 - i : i, jj = j_pos ? j : NY - 1 - j;
            size_t src = j_cons ? ii * NY + jj : jj * NX + ii;
            lat[j * NX + i] = la[src];
            lon[j * NX + i] = lo[src];
        }
    }
    return true;
}

// The program's position (latitude, longitude west positive) of grid point
// (i, j) from the grid description words, as the geometry step and the
// projection dispatch compute it: on a polar grid the pole of its
// hemisphere from GDSWIZ05, a negative mesh for the south.
void program_position(const zlv::Kgds& k, float i, float j, float& lat, float& lon_west) {
    if (k[0] == 5) {
        const bool south = (k[9] / 128) % 2 == 1;
        float x = 0, y = 0, la = south ? -90.0f : 90.0f, lo = 0;
        int32_t nret = 0;
        zlv::GDSWIZ05(k, -1, 1, {&x, 1}, {&y, 1}, nret, {&la, 1}, {&lo, 1});
        const int32_t w7 = k[6] >= 180001 ? k[6] - 360000 : k[6];
        const float mesh = 0.001f * static_cast<float>(k[7]);
        zlv::W3FBA5(i - x, j - y, south ? -mesh : mesh, -0.001f * static_cast<float>(w7), 60.0f, lat,
                    lon_west);
    } else {
        int32_t status = 0;
        zlv::W3FBC5(i, j, 0.001f * static_cast<float>(k[3]), -0.001f * static_cast<float>(k[4]),
                    0.001f * static_cast<float>(k[7]), -0.001f * static_cast<float>(k[6]),
                    0.001f * static_cast<float>(k[11]), lat, lon_west, status);
    }
}

double lon_diff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

}  // namespace

// Every grid point as the program computes it (projection arithmetic on the
// file's grid words) and as the file's "ALAT"/"ALON" hold it lies where
// ecCodes puts it, to one packing step of those fields. The CMC grid is on
// a sphere of 6367.47 km: taken for 6371.2 km its northern rows would land
// 0.18 degrees off. The southern African grid is centred on the south pole,
// true at 60 S: a mesh scaled as for 60 N, or a grid not turned the way the
// program turns southern grids, puts its points degrees away.
TEST_F(Grib2Grid, GridPointsLieWhereEcCodesPutsThem) {
    struct Run {
        const char* sample;
        int gds_rep;
    };
    const Run runs[] = {{"CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib", 5},
                        {"eta.grb", 3},
                        {"safrica.grib2", 5}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.sample);
        const fs::path grib = kSamples / run.sample;
        if (!fs::exists(grib)) GTEST_SKIP() << "sample missing: " << grib;
        const fs::path out = dir_ / "P.GRD";
        ASSERT_EQ(run_tool({grib.string(), out.string()}), 0);
        gridtest::DecodedFile d = gridtest::decode_grid_file(gridtest::read_bytes(out.string()));
        ASSERT_TRUE(d.error.empty()) << d.error;
        ASSERT_EQ(d.gds[0], run.gds_rep);
        const int nx = d.xe - d.xs + 1, ny = d.ye - d.ys + 1;
        std::vector<double> lat, lon;
        ASSERT_TRUE(eccodes_positions(grib, nx, ny, lat, lon));
        const auto* alat = gridtest::find_field(d, "ALAT", " SFC", 0);
        const auto* alon = gridtest::find_field(d, "ALON", " SFC", 0);
        ASSERT_NE(alat, nullptr);
        ASSERT_NE(alon, nullptr);
        const double lat_step = alat->delta, lon_step = alon->delta;
        ASSERT_GT(lat_step, 0);
        ASSERT_LT(lat_step, 0.02);
        ASSERT_LT(lon_step, 0.05);
        zlv::Kgds k{};
        std::copy(d.gds.begin(), d.gds.end(), k.begin());
        zlv::reset_projection_memory();
        double worst_lat = 0, worst_lon = 0;
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                const size_t p = static_cast<size_t>(j) * static_cast<size_t>(nx) + static_cast<size_t>(i);
                float la = 0, lw = 0;
                program_position(k, static_cast<float>(i + 1), static_cast<float>(j + 1), la, lw);
                worst_lat = std::max(worst_lat, std::fabs(la - lat[p]));
                worst_lon = std::max(worst_lon, lon_diff(-lw, lon[p]));
                // The stored map fields (longitude west positive).
                ASSERT_NEAR(alat->values[p], lat[p], lat_step) << i << "," << j;
                ASSERT_LE(lon_diff(-alon->values[p], lon[p]), lon_step) << i << "," << j;
            }
        }
        EXPECT_LE(worst_lat, lat_step);
        EXPECT_LE(worst_lon, lon_step);
    }
}

// Winds on a south polar grid, which is stored turned half a turn: winds
// along GRIB's grid axes change sign, earth-relative ones are turned by the
// file's "EDIR" (the direction of the grid's +y from north). The sample's
// first message made into a 500 hPa u and v of uniform values.
TEST_F(Grib2Grid, WindsOfASouthPolarGridFollowItsTurnedAxes) {
    const fs::path saf = kSamples / "safrica.grib2";
    if (!fs::exists(saf)) GTEST_SKIP() << "sample missing: " << saf;
    struct Row {
        long flags;           // resolutionAndComponentFlags: 8 winds along the grid
        double u, v;          // as the GRIB gives them
    };
    const Row rows[] = {{8, 3.0, -4.0}, {0, 3.0, -4.0}};
    for (const Row& r : rows) {
        SCOPED_TRACE("flags " + std::to_string(r.flags));
        const fs::path grib = dir_ / "wind.grib2";
        {
            std::ofstream os(grib, std::ios::binary);
            for (const char* name : {"u", "v"}) {
                FILE* f = std::fopen(saf.c_str(), "rb");
                ASSERT_NE(f, nullptr);
                int err = 0;
                codes_handle* h = codes_handle_new_from_file(nullptr, f, PRODUCT_GRIB, &err);
                std::fclose(f);
                ASSERT_NE(h, nullptr);
                size_t len = std::strlen("grid_simple");
                ASSERT_EQ(codes_set_string(h, "packingType", "grid_simple", &len), 0);
                len = 1;
                ASSERT_EQ(codes_set_string(h, "shortName", name, &len), 0);
                len = std::strlen("isobaricInhPa");
                ASSERT_EQ(codes_set_string(h, "typeOfLevel", "isobaricInhPa", &len), 0);
                ASSERT_EQ(codes_set_long(h, "level", 500), 0);
                ASSERT_EQ(codes_set_long(h, "resolutionAndComponentFlags", r.flags), 0);
                std::vector<double> vals(210 * 140, name[0] == 'u' ? r.u : r.v);
                ASSERT_EQ(codes_set_double_array(h, "values", vals.data(), vals.size()), 0);
                const void* msg = nullptr;
                size_t size = 0;
                ASSERT_EQ(codes_get_message(h, &msg, &size), 0);
                os.write(static_cast<const char*>(msg), static_cast<std::streamsize>(size));
                codes_handle_delete(h);
            }
        }
        const fs::path out = dir_ / "W.GRD";
        ASSERT_EQ(run_tool({"--quiet", grib.string(), out.string()}), 0);
        gridtest::DecodedFile d = gridtest::decode_grid_file(gridtest::read_bytes(out.string()));
        ASSERT_TRUE(d.error.empty()) << d.error;
        const auto* u = gridtest::find_field(d, "UGRD", " 500", 0);
        const auto* v = gridtest::find_field(d, "VGRD", " 500", 0);
        const auto* edir = gridtest::find_field(d, "EDIR", " SFC", 0);
        ASSERT_NE(u, nullptr);
        ASSERT_NE(v, nullptr);
        ASSERT_NE(edir, nullptr);
        for (size_t k = 0; k < u->values.size(); k += 97) {
            double want_u = -r.u, want_v = -r.v;
            if (r.flags == 0) {
                const double a = edir->values[k] * 3.14159265358979 / 180;
                want_u = r.u * std::cos(a) - r.v * std::sin(a);
                want_v = r.u * std::sin(a) + r.v * std::cos(a);
            }
            // A wind of 5 m/s turned by an angle known to one packing step.
            const double turn = 5.0 * edir->delta * 3.14159265358979 / 180;
            ASSERT_NEAR(u->values[k], want_u, u->delta + turn + 0.01) << k;
            ASSERT_NEAR(v->values[k], want_v, v->delta + turn + 0.01) << k;
        }
    }
}

// An ellipsoidal earth cannot be matched by the program's sphere: the file
// is written, with a warning. ecCodes gives no positions for a polar
// stereographic grid on an ellipsoid, so the warning says so.
TEST_F(Grib2Grid, EllipsoidalEarthIsConvertedWithAWarning) {
    const fs::path cmc = kSamples / "CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib";
    if (!fs::exists(cmc)) GTEST_SKIP() << "sample missing: " << cmc;
    FILE* f = std::fopen(cmc.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int err = 0;
    codes_handle* h = codes_handle_new_from_file(nullptr, f, PRODUCT_GRIB, &err);
    std::fclose(f);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(codes_set_long(h, "earthIsOblate", 1), 0);
    const void* msg = nullptr;
    size_t size = 0;
    ASSERT_EQ(codes_get_message(h, &msg, &size), 0);
    const fs::path grib = dir_ / "oblate.grib";
    {
        std::ofstream os(grib, std::ios::binary);
        os.write(static_cast<const char*>(msg), static_cast<std::streamsize>(size));
    }
    codes_handle_delete(h);
    const fs::path out = dir_ / "OBL.GRD", err_file = dir_ / "err.txt";
    ASSERT_EQ(run_tool({"--quiet", grib.string(), out.string()}, err_file.string()), 0);
    std::ifstream is(err_file);
    const std::string text((std::istreambuf_iterator<char>(is)), {});
    EXPECT_NE(text.find("warning: the GRIB's earth is an ellipsoid"), std::string::npos) << text;
    gridtest::DecodedFile d = gridtest::decode_grid_file(gridtest::read_bytes(out.string()));
    ASSERT_TRUE(d.error.empty()) << d.error;
    EXPECT_NE(gridtest::find_field(d, "SPED", " 300", 12), nullptr);
}
#endif
