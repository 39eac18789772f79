// The demo's BMP to PNG converter (tools/bmp2png.py): its Python checks
// (tests/tools/bmp2png_test.py), given a file of the program's own BMP
// writer and the window pixels it was written from.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/window.h"

namespace zlv::plat {
namespace {

namespace fs = std::filesystem;

// One absolute path serves both the access() probe and execv(), which does no PATH search.
const char* kPython = "/usr/bin/python3";

TEST(Bmp2Png, ConvertsEveryLayoutAndTheFilesOfTheProgramsWriter) {
    if (::access(kPython, X_OK) != 0) GTEST_SKIP() << "python3 not available";
    // mkdtemp() overwrites the X's in place, so it needs a writable string, and dir is taken from
    // it only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "zlv_bmp2png_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;

    // A 13 x 7 rectangle (rows padded to 40 bytes) of distinct colours.
    window_reset();
    // Both corners are inclusive: 14 - 2 + 1 = 13 columns, whose 39 bytes of 24-bit pixels need
    // one byte of padding.
    const int x1 = 2, y1 = 3, x2 = 14, y2 = 9;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            // Red depends on x alone and green on y alone, so no two pixels match; the largest
            // values, 238 and 207, fit a byte.
            gfx_set_color_rgb(rgb(x * 17, y * 23, (x * y) % 251));
            gfx_set_pixel(x, y);
        }
    ASSERT_TRUE(img_save_bmp(dir / "W.BMP", x1, y1, x2, y2));
    const Image img = img_get(x1, y1, x2, y2);
    {
        // The inner scope closes the stream, flushing the reference pixels before the child
        // process reads them.
        std::ofstream raw(dir / "W.RGB", std::ios::binary);
        for (uint32_t p : img.pixels) {
            raw.put(char(red_of(p)));
            raw.put(char(green_of(p)));
            raw.put(char(blue_of(p)));
        }
    }

    const std::string script = (fs::path(ZLV_SOURCE_DIR) / "tests/tools/bmp2png_test.py").string();
    const fs::path log = dir / "out.txt";
    const pid_t pid = ::fork();
    // The child leaves by execv() or _exit(), so it never returns into the test runner; status 127
    // marks a failed exec.
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("ZLV_WRITER_BMP", (dir / "W.BMP").c_str(), 1);
        ::setenv("ZLV_WRITER_RGB", (dir / "W.RGB").c_str(), 1);
        char* const argv[] = {const_cast<char*>(kPython), const_cast<char*>(script.c_str()),
                              nullptr};
        ::execv(kPython, argv);
        ::_exit(127);
    }
    int st = 0;
    // The log is complete only once the child has ended.
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << text.str();
    // A Python run that skips tests can still exit with 0, so the log is searched too.
    EXPECT_EQ(text.str().find("skipped"), std::string::npos) << text.str();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zlv::plat
