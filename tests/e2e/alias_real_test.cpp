// End-to-end runs of aliases on the converted regional run: an alias of
// "USER\ALIAS.USR" whose expansion holds another alias dumps the same field
// as the statement written out, and aliases that stand for themselves, an
// overlong definition line and a missing data file end with their reasons
// while the run goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

// "NAME" + spare column + the expansion groups (word and delimiter).
std::string def(const std::string& name, const std::string& expansion) {
    return name + " " + expansion + "\n";
}

TEST(AliasRealE2E, AnAliasWhoseExpansionHoldsAnotherAliasRunsAsTheExpansion) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.write("USER/ALIAS.USR", def("ZDMP", "DUMP Z500 ") + def("Z500", "HGHT  500  F24 "));
    home.write("MACROS/AL.CMD", "LOOP\nZDMP\nDUMP HGHT 500 F24\nENDL\n");
    const RunResult r = run_program(home, {"ETA.GRD", "AL"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text << home.read("M.OUT");

    const auto dumps = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(dumps.size(), 2u) << home.read("M.OUT");
    EXPECT_EQ(dumps[0].line1, dumps[1].line1);
    EXPECT_EQ(dumps[0].line3, " NX,NY,PARAM,LV1,LV2,HR1,HR2=   47   33  HGHT  500        24");
    EXPECT_EQ(dumps[0].line3, dumps[1].line3);
    ASSERT_GT(dumps[0].values.size(), 1000u);
    EXPECT_EQ(dumps[0].values, dumps[1].values);

    const auto log = home.lines("M.OUT");
    const int a = find_line(log, " ZDMP&");
    ASSERT_GE(a, 0) << home.read("M.OUT");
    EXPECT_EQ(log[std::size_t(a + 1)], " ZDMP=DUMP Z500 ");
    EXPECT_EQ(log[std::size_t(a + 2)], " Z500=HGHT  500  F24 ");
    EXPECT_EQ(log[std::size_t(a + 3)], " DUMP HGHT  500  F24&");
}

TEST(AliasRealE2E, RefusedAliasesEndWithTheirReasonAndTheRunGoesOn) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    std::string sixteen;
    for (int k = 0; k < 16; ++k) sixteen += "HGHT ";
    home.write("USER/ALIAS.USR", def("SELF", "SELF ") + def("PING", "PONG  500 ") +
                                     def("PONG", "PING ") + def("LONG", sixteen));
    home.write("MACROS/AL.CMD", "LOOP\nSELF\nPING\nLONG\nDUMP HGHT 500 F24\nENDL\n");
    // One key for each refusal's message; more for whatever the unexpanded
    // words make the interpreter say.
    const RunResult r = run_program(home, {"ETA.GRD", "AL"}, std::string(12, '\r'), 60);
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    const std::string log = home.read("M.OUT");
    EXPECT_NE(log.find(" ALIAS SELF NOT EXPANDED - ALIASES NESTED MORE THAN 10 DEEP\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find(" ALIAS PING NOT EXPANDED - ALIASES NESTED MORE THAN 10 DEEP\n"),
              std::string::npos);
    EXPECT_NE(log.find(" ALIAS LONG NOT EXPANDED - LINE 4 OF USER\\ALIAS.USR IS LONGER THAN 80 "
                       "COLUMNS (15 WORDS)\n"),
              std::string::npos);
    // The last line still ran; the three statements left unexpanded could
    // not do what they asked, which the batch run's status says.
    EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("STATEMENTS REFUSED: 3 (SEE M.OUT)"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(parse_dumps(home.lines("GRIDS.OUT")).size(), 1u);
}

TEST(AliasRealE2E, WithoutTheDataFileNoAliasIsExpandedAndTheLogSaysWhy) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.remove("DATA/ALIAS.DAT");
    home.write("USER/ALIAS.USR", def("ZDMP", "DUMP HGHT  500  F24 "));
    home.write("MACROS/AL.CMD", "LOOP\nZDMP\nDUMP HGHT 500 F24\nZDMP\nENDL\n");
    const RunResult r = run_program(home, {"ETA.GRD", "AL"}, std::string(8, '\r'));
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    const std::string log = home.read("M.OUT");
    std::size_t n = 0;
    for (std::size_t p = log.find("DATA\\ALIAS.DAT MISSING"); p != std::string::npos;
         p = log.find("DATA\\ALIAS.DAT MISSING", p + 1))
        ++n;
    EXPECT_EQ(n, 1u) << log;
    EXPECT_EQ(log.find(" ZDMP="), std::string::npos);
    EXPECT_EQ(parse_dumps(home.lines("GRIDS.OUT")).size(), 1u);
}

}  // namespace
}  // namespace zlv::e2e
