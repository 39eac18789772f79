// End-to-end runs of the program binary opening grid files converted from
// real model output (the GRIB samples of Debian's python-grib-doc): the
// opening lines of the run log, the grid-file caches, the field listing
// and the level and hour lists, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

int count_prefix_between(const std::vector<std::string>& lines, const std::string& prefix,
                         int from, int to) {
    int n = 0;
    for (int i = std::max(from, 0); i < std::min(to, int(lines.size())); ++i)
        if (lines[std::size_t(i)].rfind(prefix, 0) == 0) ++n;
    return n;
}
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// A slot record of GRIDRCTY.DAT.
struct Slot {
    std::string name;
    int32_t f = 0;
    std::string proj;
    int16_t nxw = 0, nyw = 0;
    int32_t nprm = 0, nlvl = 0, nfhr = 0;
};
template <class T>
T at(const std::string& rec, std::size_t off) {
    T v{};
    std::memcpy(&v, rec.data() + off, sizeof v);
    return v;
}
Slot slot(const Home& home, int k) {
    std::string all = home.read("GRIDRCTY.DAT");
    Slot s;
    if (all.size() < std::size_t(k) * 164) return s;
    std::string rec = all.substr(std::size_t(k - 1) * 164, 164);
    s.name = rtrim(rec.substr(0, 60));
    s.f = at<int32_t>(rec, 60);
    s.proj = rec.substr(102, 4);
    s.nxw = at<int16_t>(rec, 134);
    s.nyw = at<int16_t>(rec, 136);
    s.nprm = at<int32_t>(rec, 138);
    s.nlvl = at<int32_t>(rec, 142);
    s.nfhr = at<int32_t>(rec, 146);
    return s;
}
std::vector<int32_t> gds(const Home& home, int k) {
    std::string all = home.read("GRIDGDS.DAT");
    std::vector<int32_t> w;
    if (all.size() < std::size_t(k) * 400) return w;
    for (std::size_t i = 0; i < 100; ++i)
        w.push_back(at<int32_t>(all, std::size_t(k - 1) * 400 + 4 * i));
    return w;
}
std::vector<std::string> records4(const Home& home, const std::string& rel) {
    std::string all = home.read(rel);
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 4 <= all.size(); i += 4) out.push_back(all.substr(i, 4));
    EXPECT_EQ(all.size() % 4, 0u) << rel;
    return out;
}

// Lines that only a walk of the directory writes.
const std::string kWalkLine = "  GSZ,XS/E,YS/E=";

TEST(OpenRealE2E, AllConvertedFilesOpenInTurnAndFillTheCaches) {
    REQUIRE_CONVERTER();
    Home home;
    std::vector<std::string> args;
    for (auto& c : converted_files()) {
        ASSERT_TRUE(convert(home, c)) << c.name;
        args.push_back(c.name);
    }
    home.write("MACROS/T.CMD", "LOOP\nDELT 6\nENDL\n");
    args.push_back("T");
    RunResult r = run_program(home, args, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;

    auto log = home.lines("M.OUT");
    int k = 0;
    int from = 0;
    for (auto& c : converted_files()) {
        ++k;
        SCOPED_TRACE(c.name);
        int a = find_line(log, "ZELVAROX32 AUTOFILE = " + c.name, from);
        ASSERT_GE(a, from);
        int next = find_prefix(log, "ZELVAROX32 AUTO", a + 1);
        ASSERT_GT(next, a);
        EXPECT_GT(find_line(log, "\\ZELVAROX32\\GRIDDATA\\" + c.name, a), a);
        int v = find_line(log, "FILE IS VERSION " + std::to_string(c.version), a);
        ASSERT_GT(v, a);
        ASSERT_LT(v, next);
        // The active file's line, then the new header's.
        ASSERT_EQ(log[std::size_t(v + 1)].rfind(" OPENED - ", 0), 0u);
        EXPECT_EQ(log[std::size_t(v + 2)].rfind(c.opened, 0), 0u) << log[std::size_t(v + 2)];
        // Each file is new to the run: walked once.
        EXPECT_EQ(count_prefix_between(log, kWalkLine, a, next), 1);
        std::string gdl = (c.version == 1 ? " GRDDRX1" : " GRDDRX2");
        EXPECT_EQ(count_prefix_between(log, gdl + ": GRID DESCRIPTION SECTION =", a, next), 1);
        from = next;

        Slot s = slot(home, k);
        EXPECT_EQ(s.name, c.name);
        EXPECT_GE(s.f & 0xffff, 3);
        EXPECT_EQ(s.proj, c.proj);
        EXPECT_EQ(s.nxw, c.nx);
        EXPECT_EQ(s.nyw, c.ny);
        EXPECT_GE(s.nprm, 1);
        EXPECT_GE(s.nlvl, 1);
        EXPECT_GE(s.nfhr, 1);
        auto w = gds(home, k);
        ASSERT_EQ(w.size(), 100u);
        EXPECT_EQ(w[0], c.gds_rep);
        EXPECT_EQ(w[1], c.nx);
        EXPECT_EQ(w[2], c.ny);
    }
    // The slots past the files stay blank.
    const int n = int(converted_files().size());
    EXPECT_EQ(slot(home, n + 1).name, "");
    EXPECT_EQ(slot(home, n + 1).f, 0);
    // The two versions of the same run give the same inventory sizes.
    auto slot_of = [&](const std::string& name) {
        const auto& t = converted_files();
        return int(std::find_if(t.begin(), t.end(), [&](const Converted& c) { return c.name == name; }) -
                   t.begin()) + 1;
    };
    const int k_eta = slot_of("ETA.GRD"), k_v1 = slot_of("ETAV1.GRD");
    Slot eta = slot(home, k_eta), v1 = slot(home, k_v1);
    EXPECT_EQ(eta.nprm, v1.nprm);
    EXPECT_EQ(eta.nlvl, v1.nlvl);
    EXPECT_EQ(eta.nfhr, v1.nfhr);
    EXPECT_EQ(gds(home, k_eta), gds(home, k_v1));
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

// The slot records live for one run: a new run starts with an empty cache,
// so a file is walked again in every run, and a file rewritten under the
// same name is never taken from an earlier run's inventory. Within a run
// the same name cannot be opened twice (the file switch re-uses the slot).
TEST(OpenRealE2E, CacheLivesForOneRunAndARewrittenFileIsWalkedAgain) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    ASSERT_TRUE(convert(home, by_name("GFS.GRD")));
    home.write("MACROS/T.CMD", "LOOP\nDELT 6\nENDL\n");

    // Run 1: ETA, ETA again (refused as already open: no probe, no walk),
    // then GFS.
    RunResult r1 = run_program(home, {"ETA.GRD", "ETA.GRD", "GFS.GRD", "T"}, "");
    ASSERT_EQ(r1.exit_code, 1) << r1.stderr_text;  // the second ETA.GRD was not opened
    auto log1 = home.lines("M.OUT");
    EXPECT_GT(find_line(log1, " STATEMENT REFUSED: OPEN ETA.GRD - ALREADY OPEN - USE FILE SWITCHING ETA.GRD"), 0);
    int first = find_line(log1, "ZELVAROX32 AUTOFILE = ETA.GRD");
    int again = find_line(log1, "ZELVAROX32 AUTOFILE = ETA.GRD", first + 1);
    ASSERT_GT(again, first);
    int gfs = find_line(log1, "ZELVAROX32 AUTOFILE = GFS.GRD", again);
    ASSERT_GT(gfs, again);
    EXPECT_EQ(count_prefix_between(log1, kWalkLine, first, again), 1);
    EXPECT_EQ(count_prefix_between(log1, kWalkLine, again, gfs), 0);
    EXPECT_EQ(count_prefix_between(log1, "FILE IS VERSION", again, gfs), 0);
    EXPECT_EQ(count_prefix_between(log1, kWalkLine, gfs, int(log1.size())), 1);
    EXPECT_EQ(slot(home, 1).name, "ETA.GRD");
    EXPECT_EQ(slot(home, 2).name, "GFS.GRD");
    EXPECT_EQ(slot(home, 3).name, "");

    // Run 2: ETA.GRD alone, the run starts afresh and walks it.
    RunResult r2 = run_program(home, {"ETA.GRD", "T"}, "");
    ASSERT_EQ(r2.exit_code, 0) << r2.stderr_text;
    auto log2 = home.lines("M.OUT");
    int a2 = find_line(log2, "ZELVAROX32 AUTOFILE = ETA.GRD");
    ASSERT_GT(a2, 0);
    EXPECT_EQ(count_prefix_between(log2, kWalkLine, a2, int(log2.size())), 1);
    EXPECT_EQ(slot(home, 1).name, "ETA.GRD");
    EXPECT_EQ(slot(home, 1).proj, "NLCC");
    EXPECT_EQ(slot(home, 2).name, "");  // run 1's second slot is gone

    // Run 3: the global run written under the name ETA.GRD (a bigger file):
    // walked, and the slot describes the new content.
    fs::remove(home / "GRIDDATA/ETA.GRD");
    ASSERT_TRUE(convert(home, by_name("GFS.GRD"), "ETA.GRD"));
    RunResult r3 = run_program(home, {"ETA.GRD", "T"}, "");
    ASSERT_EQ(r3.exit_code, 0) << r3.stderr_text;
    auto log3 = home.lines("M.OUT");
    int a3 = find_line(log3, "ZELVAROX32 AUTOFILE = ETA.GRD");
    ASSERT_GT(a3, 0);
    EXPECT_EQ(count_prefix_between(log3, kWalkLine, a3, int(log3.size())), 1);
    EXPECT_GT(find_prefix(log3, by_name("GFS.GRD").opened, a3), a3);
    Slot s = slot(home, 1);
    EXPECT_EQ(s.name, "ETA.GRD");
    EXPECT_EQ(s.proj, "LTLN");
    EXPECT_EQ(s.nxw, 144);
    EXPECT_EQ(s.nyw, 73);
    EXPECT_EQ(gds(home, 1).at(0), 0);
}

TEST(OpenRealE2E, PromptedOpenListsTheFieldsAndWritesTheLevelAndHourLists) {
    REQUIRE_CONVERTER();
    Home home;  // the shipped settings start in command mode
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    // Start at hour 24, where the run has its pressure levels.
    std::string spc = home.read("USER/INITGRID.SPC");
    spc.replace(0, spc.find('\n'), " 500 850 500  24   0  12   0   0");
    home.write("USER/INITGRID.SPC", spc);
    RunResult r = run_program(home, {}, "ETA.GRD\nX\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    auto log = home.lines("M.OUT");
    EXPECT_GT(find_line(log, "ETA.GRD"), 0);  // the typed name is logged
    int h = find_prefix(log, " V:ZLV-32 3.3 --GRID FILE 1 (FIL1) --> ETA.GRD");
    ASSERT_GT(h, 0);
    EXPECT_EQ(log[std::size_t(h + 1)], " MODEL=211E FROM 2004/12/08/12    LISTING FOR FHR= 24");
    EXPECT_EQ(log[std::size_t(h + 2)].rfind(" PARAMETERS SET TO:   LEVEL= 500   LAYER= 850/ 500", 0),
              0u);
    // Entry lines: up to 8 entries of 9 columns; gather the levels.
    std::vector<std::string> levels;
    int entries = 0;
    for (int i = h + 3; i < int(log.size()); ++i) {
        const std::string& l = log[std::size_t(i)];
        if (l.empty() || l[0] != ' ' || l.rfind(" **", 0) == 0) break;
        std::string t = rtrim(l);
        ASSERT_EQ(t.size() % 9, 0u) << l;
        ASSERT_LE(t.size(), 72u) << l;
        for (std::size_t p = 0; p < t.size(); p += 9) {
            ++entries;
            std::string lv = t.substr(p + 5, 4);
            if (std::find(levels.begin(), levels.end(), lv) == levels.end()) levels.push_back(lv);
        }
    }
    // Pressure levels are numbers, right-justified (" 500", "1000"); the
    // lettered levels (sigma S, boundary layer B, heights with M) are not.
    int pressure = int(std::count_if(levels.begin(), levels.end(), [](const std::string& l) {
        return std::all_of(l.begin(), l.end(), [](char c) {
            return c == ' ' || std::isdigit(static_cast<unsigned char>(c));
        }) && std::isdigit(static_cast<unsigned char>(l[3]));
    }));
    EXPECT_EQ(pressure, 19);
    EXPECT_GT(entries, 19 * 5);
    for (const char* lv : {"1000", " 500", " 100", " SFC"})
        EXPECT_NE(std::find(levels.begin(), levels.end(), lv), levels.end()) << lv;

    // The level list at hour 24 is the inventory's level order; hours in 3
    // columns and a blank.
    auto lev = records4(home, "CURRLEV.DSP");
    for (const char* lv : {"1000", " 850", " 500", " 100", " SFC"})
        EXPECT_NE(std::find(lev.begin(), lev.end(), lv), lev.end()) << lv;
    EXPECT_EQ(int(lev.size()), slot(home, 1).nlvl);
    EXPECT_TRUE(std::is_sorted(lev.begin(), lev.end(), [](std::string a, std::string b) {
        std::replace(a.begin(), a.end(), ' ', '\0');
        std::replace(b.begin(), b.end(), ' ', '\0');
        return a < b;
    }));
    auto tim = records4(home, "CURRTIM.DSP");
    EXPECT_EQ(tim, (std::vector<std::string>{"  0 ", " 24 "}));
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

TEST(OpenRealE2E, TheHourWithOnlyMapFieldsListsSurfaceAlone) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    RunResult r = run_program(home, {}, "ETA.GRD\nX\n");  // shipped start hour 0
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    auto lev = records4(home, "CURRLEV.DSP");
    EXPECT_EQ(lev, (std::vector<std::string>{" SFC"}));
    auto log = home.lines("M.OUT");
    int h = find_prefix(log, " MODEL=211E FROM 2004/12/08/12    LISTING FOR FHR=  0");
    ASSERT_GT(h, 0);
    EXPECT_EQ(rtrim(log[std::size_t(h + 2)]).find(" ALAT SFC"), 0u);
}

TEST(OpenRealE2E, DamagedFilesAreRefusedAndTheRunGoesOn) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    std::string eta = home.read("GRIDDATA/ETA.GRD");
    ASSERT_GT(eta.size(), 1000u);
    home.write("GRIDDATA/HALF.GRD", eta.substr(0, eta.size() / 2));
    std::string zero = eta;
    std::fill(zero.begin(), zero.begin() + 32, '\0');
    home.write("GRIDDATA/ZERO.GRD", zero);
    home.write("GRIDDATA/TINY.GRD", eta.substr(0, 10));
    home.write("MACROS/T.CMD", "LOOP\nDELT 6\nENDL\n");

    RunResult r = run_program(home, {"HALF.GRD", "ZERO.GRD", "TINY.GRD", "ETA.GRD", "T"}, "");
    // Three files named on the command line were not opened: the run ends failed.
    ASSERT_EQ(r.exit_code, 1) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("STATEMENTS REFUSED: 3 (SEE M.OUT)"), std::string::npos) << r.stderr_text;
    auto log = home.lines("M.OUT");
    int half = find_line(log, "ZELVAROX32 AUTOFILE = HALF.GRD");
    int zer = find_line(log, "ZELVAROX32 AUTOFILE = ZERO.GRD", half);
    int tiny = find_line(log, "ZELVAROX32 AUTOFILE = TINY.GRD", zer);
    int good = find_line(log, "ZELVAROX32 AUTOFILE = ETA.GRD", tiny);
    int mac = find_line(log, "ZELVAROX32 AUTOMACRO = T", good);
    ASSERT_GT(half, 0);
    ASSERT_GT(zer, half);
    ASSERT_GT(tiny, zer);
    ASSERT_GT(good, tiny);
    ASSERT_GT(mac, good);
    // The truncated file is refused by the walk with a message; the zeroed
    // and the tiny header never reach the walk.
    EXPECT_GT(count_prefix_between(log, " GRID FILE REFUSED", half, zer), 0);
    EXPECT_EQ(count_prefix_between(log, " STATEMENT REFUSED: OPEN HALF.GRD - ", half, zer), 1);
    EXPECT_EQ(count_prefix_between(log, " STATEMENT REFUSED: OPEN ZERO.GRD - ", zer, tiny), 1);
    EXPECT_EQ(count_prefix_between(log, " STATEMENT REFUSED: OPEN TINY.GRD - ", tiny, good), 1);
    EXPECT_EQ(count_prefix_between(log, " GRDDRX2: GRID DESCRIPTION SECTION", half, zer), 0);
    EXPECT_EQ(count_prefix_between(log, kWalkLine, zer, good), 0);
    EXPECT_EQ(count_prefix_between(log, " F-IFH/ILV/IPRFL/IER=", half, good), 0);
    // The good file opens fully after them.
    EXPECT_EQ(count_prefix_between(log, kWalkLine, good, mac), 1);
    EXPECT_GT(find_prefix(log, " P-IFH/ILV/IPRFL/IER=", good), good);
    bool eta_slot = false;
    for (int k = 1; k <= 35; ++k) {
        Slot s = slot(home, k);
        EXPECT_NE(s.name, "ZERO.GRD");
        EXPECT_NE(s.name, "TINY.GRD");
        if (s.name == "ETA.GRD") {
            eta_slot = true;
            EXPECT_EQ(s.proj, "NLCC");
        }
    }
    EXPECT_TRUE(eta_slot);
    auto mth = home.lines("MTHSPECS.DAT");
    ASSERT_GE(mth.size(), 2u);
    EXPECT_EQ(rtrim(mth[1]), "\\ZELVAROX32\\GRIDDATA\\ETA.GRD");
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

TEST(OpenRealE2E, DemoMacroDumpsTheHeightOfTheLastFile) {
    REQUIRE_CONVERTER();
    Home home;  // carries the shipped MACROS/DEMO.CMD
    std::vector<std::string> args;
    for (auto& c : converted_files()) {
        ASSERT_TRUE(convert(home, c));
        args.push_back(c.name);
    }
    args.push_back("DEMO");
    RunResult r = run_program(home, args, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    auto dump = home.lines("GRIDS.OUT");
    ASSERT_GE(dump.size(), 4u);
    EXPECT_NE(dump[0].find(":FHR= 24 :"), std::string::npos) << dump[0];
    ASSERT_EQ(converted_files().back().name, "ETAV1.GRD");
    const std::string last = "::FIL" + std::to_string(converted_files().size()) + "=ETAV1.GRD";
    EXPECT_NE(dump[0].find(last), std::string::npos) << dump[0];
    EXPECT_EQ(dump[2].find(" NX,NY,PARAM,LV1,LV2,HR1,HR2="), 0u);
    EXPECT_NE(dump[2].find("HGHT  500"), std::string::npos) << dump[2];
    EXPECT_EQ(std::count(dump.begin(), dump.end(), " ----END GRID----"), 1);
    // A 500 hPa height in metres: the first value lies between 4000 and 6500.
    double v = std::stod(dump[3].substr(0, 11));
    EXPECT_GT(v, 4000.0);
    EXPECT_LT(v, 6500.0);
}

// The run's limit of 35 files: the 36th new name is refused before its
// probe, and no slot record is written past record 35.
TEST(OpenRealE2E, TheThirtySixthFileOfARunIsRefused) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/F1.GRD"));
    std::string body = home.read("GRIDDATA/F1.GRD");
    std::vector<std::string> args;
    for (int i = 1; i <= 36; ++i) {
        std::string n = "F" + std::to_string(i) + ".GRD";
        if (i > 1) home.write("GRIDDATA/" + n, body);
        args.push_back(n);
    }
    home.write("MACROS/T.CMD", "LOOP\nDELT 6\nENDL\n");
    args.push_back("F1.GRD");  // already open in this run
    args.push_back("F2.GRD");
    args.push_back("T");
    RunResult r = run_program(home, args, "", 120);
    ASSERT_NE(r.exit_code, -2) << "watchdog";
    auto log = home.lines("M.OUT");
    int a35 = find_line(log, "ZELVAROX32 AUTOFILE = F35.GRD");
    int a36 = find_line(log, "ZELVAROX32 AUTOFILE = F36.GRD", a35);
    int mac = find_line(log, "ZELVAROX32 AUTOMACRO = T", a36);
    ASSERT_GT(a35, 0);
    ASSERT_GT(a36, a35);
    ASSERT_GT(mac, a36);
    EXPECT_EQ(count_prefix_between(log, "FILE IS VERSION", a35, a36), 1);
    EXPECT_EQ(count_prefix_between(log, "FILE IS VERSION", a36, mac), 0);
    EXPECT_EQ(count_prefix_between(log, kWalkLine, a36, mac), 0);
    for (int k = 1; k <= 35; ++k) EXPECT_EQ(slot(home, k).name, "F" + std::to_string(k) + ".GRD");
    // Record 36 starts the inventory blocks: never a slot record.
    std::string all = home.read("GRIDRCTY.DAT");
    ASSERT_GE(all.size(), 36u * 164);
    EXPECT_EQ(all.substr(35 * 164, 60).find(".GRD"), std::string::npos);
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

}  // namespace
}  // namespace zlv::e2e
