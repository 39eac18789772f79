// End-to-end runs opening grid files by path: an absolute path to a folder
// outside the home, given in other letter cases than the folders and the
// file have, in automatic mode and typed in command mode; a macro named by
// a path; names longer than their fields refused rather than cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

int count_line(const std::vector<std::string>& lines, const std::string& text) {
    return int(std::count(lines.begin(), lines.end(), text));
}
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}
// The name recorded in slot k of "GRIDRCTY.DAT".
std::string slot_name(const Home& home, int k) {
    const std::string all = home.read("GRIDRCTY.DAT");
    if (all.size() < std::size_t(k) * 164) return {};
    return rtrim(all.substr(std::size_t(k - 1) * 164, 60));
}

// A folder outside the home, its name in mixed case, removed at the end.
class Outside {
public:
    Outside() {
        char tmpl[] = "/tmp/zlv-Runs-XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (d == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = d;
    }
    ~Outside() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Outside(const Outside&) = delete;
    Outside& operator=(const Outside&) = delete;

    // Writes a synthetic grid file at REL (folders made as needed).
    bool grid(const std::string& rel) const {
        fs::create_directories((dir_ / rel).parent_path());
        return run_quiet({std::string(ZLV_TOOLS_DIR) + "/zlvgridwrite", "--out", (dir_ / rel).string()});
    }
    void write(const std::string& rel, const std::string& text) const {
        fs::create_directories((dir_ / rel).parent_path());
        std::ofstream(dir_ / rel, std::ios::binary) << text;
    }
    std::string str() const { return dir_.string(); }

private:
    fs::path dir_;
};

// Automatic mode: the file by its lower-case path and the macro by a
// mixed-case path, both outside the home. The program upper-cases the file
// name and finds every level of it in any case.
TEST(OpenPathE2E, AutomaticModeOpensAnAbsolutePathAndRunsAMacroByPath) {
    Home home;
    Outside out;
    ASSERT_TRUE(out.grid("Day1/Eta.Grd"));
    out.write("Macros/Hght.Cmd", "HGHT 500 F24\n");
    const std::string file = out.str() + "/day1/eta.grd";
    const std::string macro = out.str() + "/macros/HGHT.cmd";
    ASSERT_LE(file.size(), 44u);
    RunResult r = run_program(home, {file, macro}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;

    auto log = home.lines("M.OUT");
    int a = find_line(log, "ZELVAROX32 AUTOFILE = " + file);
    ASSERT_GE(a, 0);
    // The path as it stands (upper-cased), no data folder in front of it.
    int p = find_line(log, upper(file), a);
    ASSERT_GT(p, a);
    EXPECT_EQ(find_prefix(log, "\\ZELVAROX32\\GRIDDATA\\"), -1);
    EXPECT_GT(find_line(log, "FILE IS VERSION 2", p), p);
    EXPECT_EQ(slot_name(home, 1), upper(file));

    int m = find_line(log, "ZELVAROX32 AUTOMACRO = " + macro, p);
    ASSERT_GT(m, p);
    int c = find_line(log, "ZELVAROX: CMDFIL = " + macro, m);
    ASSERT_GT(c, m);
    EXPECT_GT(find_prefix(log, " HGHT  500  F24", c), c);  // the macro's line ran
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");

    auto mth = home.lines("MTHSPECS.DAT");
    ASSERT_EQ(mth.size(), 5u);
    EXPECT_EQ(mth[1], pad(upper(file), 40));
    EXPECT_EQ(mth[4], " 1  24");
}

// Command mode: the first path answers the file-name prompt of the first
// pass, the second comes with "OPEN" typed as a command.
TEST(OpenPathE2E, CommandModeOpensAbsolutePathsTypedAtThePromptAndAfterOpen) {
    Home home;  // the shipped settings start in command mode
    Outside out;
    ASSERT_TRUE(out.grid("Day1/Eta.Grd"));
    ASSERT_TRUE(out.grid("Day2/NEXT.grd"));
    const std::string first = out.str() + "/DAY1/eta.GRD";
    const std::string second = out.str() + "/day2/Next.Grd";
    RunResult r = run_program(home, {}, first + "\nOPEN " + second + "\nX\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;

    auto log = home.lines("M.OUT");
    int p1 = find_line(log, upper(first));
    ASSERT_GT(p1, 0);
    EXPECT_GT(find_line(log, "FILE IS VERSION 2", p1), p1);
    int p2 = find_line(log, upper(second), p1 + 1);
    ASSERT_GT(p2, p1);
    EXPECT_GT(find_line(log, "FILE IS VERSION 2", p2), p2);
    EXPECT_EQ(find_prefix(log, "\\ZELVAROX32\\GRIDDATA\\"), -1);
    EXPECT_EQ(slot_name(home, 1), upper(first));
    EXPECT_EQ(slot_name(home, 2), upper(second));
    // The typed line is kept whole in the history; the record names the
    // active file by its path.
    EXPECT_EQ(rtrim(home.lines("CMDS.LST").at(0)), "OPEN " + upper(second));
    EXPECT_EQ(home.lines("MTHSPECS.DAT").at(1), pad(upper(second), 40));
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

// An argument one character longer than its 44-character field is passed
// over, although its first 44 characters name another existing file; a
// macro argument that long is not run and the run ends as failed.
TEST(OpenPathE2E, ArgumentsLongerThanTheirFieldsArePassedOver) {
    Home home;
    Outside out;
    const std::size_t stem = 44 - out.str().size() - 1 - 4;
    const std::string n44 = std::string(stem, 'e') + ".grd";
    ASSERT_TRUE(out.grid(n44));
    ASSERT_TRUE(out.grid(n44 + "2"));
    const std::string p44 = out.str() + "/" + n44;
    const std::string p45 = p44 + "2";
    ASSERT_EQ(p44.size(), 44u);
    const std::string long_macro = out.str() + "/" + std::string(30, 'm') + ".cmd";

    RunResult r = run_program(home, {p45, p44, long_macro}, "");
    ASSERT_EQ(r.exit_code, 1) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("ZELVAROX32 ERROR EXIT"), std::string::npos) << r.stderr_text;
    auto log = home.lines("M.OUT");
    int a = find_line(log, "ZELVAROX32 AUTOFILE = " + p45);
    ASSERT_GE(a, 0);
    EXPECT_EQ(log.at(std::size_t(a + 1)), " NAME LONGER THAN 44 CHARACTERS - PASSED OVER");
    int b = find_line(log, "ZELVAROX32 AUTOFILE = " + p44, a);
    ASSERT_GT(b, a);
    // One file opened, by its own name.
    EXPECT_EQ(count_line(log, "FILE IS VERSION 2"), 1);
    EXPECT_EQ(slot_name(home, 1), upper(p44));
    EXPECT_EQ(slot_name(home, 2), "");
    int m = find_line(log, "ZELVAROX32 AUTOMACRO = " + long_macro, b);
    ASSERT_GT(m, b);
    EXPECT_EQ(log.at(std::size_t(m + 1)), " NAME LONGER THAN 44 CHARACTERS - MACRO NOT RUN");
    EXPECT_EQ(find_prefix(log, "ZELVAROX: CMDFIL = "), -1);
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    // A failed run writes no end-of-run record.
    EXPECT_FALSE(fs::exists(home / "MTHSPECS.DAT"));
}

}  // namespace
}  // namespace zlv::e2e
