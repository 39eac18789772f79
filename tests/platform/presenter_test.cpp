// The headless run: exit codes, stop texts on standard error, arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/system.h"
#include "platform/window.h"

namespace zlv::plat {
namespace {

class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);  // never open a real window here
        window_reset();
    }
    void TearDown() override { sys_set_args({}); }
    // Runs the program headless; returns the exit code, stderr in *err.
    static int run(const std::function<void()>& program, std::string* err) {
        char name[] = "zelvarox32", a1[] = "FILE.GRD", a2[] = "MACRO";
        char* argv[] = {name, a1, a2, nullptr};
        testing::internal::CaptureStderr();
        const int code = plat_run(3, argv, program);
        *err = testing::internal::GetCapturedStderr();
        return code;
    }
};

TEST_F(HeadlessRunTest, ExitCodesAndStopTexts) {
    EXPECT_TRUE(plat_headless());
    std::string err;
    int args = -1;
    std::string second;
    EXPECT_EQ(run([&] { args = sys_arg_count(); second = sys_get_arg(2); }, &err), 0);
    EXPECT_EQ(args, 2);
    EXPECT_EQ(second, "MACRO");
    EXPECT_EQ(err, "");

    EXPECT_EQ(run([] { throw ProgramStop{"ZELVAROX32 ERROR EXIT", 1}; }, &err), 1);
    EXPECT_EQ(err, "ZELVAROX32 ERROR EXIT\n");
    EXPECT_EQ(run([] { throw ProgramStop{"    ", 0}; }, &err), 0);  // a blank stop text prints nothing
    EXPECT_EQ(err, "");
    EXPECT_EQ(run([] { throw std::runtime_error("disk on fire"); }, &err), 1);
    EXPECT_NE(err.find("disk on fire"), std::string::npos);
}

}  // namespace
}  // namespace zlv::plat
