// ORDERLEVELNONBL: pressure levels in vertical order, other kinds dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/blocks.h"
#include "control/run_state.h"
#include "fields/display_state.h"
#include "gridfile/level_order.h"

namespace zlv {
namespace {

// Holds just the counted part of the result; codes[i] and hpa[i] describe the same level.
struct Ordered {
    std::vector<std::string> codes;
    std::vector<int32_t> hpa;
};

// A negative nlist stands for the whole input, so 0 can still be passed on as a real count. The
// section flag is taken from SECTN.IDSPMD at the call, so a test must set the mode before calling
// this. Both outputs start with filler so that untouched entries are noticed.
Ordered order(const std::vector<Word>& in, int32_t nlist = -1) {
    std::vector<Word> cord(1000, Word("XXXX"));
    std::vector<int32_t> ipres(1000, -7);
    int32_t nord = -1;
    ORDERLEVELNONBL(in, nlist < 0 ? int32_t(in.size()) : nlist, cord, ipres, nord, SECTN.IDSPMD > 1);
    Ordered o;
    for (int32_t i = 0; i < nord; ++i) {
        o.codes.push_back(cord[std::size_t(i)].str());
        o.hpa.push_back(ipres[std::size_t(i)]);
    }
    // Beyond the count everything is blank and zero.
    for (std::size_t i = std::size_t(nord); i < cord.size(); ++i) {
        EXPECT_EQ(cord[i], Word::blanks()) << i;
        EXPECT_EQ(ipres[i], 0) << i;
    }
    return o;
}

class LevelOrderTest : public ::testing::Test {
protected:
    // SECTN is shared by all tests in the program, so a display mode set by one would otherwise
    // change the ordering in the next.
    void SetUp() override { reset_run_state(); }
};

TEST_F(LevelOrderTest, MixedLevelCodes) {
    struct Row {
        std::vector<Word> in;
        std::vector<std::string> out;
        const char* why;
    };
    // The limits are inclusive: 1013 and 0 fall outside, 1000 and 1 are kept. " 8 5" loses its
    // inner blank and becomes 85, while "X8.5" is no number and is dropped.
    const std::vector<Row> rows = {
        {{" SFC", "B030", "B015", " 500", "1000", " 850"}, {"1000", " 850", " 500"},
         "surface and boundary layers are dropped"},
        {{"  2M", " 10M", " MSL", "S100", "I300", "H030", "U001", "Z500", "M850"}, {},
         "no pressure codes at all"},
        {{"1013", "0000", "-850", " 850"}, {" 850"}, "outside 1..1000 hPa"},
        {{"X8.5", " 8 5", "0850", "  10"}, {" 850", "  85", "  10"},
         "read over four characters, blanks ignored, written back right-justified"},
        {{" 500", " 850", " 500"}, {" 850", " 500", " 500"}, "a code listed twice is placed twice"},
        {{Word(), " 700"}, {" 700"}, "an empty field is no code"},
    };
    for (const Row& r : rows) EXPECT_EQ(order(r.in).codes, r.out) << r.why;
}

TEST_F(LevelOrderTest, PressuresComeWithTheCodes) {
    const Ordered o = order({" 250", "1000", " 925", "   1"});
    EXPECT_EQ(o.codes, (std::vector<std::string>{"1000", " 925", " 250", "   1"}));
    EXPECT_EQ(o.hpa, (std::vector<int32_t>{1000, 925, 250, 1}));
}

TEST_F(LevelOrderTest, OnlyTheFirstNlistEntriesCount) {
    // " 850" and " 500" are sorted, but "1000" lies beyond the count and is left out, though it
    // would have come first.
    EXPECT_EQ(order({" 500", " 850", "1000"}, 2).codes, (std::vector<std::string>{" 850", " 500"}));
    EXPECT_TRUE(order({" 500"}, 0).codes.empty());
}

TEST_F(LevelOrderTest, WithASectionShownOnlyRoundLevelsAndAtMost24) {
    SECTN.IDSPMD = 2;
    EXPECT_EQ(order({" 975", " 950", " 925", " 900", " 850"}).codes,
              (std::vector<std::string>{" 950", " 900", " 850"}));

    // Every pressure from 100 to 1000 hPa whose tens digit is 0 or 5.
    std::vector<Word> many;
    // Integer division drops the units digit, so 950 to 959 all pass: 18 groups of ten plus 1000,
    // 181 codes in all.
    for (int p = 100; p <= 1000; ++p)
        if ((p / 10) % 5 == 0) many.push_back(Word(std::string(p < 1000 ? " " : "") + std::to_string(p)));
    SECTN.IDSPMD = 3;
    // The cut keeps the highest pressures: 1000, then 959 to 950 and 909 to 900 make 21, and 859,
    // 858 and 857 fill the last three places.
    const Ordered o = order(many);
    ASSERT_EQ(o.codes.size(), 24u);
    EXPECT_EQ(o.codes[0], "1000");
    EXPECT_EQ(o.codes[1], " 959");
    EXPECT_EQ(o.codes[11], " 909");
    EXPECT_EQ(o.codes[23], " 857");

    // Mode 1 is not above 1, so neither the tens-digit rule nor the limit of 24 applies.
    SECTN.IDSPMD = 1;
    EXPECT_EQ(order(many).codes.size(), many.size());
}

}  // namespace
}  // namespace zlv
