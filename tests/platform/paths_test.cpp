// Path mapping onto the home folder, the case-insensitive lookup, plain
// names and DOS wildcards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace zlv::plat {
namespace {

namespace fs = std::filesystem;

// Checks how DOS-style names become host paths, how existing files are found whatever their letter
// case, and how names are classified and matched. Each fixture test runs with a fresh temporary
// folder set as the home folder, which the process shares, so tests put the old one back. Mapping
// is tested on path text alone, while the resolve tests first create real files with touch. The
// last three tests are pure string checks and need no folder.
class PathsTest : public ::testing::Test {
protected:
    // The old home is read before the assertion, because TearDown still runs after a fatal failure
    // here and hands saved_ back.
    void SetUp() override {
        saved_ = home_dir();
        // mkdtemp replaces the X's in place, so it needs a writable string, and home_ may copy it
        // only after the call.
        std::string templ = (fs::temp_directory_path() / "zlv_paths_XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        home_ = templ;
        set_home_dir(home_);
    }
    void TearDown() override {
        set_home_dir(saved_);
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    void touch(const fs::path& rel) {
        fs::create_directories((home_ / rel).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any lookup.
        std::ofstream(home_ / rel) << "x\n";
    }
    fs::path saved_;
    fs::path home_;
};

TEST_F(PathsTest, MapsDosPathsOntoHome) {
    struct Row {
        std::string in;
        fs::path out;
    };
    // A drive and a leading ZELVAROX32 folder in either case are dropped:
    // C:\ZELVAROX32\USER\ZLVSET.USR leaves USER/ZLVSET.USR under home. The folder must match as a
    // whole, so \ZELVAROX32X\A stays absolute. Outer blanks go, and so does everything from a NUL
    // on; the explicit length 13 keeps that NUL in the input.
    const std::vector<Row> rows = {
        {"DATA\\FILTBL.DAT", home_ / "DATA/FILTBL.DAT"},
        {"\\ZELVAROX32\\GRIDDATA\\*", home_ / "GRIDDATA/*"},
        {"C:\\ZELVAROX32\\USER\\ZLVSET.USR", home_ / "USER/ZLVSET.USR"},
        {"/zelvarox32/USER/X", home_ / "USER/X"},
        {"\\ZELVAROX32", home_},
        {"d:DATA\\A", home_ / "DATA/A"},
        {"PRTFIL\\A.SVG      ", home_ / "PRTFIL/A.SVG"},
        {std::string("CMDS.OUT\0junk", 13), home_ / "CMDS.OUT"},
        {"\\ZELVAROX32X\\A", "/ZELVAROX32X/A"},
        {"C:\\TEMP\\A.DAT", "/TEMP/A.DAT"},
        {"/tmp/abs.dat", "/tmp/abs.dat"},
        {"/DATA/RUNS/ETA.GRD", "/DATA/RUNS/ETA.GRD"},
        {"GRIDDATA/ETA.GRD", home_ / "GRIDDATA/ETA.GRD"},
        {"\\ZELVAROX32/GRIDDATA\\ETA.GRD", home_ / "GRIDDATA/ETA.GRD"},
        {"  /ZELVAROX32/MACROS/DEMO.CMD ", home_ / "MACROS/DEMO.CMD"},
        {"", home_},
    };
    for (const auto& r : rows) EXPECT_EQ(map_path(r.in), r.out) << "'" << r.in << "'";
}

TEST_F(PathsTest, ResolveFallsBackToAnyLetterCase) {
    touch("data/FilTbl.dat");
    touch("PRTFIL/A.SVG");
    EXPECT_EQ(resolve_existing("DATA\\FILTBL.DAT"), home_ / "data/FilTbl.dat");
    EXPECT_EQ(resolve_existing("\\ZELVAROX32\\prtfil\\a.svg"), home_ / "PRTFIL/A.SVG");
    EXPECT_EQ(resolve_existing("PRTFIL\\A.SVG"), home_ / "PRTFIL/A.SVG") << "exact match first";
    // A missing file keeps its given name inside the folder that was found.
    EXPECT_EQ(resolve_existing("DATA\\NEW.DAT"), home_ / "data/NEW.DAT");
    // No level matches here, so the whole relative path stays as given.
    EXPECT_EQ(resolve_existing("NOPE\\SUB\\X.DAT"), home_ / "NOPE/SUB/X.DAT");
    EXPECT_EQ(resolve_mapped(home_ / "DATA/filtbl.DAT"), home_ / "data/FilTbl.dat");
}

TEST_F(PathsTest, ResolvePrefersTheExactCaseAmongSeveral) {
    // These are two files only on a case-sensitive file system.
    touch("cfg/abc.dat");
    touch("cfg/ABC.DAT");
    EXPECT_EQ(resolve_existing("cfg\\abc.dat"), home_ / "cfg/abc.dat");
    // Neither name equals Abc.Dat, and upper-case letters sort before lower-case ones, so ABC.DAT
    // wins.
    EXPECT_EQ(resolve_existing("cfg\\Abc.Dat"), home_ / "cfg/ABC.DAT") << "first in name order";
}

// A path the program upper-cased, outside the home folder, is found level
// by level in any letter case; the first level that matches nothing keeps
// the rest as given.
TEST_F(PathsTest, ResolveFindsEveryLevelOfAnUpperCasedPathOutsideHome) {
    // The mixed-case "Out" makes sure that the temporary folder's own name also differs once
    // upper-cased.
    std::string templ = (fs::temp_directory_path() / "zlv_Out_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    const fs::path out = templ;
    fs::create_directories(out / "Runs/Day1");
    std::ofstream(out / "Runs/Day1/eta.Grd") << "x\n";
    auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return s;
    };
    const std::string given = upper(out.string() + "/runs/day1/ETA.grd");
    struct Row {
        std::string in;
        fs::path out;
    };
    // In the NEW.GRD row the folders take their case from the disk and only the missing name stays
    // as given. In the NOPE row the search ends at NOPE, below the Runs it found.
    const std::vector<Row> rows = {
        {given, out / "Runs/Day1/eta.Grd"},
        {(out / "Runs/Day1/eta.Grd").string(), out / "Runs/Day1/eta.Grd"},
        {upper(out.string() + "\\RUNS\\DAY1\\ETA.GRD"), out / "Runs/Day1/eta.Grd"},
        {upper(out.string() + "/RUNS/DAY1/NEW.GRD"), out / "Runs/Day1/NEW.GRD"},
        {upper(out.string() + "/RUNS/NOPE/ETA.GRD"), out / "Runs/NOPE/ETA.GRD"},
    };
    for (const auto& r : rows) EXPECT_EQ(resolve_existing(r.in), r.out) << r.in;
    fs::remove_all(out);
}

TEST(PathNames, SeparatorsAndDrivesMakeAPath) {
    for (std::string_view path : {"/data/runs/eta.grd", "runs/eta.grd", "\\ZELVAROX32\\X", "C:ETA.GRD",
                                  "GRIDDATA\\ETA.GRD", " /X "})
        EXPECT_TRUE(names_a_path(path)) << path;
    // An inner blank or a dot alone does not make a name a path.
    for (std::string_view name : {"ETA.GRD", "eta.grd", "", "   ", "DEMO", "A B.GRD"})
        EXPECT_FALSE(names_a_path(name)) << name;
}

TEST(PlainNames, AcceptsOnlyNamesWithoutFolders) {
    for (std::string_view ok : {"A.SVG", "&PRT", "!AAB", "ZLVSET.USR", "a_b-c$%#", "X"})
        EXPECT_TRUE(is_plain_name(ok)) << ok;
    // Two dots in a row are refused anywhere in the name, not just as the whole name.
    for (std::string_view bad : {"", ".", "..", "A/B", "A\\B", "C:X", "A B", "a;b", "$(x)", "`x`",
                                 "a*", "a?", "x\"", "\xc3\xa9", "..X", "A..B", "X.."})
        EXPECT_FALSE(is_plain_name(bad)) << bad;
    // 64 characters is the longest accepted name.
    EXPECT_TRUE(is_plain_name(std::string(64, 'A')));
    EXPECT_FALSE(is_plain_name(std::string(65, 'A')));
}

TEST(DosWildcards, MatchIgnoringCase) {
    struct Row {
        const char* pattern;
        const char* name;
        bool match;
    };
    const std::vector<Row> rows = {
        {"*.SVG", "a.svg", true},      {"*.SVG", "A.SVGX", false},  {"!???.SVG", "!AAB.SVG", true},
        {"!???.SVG", "!AB.SVG", false}, {"!???.SVG", "AAAB.SVG", false}, {"QCON*.OUT", "QCONTEMP.OUT", true},
        {"QCON*.OUT", "QCON.OUT", true}, {"*.*", "README", true},   {"*", ".", true},
        {"*.000", "X.000", true},       {"*.000", "X.001", false},   {"A*B*C", "AxxBxxC", true},
        {"A*B*C", "AxxCxxB", false},    {"?", "", false},            {"DIRLST.DAT", "dirlst.dat", true},
    };
    for (const auto& r : rows) EXPECT_EQ(dos_wildcard_match(r.pattern, r.name), r.match) << r.pattern << " " << r.name;
}

}  // namespace
}  // namespace zlv::plat
