// End-to-end runs switching between converted runs of real model output
// opened in one session (the file words and the list of opened files),
// and a refused file that leaves the file opened before it in use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

const std::string kWalkLine = "  GSZ,XS/E,YS/E=";
const std::string kAreaLine = "  SETQCN - FLAT,FLON,BLOWUP";
const std::string kListing = " V:ZLV-32 3.3 --GRID FILE ";
const std::string kStays = " GRID FILE NOT OPENED - THE ACTIVE FILE STAYS IN USE";

int count_prefix(const std::vector<std::string>& log, const std::string& prefix, int from,
                 int to) {
    int n = 0;
    for (int i = std::max(from, 0); i < std::min(to, int(log.size())); ++i)
        if (log[std::size_t(i)].rfind(prefix, 0) == 0) ++n;
    return n;
}

// The run-log lines of one macro statement: from its echo to the next
// statement's echo (or the end).
struct Segment {
    int from = -1, to = -1;
};
Segment statement(const std::vector<std::string>& log, const std::string& echo, int from) {
    Segment s;
    s.from = find_prefix(log, " " + echo + "&", from);
    if (s.from < 0) return s;
    int next = find_prefix(log, " WRITE COMMAND SET", s.from + 2);
    s.to = next < 0 ? int(log.size()) : next - 1;
    return s;
}

std::string listed(const char* mark, int k, const std::string& name) {
    std::string num = k < 10 ? " " + std::to_string(k) : std::to_string(k);
    std::string line = std::string(mark) + " FILE # " + num + " (FIL" + std::to_string(k) +
                       ") IS ---> " + name;
    line.resize(line.size() + 40 - name.size(), ' ');
    return line;
}

// The regional run in both versions and the 2.5-degree global run: the
// file words switch between them through the cached inventories (no walk
// after the opens), the display area is set up again when the grid
// changes and the field listing follows it, a switch on the same grid
// keeps the area (the two versions give the same dump), the active file
// is left alone, and the list shows the three files.
TEST(FileSwitchE2E, ThreeRunsOfOneSessionSwitchWithoutWalkingAgain) {
    REQUIRE_CONVERTER();
    Home home;
    for (const char* n : {"ETA.GRD", "ETAV1.GRD", "GFS.GRD"}) ASSERT_TRUE(convert(home, by_name(n)));
    home.write("MACROS/SW.CMD",
               "LOOP\nFULG\nDUMP HGHT 500 F72\nFIL1\nDUMP HGHT 500 F24\nFI+1\n"
               "DUMP HGHT 500 F24\nFIL2\nFI+1\nFILS\nWAIT\nENDL\n");
    const RunResult r = run_program(home, {"ETA.GRD", "ETAV1.GRD", "GFS.GRD", "SW"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text << home.read("M.OUT").substr(0, 3000);

    const auto log = home.lines("M.OUT");
    const int macro = find_line(log, "ZELVAROX32 AUTOMACRO = SW");
    ASSERT_GT(macro, 0);
    EXPECT_EQ(count_prefix(log, kWalkLine, 0, macro), 3);
    EXPECT_EQ(count_prefix(log, kWalkLine, macro, int(log.size())), 0);

    struct Switch {
        const char* word;
        const char* path;  // "": nothing opened
        int version;
        bool grid_changes;
        int listed_file;
    };
    const Switch switches[] = {
        {"FIL1", "\\ZELVAROX32\\GRIDDATA\\ETA.GRD", 2, true, 1},
        {"FI+1", "\\ZELVAROX32\\GRIDDATA\\ETAV1.GRD", 1, false, 0},
        {"FIL2", "", 0, false, 0},
        {"FI+1", "\\ZELVAROX32\\GRIDDATA\\GFS.GRD", 2, true, 3},
    };
    int at = macro;
    for (const Switch& sw : switches) {
        SCOPED_TRACE(sw.word);
        const Segment s = statement(log, sw.word, at);
        ASSERT_GT(s.from, at);
        at = s.from + 2;
        if (*sw.path == '\0') {
            EXPECT_EQ(count_prefix(log, " OPENED - ", s.from, s.to), 0);
            continue;
        }
        const int p = find_line(log, sw.path, s.from);
        ASSERT_GT(p, s.from);
        ASSERT_LT(p, s.to);
        EXPECT_EQ(log[std::size_t(p + 1)], "FILE IS VERSION " + std::to_string(sw.version));
        EXPECT_EQ(count_prefix(log, " OPENED - ", s.from, s.to), 2);
        EXPECT_EQ(count_prefix(log, kAreaLine, s.from, s.to), sw.grid_changes ? 1 : 0);
        EXPECT_EQ(count_prefix(log, kListing, s.from, s.to), sw.grid_changes ? 1 : 0);
        if (sw.listed_file > 0) {
            const std::string f = std::to_string(sw.listed_file);
            EXPECT_EQ(count_prefix(log, kListing + f + " (FIL" + f + ")", s.from, s.to), 1);
        }
    }

    const auto dumps = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_EQ(dumps[0].line2, " 2011/10/ 8/ 0--DUMP HGHT  500  F72&");
    for (int k : {1, 2}) {
        EXPECT_EQ(dumps[std::size_t(k)].line2, " 2004/12/ 8/12--DUMP HGHT  500  F24&") << k;
        EXPECT_TRUE(dumps[std::size_t(k)].ended);
    }
    EXPECT_EQ(dumps[1].nx, dumps[2].nx);
    EXPECT_EQ(dumps[1].ny, dumps[2].ny);
    // Under FULG each dump holds its file's whole grid.
    EXPECT_EQ(dumps[0].nx * dumps[0].ny, 144 * 73);
    EXPECT_EQ(dumps[1].nx * dumps[1].ny, 93 * 65);
    EXPECT_EQ(dumps[1].values, dumps[2].values);  // one run in two versions, one area

    const Segment fils = statement(log, "FILS", at);
    ASSERT_GT(fils.from, 0);
    const int l1 = find_line(log, listed("          ", 1, "ETA.GRD"), fils.from);
    ASSERT_GT(l1, fils.from);
    EXPECT_EQ(log[std::size_t(l1 + 1)], listed("          ", 2, "ETAV1.GRD"));
    EXPECT_EQ(log[std::size_t(l1 + 2)], listed(" ACTIVE =>", 3, "GFS.GRD"));
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

// A converted run with byte 3 (its grid letter) changed to one that
// "GRIB\GRID.DAT" does not list: opened after the global run, it is
// refused after its walk, and the global run stays open and current: the
// macro finds its field, and the list holds it alone.
TEST(FileSwitchE2E, ARefusedFileLeavesTheFileOpenedBeforeItInUse) {
    REQUIRE_CONVERTER();
    struct Row {
        const char* source;
        const char* reason;  // a run-log line that says why ("" none looked for)
    };
    const Row rows[] = {
        {"ETA.GRD", "GRID TYPE IS NOT LISTED IN GRID.DAT, UNABLE TO USE: "},
        {"ETAV1.GRD", ""},  // version 1: neither table lists the grid
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        Home home;
        ASSERT_TRUE(convert(home, by_name("GFS.GRD")));
        ASSERT_TRUE(convert(home, by_name(row.source), "BAD.GRD"));
        for (const auto& l : home.lines("GRIB/GRID.DAT")) ASSERT_EQ(l.find('#'), std::string::npos);
        std::string bad = home.read("GRIDDATA/BAD.GRD");
        ASSERT_GT(bad.size(), 44u);
        bad[3] = '#';
        home.write("GRIDDATA/BAD.GRD", bad);
        home.write("MACROS/M.CMD", "LOOP\nHGHT 500 F72\nDUMP HGHT 500 F72\nFILS\nWAIT\nENDL\n");
        const RunResult r = run_program(home, {"GFS.GRD", "BAD.GRD", "M"}, "");
        EXPECT_EQ(r.exit_code, 1) << r.stderr_text;  // BAD.GRD was not opened

        const auto log = home.lines("M.OUT");
        const int b = find_line(log, "ZELVAROX32 AUTOFILE = BAD.GRD");
        ASSERT_GT(b, 0);
        EXPECT_GT(find_prefix(log, " STATEMENT REFUSED: OPEN BAD.GRD - ", b), b);
        if (*row.reason) {
            EXPECT_GT(find_prefix(log, row.reason, b), b);
        }
        EXPECT_GT(find_line(log, kStays, b), b);
        EXPECT_EQ(find_prefix(log, " ---- HGHT  500  72 NOT FOUND"), -1);
        const auto dumps = parse_dumps(home.lines("GRIDS.OUT"));
        ASSERT_EQ(dumps.size(), 1u);
        EXPECT_EQ(dumps[0].line2, " 2011/10/ 8/ 0--DUMP HGHT  500  F72&");
        EXPECT_GT(find_line(log, listed(" ACTIVE =>", 1, "GFS.GRD")), b);
        EXPECT_EQ(find_prefix(log, "           FILE #  2"), -1);
        // The refused file left no slot record.
        const std::string cache = home.read("GRIDRCTY.DAT");
        ASSERT_GE(cache.size(), 2u * 164u);
        EXPECT_EQ(cache.substr(164, 60).find_first_not_of(std::string(" \0", 2)),
                  std::string::npos);
        EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    }
}

// In command mode the refusal returns to the file-name prompt, where the
// name of the file still in use means "stay with it"; the session goes on
// with that file.
TEST(FileSwitchE2E, ThePromptAfterARefusalTakesTheFileInUse) {
    REQUIRE_CONVERTER();
    Home home;  // the shipped settings start in command mode
    ASSERT_TRUE(convert(home, by_name("GFS.GRD")));
    ASSERT_TRUE(convert(home, by_name("ETA.GRD"), "BAD.GRD"));
    std::string bad = home.read("GRIDDATA/BAD.GRD");
    bad[3] = '#';
    home.write("GRIDDATA/BAD.GRD", bad);
    const RunResult r = run_program(
        home, {}, "GFS.GRD\nOPEN BAD.GRD\nGFS.GRD\nFULG\nDUMP HGHT 500 F72\nX\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto log = home.lines("M.OUT");
    const int refused = find_line(log, kStays);
    ASSERT_GT(refused, 0);
    EXPECT_GT(find_line(log, " STAYING WITH THE ACTIVE FILE: GFS.GRD", refused), refused);
    const auto dumps = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].line2.substr(0, 15), " 2011/10/ 8/ 0-");
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

// White pixels of a saved window below its label rows (the first 8 text
// rows): the coastlines and borders of the map background.
std::size_t map_pixels(const std::string& bmp) {
    if (bmp.size() < 54) return 0;
    const uint32_t off = uint32_t(uint8_t(bmp[10])) | uint32_t(uint8_t(bmp[11])) << 8 |
                         uint32_t(uint8_t(bmp[12])) << 16 | uint32_t(uint8_t(bmp[13])) << 24;
    const std::size_t stride = 1024 * 3, below = std::size_t(768 - 8 * 14) * stride;
    std::size_t n = 0;
    for (std::size_t k = off; k + 2 < bmp.size() && k < off + below; k += 3)
        n += uint8_t(bmp[k]) == 255 && uint8_t(bmp[k + 1]) == 255 && uint8_t(bmp[k + 2]) == 255;
    return n;
}

// In a macro (every line an overlay) the picture after a switch to a file
// on another grid (the global run is active after the opens), and after an
// area word, starts a new frame on the new
// map background instead of drawing on an empty window.
TEST(FileSwitchE2E, PictureAfterAGridChangeInAMacroHasItsMapBackground) {
    REQUIRE_CONVERTER();
    Home home;
    if (!fs::exists(home / "DATA/WORLD.MAP")) GTEST_SKIP() << "generated map files missing";
    for (const char* n : {"ETA.GRD", "GFS.GRD"}) ASSERT_TRUE(convert(home, by_name(n)));
    home.write("MACROS/FM.CMD",
               "LOOP\nHGHT 500 F72 C060\nSAVS FM1\nFIL1\nHGHT 500 F24 C060\nSAVS FM2\n"
               "FIL2\nHGHT 500 F72 C060\nSAVS FM3\nAREA 45 100 30\nHGHT 500 F72 C060\n"
               "SAVS FM4\nENDL\n");
    const RunResult r = run_program(home, {"ETA.GRD", "GFS.GRD", "FM"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    for (const char* p : {"FM1", "FM2", "FM3", "FM4"})
        EXPECT_GT(map_pixels(home.read(std::string("PRTFIL/") + p + ".BMP")), 10000u) << p;
}

}  // namespace
}  // namespace zlv::e2e
