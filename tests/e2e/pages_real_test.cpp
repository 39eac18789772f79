// Plot pages on the converted regional run: a picture recorded as a page
// and replayed with "name;" comes back pixel for pixel as first drawn, its
// labels included; the page listing names it.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

// The pixel bytes of a BMP as the program writes it (after the headers).
std::string pixels(const std::string& bmp) {
    if (bmp.size() < 54) return {};
    const uint32_t offset = uint32_t(uint8_t(bmp[10])) | uint32_t(uint8_t(bmp[11])) << 8 |
                            uint32_t(uint8_t(bmp[12])) << 16 | uint32_t(uint8_t(bmp[13])) << 24;
    return offset < bmp.size() ? bmp.substr(offset) : std::string{};
}

TEST(PagesRealE2E, ReplayedPageRedrawsThePictureAndItsLabels) {
    REQUIRE_CONVERTER();
    Home home;
    if (!fs::exists(home / "DATA/WORLD.MAP")) GTEST_SKIP() << "generated map files missing";
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    // Typed at the prompt: the picture recorded as page TEST and saved as
    // ORIG; the window cleared by a new map frame; the page replayed with
    // "TEST;" and saved as REPL.
    RunResult res = run_program(home, {},
                                "ETA.GRD\nSAVE TEST\nHGHT 500 F24 C060\nENDS\nSAVS ORIG\n MAP\n"
                                "SAVS BARE\nTEST;\nSAVS REPL\nEXIT\n");
    ASSERT_NE(res.exit_code, -2) << res.stderr_text;
    const std::string orig = pixels(home.read("PRTFIL/ORIG.BMP"));
    const std::string bare = pixels(home.read("PRTFIL/BARE.BMP"));
    const std::string repl = pixels(home.read("PRTFIL/REPL.BMP"));
    ASSERT_FALSE(orig.empty()) << home.read("M.OUT");
    ASSERT_FALSE(repl.empty()) << home.read("M.OUT");
    EXPECT_NE(orig, bare);  // the new frame really took the picture away
    ASSERT_EQ(orig.size(), repl.size());
    // Rows are stored from the bottom; the top text row (14 pixel rows)
    // holds the typed command, which differs.
    const std::size_t stride = 1024 * 3, prompt = 14 * stride;
    ASSERT_GT(orig.size(), prompt);
    std::size_t differ = 0;
    for (std::size_t k = 0; k + prompt < orig.size(); ++k) differ += orig[k] != repl[k];
    EXPECT_EQ(differ, 0u) << "bytes below the prompt row that differ after the replay";
}

}  // namespace
}  // namespace zlv::e2e
