// The headless run: exit codes, stop texts on standard error, arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/system.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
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

// Whether the window library is mapped into this process.
bool sdl_mapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libSDL2") != std::string::npos) return true;
    return false;
}

// Sets an environment variable for the scope (nullptr: unset), then puts
// back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The window library is opened only when a display is named: a headless
// run never maps it (nor the window-system libraries it pulls in). With a
// display named it is opened, to find out whether a window can be shown,
// and every function the presenter uses must be found in it.
TEST_F(HeadlessRunTest, WindowLibraryLoadsOnlyWhenADisplayIsNamed) {
    ASSERT_FALSE(sdl_mapped()) << "the window library is linked in, not opened at run time";
    {
        const ScopedEnv driver("SDL_VIDEODRIVER", nullptr), display("DISPLAY", ""), wayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_TRUE(plat_headless());
        std::string err;
        EXPECT_EQ(run([] {}, &err), 0);
        EXPECT_FALSE(sdl_mapped());
    }
#if defined(ZLV_HAVE_SDL)
    const ScopedEnv driver("SDL_VIDEODRIVER", nullptr), display("DISPLAY", ":9999"), wayland("WAYLAND_DISPLAY", nullptr);
    {
#if defined(__SANITIZE_ADDRESS__)
        // What the probe leaves with the system's message-bus library is
        // kept for the process; it is not ours to free.
        const __lsan::ScopedDisabler keep;
#endif
        plat_headless();  // the answer depends on the video drivers of this SDL
    }
    EXPECT_TRUE(sdl_mapped()) << "the window library or one of its functions was not found";
#endif
}

}  // namespace
}  // namespace zlv::plat
