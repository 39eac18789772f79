// every refused file name cost about 3 seconds of
// message pause. In automatic mode a failing open ends after its first pass
// and shows its messages without pauses (nor waits for a key); in command
// mode the pauses stay as the open gives them. Times are read from the
// fast clock, which sleeping moves on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gridfile/open_env.h"

namespace zlv::test {
namespace {

int64_t now_ms() {
    int16_t h = 0, m = 0, s = 0, hs = 0;
    plat::sys_get_time(h, m, s, hs);
    return ((int64_t(h) * 60 + m) * 60 + s) * 1000 + int64_t(hs) * 10;
}

class OpenPausesTest : public OpenTest {};

TEST_F(OpenPausesTest, RefusedFilesInAutomaticModeCostNoPause) {
    home_.write_file("GRIDDATA/SHORT.GRD", std::string(30, 'x'));
    gw::FileDesc no_alat = open_desc(2, 8, 6);
    no_alat.fields[0].level = gw::code4(" 500");  // "ALAT" not at " SFC"
    write("NOALAT.GRD", no_alat);
    struct Row {
        const char* name;
        int32_t ier;
        const char* why;
    };
    const std::vector<Row> rows = {
        {"NONE.GRD", 999, "missing"},
        {"SHORT.GRD", 999, "no header"},
        {"NOALAT.GRD", -99, "no ALAT at SFC (waits for keys in command mode)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        keys("");  // a key read would end the source
        const int64_t t0 = now_ms();
        EXPECT_EQ(open_new(r.name), r.ier);
        EXPECT_LT(now_ms() - t0, 500);
    }
}

TEST_F(OpenPausesTest, RefusedNameInCommandModeKeepsItsPause) {
    DIAGSET.LAUTO = false;
    keys("NONE.GRD\rx\r");
    const int64_t t0 = now_ms();
    int32_t nx = 0, ny = 0, ier = 0;
    GRDOPN(true, nx, ny, work_, ier, false);
    EXPECT_EQ(ier, 9999);
    EXPECT_EQ(grid_open_last_message(), 133);
    EXPECT_GE(now_ms() - t0, 2990);
}

}  // namespace
}  // namespace zlv::test
