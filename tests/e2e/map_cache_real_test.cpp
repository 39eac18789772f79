// End-to-end map cache on the converted regional run: a run saves the map
// of its area with "SVMP"; the next run on the same area takes the layers
// from the cache (the world map is gone, so a rebuild would show) and
// leaves the same pictures byte for byte; a grid of another projection on
// the same centre is not given the cached map.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(MapCacheE2E, SecondOpenOfTheAreaTakesTheCachedMapAndDrawsTheSamePictures) {
    REQUIRE_CONVERTER();
    Home home;
    if (!fs::exists(home / "DATA/WORLD.MAP")) GTEST_SKIP() << "generated map files missing";
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    ASSERT_TRUE(convert(home, by_name("NGMPS.GRD")));
    // Enter at the pause between macro lines.
    const std::string keys(8, '\r');

    // A first run leaves the default area of the grid in "INITMAP.CRD", so
    // that the runs below read the same area from it.
    home.write("MACROS/PICT.CMD", "HGHT 500 F24 C060\n");
    ASSERT_EQ(run_program(home, {"ETA.GRD", "PICT"}, keys).exit_code, 0) << home.read("M.OUT");
    const std::string area = home.read("INITMAP.CRD");
    ASSERT_FALSE(area.empty());

    // Without the cache: the map is built, then saved.
    home.write("MACROS/PICT.CMD", "SVMP\nHGHT 500 F24 C060\n");
    RunResult res = run_program(home, {"ETA.GRD", "PICT"}, keys);
    ASSERT_EQ(res.exit_code, 0) << res.stderr_text << home.read("M.OUT");
    std::string log = home.read("M.OUT");
    EXPECT_FALSE(has(log, "MAP RESTORED"));
    EXPECT_TRUE(has(log, " MAP CACHE: MAP SAVED IN SLOT 2")) << log;
    EXPECT_EQ(home.read("MAPFIL/MAP.IDX").size(), 72u);
    EXPECT_EQ(home.read("MAPFIL/QCONTEMP.001"), home.read("QCONTEMP.OUT"));
    EXPECT_EQ(home.read("MAPFIL/QCONLTLN.001"), home.read("QCONLTLN.OUT"));
    const std::string plan = home.read("PLAN.BMP"), scrn = home.read("PRTFIL/SCRN1.BMP");
    ASSERT_GT(plan.size(), 1000000u);
    ASSERT_GT(scrn.size(), 1000000u);

    // With the cache, and no map file to build from.
    home.remove("DATA/WORLD.MAP");
    home.remove("QCONTEMP.OUT");
    home.remove("QCONLTLN.OUT");
    res = run_program(home, {"ETA.GRD", "PICT"}, keys);
    ASSERT_EQ(res.exit_code, 0) << res.stderr_text << home.read("M.OUT");
    log = home.read("M.OUT");
    EXPECT_TRUE(has(log, " MAP CACHE: MAP RESTORED FROM SLOT 2")) << log;
    EXPECT_FALSE(has(log, "ERROR - MAPFILE")) << log;
    EXPECT_FALSE(has(log, "MAP SAVED"));  // already cached: not saved again
    EXPECT_EQ(home.read("INITMAP.CRD"), area);
    EXPECT_EQ(home.read("MAPFIL/MAP.IDX").size(), 72u);
    EXPECT_TRUE(home.read("PLAN.BMP") == plan) << "the background differs from the built one";
    EXPECT_TRUE(home.read("PRTFIL/SCRN1.BMP") == scrn) << "the picture differs from the one on the built map";

    // Another projection, the same centre from "INITMAP.CRD": built, so the
    // missing map file shows, and the picture drawn without its map fails
    // the batch run.
    home.write("MACROS/PICN.CMD", "PRES SFC F48\n");
    res = run_program(home, {"NGMPS.GRD", "PICN"}, keys);
    ASSERT_EQ(res.exit_code, 1) << res.stderr_text << home.read("M.OUT");
    EXPECT_NE(res.stderr_text.find("STATEMENTS REFUSED: 1 (SEE M.OUT)"), std::string::npos) << res.stderr_text;
    log = home.read("M.OUT");
    EXPECT_EQ(home.read("INITMAP.CRD"), area);
    EXPECT_FALSE(has(log, "MAP RESTORED")) << log;
    EXPECT_TRUE(has(log, "ERROR - MAPFILE DATA\\WORLD.MAP NOT FOUND")) << log;
}

}  // namespace
}  // namespace zlv::e2e
