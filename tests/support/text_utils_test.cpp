// Word and text utilities: character values (CCHSUB, ICHSUB), upper-casing,
// comma splitting (PARSE1), blank-delimited words (SUBSTR), IN2CHR, the
// form-field limit check (CHKLIM) and the second-difference fields (TEST2).
#include "support/text_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <optional>
#include <string>
#include <vector>

#include "control/grid_second_difference.h"
#include "control/run_state.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

// A home folder with a message file, so that the error reports PARSE1 and
// CHKLIM show find their texts; a supply of Enter keys answers their waits.
class TextUtilsHome : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);
        home_.emplace();
        dir_ = home_->dir();
        home_->write_numbered_messages(400);
        plat::kbd_use_script(std::string(200, '\r'));
    }
    void TearDown() override { home_.reset(); }
    std::optional<test::TempHome> home_;
    fs::path dir_;
};

// ---- character values -------------------------------------------------------

TEST(CharValues, WordCharactersAndTheirValues) {
    struct Row {
        const char* word;
        std::array<int16_t, 4> vals;
    };
    const Row rows[] = {
        {"LV+5", {21, 31, 9999, 5}},
        {"lv+5", {9999, 9999, 9999, 5}},   // lower case has no value
        {" 500", {9999, 5, 0, 0}},
        {"AZ09", {10, 35, 0, 9}},
        {"@[/:", {9999, 9999, 9999, 9999}},   // neighbours of the ranges
    };
    for (const Row& r : rows) {
        std::array<char, 4> ch{};
        std::array<int16_t, 4> vals{};
        CCHSUB(Word(r.word), ch, vals);
        EXPECT_EQ(std::string(ch.data(), 4), r.word);
        EXPECT_EQ(vals, r.vals) << r.word;

        // The same four characters held in memory order in a 4-byte word.
        int32_t iword = 0;
        std::memcpy(&iword, r.word, 4);
        std::array<char, 4> ch2{};
        std::array<int16_t, 4> vals2{};
        ICHSUB(iword, ch2, vals2);
        EXPECT_EQ(ch2, ch) << r.word;
        EXPECT_EQ(vals2, vals) << r.word;
    }
    EXPECT_EQ(char_value(char(0xC9)), 9999);   // codes above 127
    EXPECT_EQ(char_value('\0'), 9999);
}

// ---- upper-casing -------------------------------------------------------------

TEST(UpperCase, OnlyTheLettersAToZOfTheCountedPart) {
    std::string t = "ab\xC3\xA9z1+-q";   // an accented letter as UTF-8 bytes
    UPRCS1(t, 7);
    EXPECT_EQ(t, "AB\xC3\xA9Z1+-q");
    UPRCS1(t, 0);
    UPRCS1(t, -5);
    EXPECT_EQ(t, "AB\xC3\xA9Z1+-q");
    std::string s = "xy";
    UPRCS1(s, 100);   // a count beyond the text stops at its end
    EXPECT_EQ(s, "XY");

    std::array<Word, 3> w{Word("lv+5"), Word("f24a"), Word("hght")};
    UPRCAS(w, 2);
    EXPECT_EQ(w[0], "LV+5");
    EXPECT_EQ(w[1], "F24A");
    EXPECT_EQ(w[2], "hght");
    UPRCAS(w, 9);
    EXPECT_EQ(w[2], "HGHT");
}

// ---- PARSE1 -------------------------------------------------------------------

TEST_F(TextUtilsHome, Parse1SplitsAtCommasOnly) {
    struct Row {
        std::string text;
        int32_t nchar;
        int16_t nwords, width;
        std::vector<std::string> words;   // each blank-padded to width
        char code;
    };
    const std::vector<Row> rows = {
        {"A,B", 3, 2, 4, {"A", "B"}, '0'},
        {"A B", 3, 1, 4, {"A B"}, '0'},              // a blank inside stays
        {"A,B,", 4, 2, 4, {"A", "B"}, '3'},          // a trailing comma opens word 3
        {"    ", 4, 1, 4, {""}, '0'},                // blank text, one blank word
        {"X       ", 8, 1, 4, {"X"}, '0'},           // the only character in column 1
        {"ABCDEFGHIJKLM", 13, 1, 12, {"ABCDEFGHIJKL"}, '1'},
        {"A", 1, 2, 4, {"A", ""}, '2'},
        {"ABCDEF", 6, 2, 4, {"ABCD", ""}, '4'},      // too long and too few
        {"ABCDEF,B", 8, 1, 4, {"ABCD"}, '5'},        // too long and too many
        {"A,B", 1, 2, 4, {"A", ""}, '2'},            // NCHAR cuts the text
        {"AB  ,C", 6, 2, 3, {"AB", "C"}, '1'},       // blanks before a comma count
        {"  ,  X", 6, 2, 4, {"", "X"}, '0'},         // an empty first word
        {"S,N,E,W,", 8, 4, 1, {"S", "N", "E", "W"}, '3'},
    };
    for (const Row& r : rows) {
        // A failure is reported through PARSERR, which waits for Enter and
        // one more key: exactly the two keys of the script.
        plat::kbd_use_script("\r\r");
        std::vector<char> words(std::size_t(r.nwords) * r.width, '#');
        char ierr = 'x';
        PARSE1(r.text, r.nchar, r.nwords, r.width, words, ierr);
        EXPECT_EQ(ierr, r.code) << r.text;
        int left = 0;
        while (plat::kbd_poll_char()) ++left;
        EXPECT_EQ(left, r.code == '0' ? 2 : 0) << r.text << ": keys left by the report";
        for (std::size_t i = 0; i < r.words.size(); ++i) {
            std::string want = r.words[i];
            want.resize(std::size_t(r.width), ' ');
            EXPECT_EQ(std::string(words.data() + i * r.width, r.width), want)
                << r.text << " word " << i + 1;
        }
    }
}

TEST_F(TextUtilsHome, Parse1NeverWritesPastTheCallersBuffer) {
    // Room for two words of 4 while three are asked for: the third is
    // treated as not asked for.
    std::vector<char> words(8, '#');
    char ierr = 'x';
    PARSE1("AA,BB,CC", 8, 3, 4, words, ierr);
    EXPECT_EQ(std::string(words.begin(), words.end()), "AA  BB  ");
    EXPECT_EQ(ierr, '3');
    // An NCHAR beyond the text stops at its end.
    PARSE1("P,Q", 500, 2, 4, words, ierr);
    EXPECT_EQ(ierr, '0');
    EXPECT_EQ(std::string(words.begin(), words.end()), "P   Q   ");
}

// ---- SUBSTR -------------------------------------------------------------------

TEST(Substr, FindsBlankDelimitedWords) {
    struct Row {
        const char* text;
        int16_t istart;
        int16_t want_start, want_end, want_err;
    };
    const Row rows[] = {
        {"ab cd    ", 1, 1, 2, 0},
        {"ab cd    ", 3, 4, 5, 1},   // the last word
        {"ab cd    ", 6, 6, -7, 2},  // nothing left: IEND unchanged
        {"ab cd    ", 0, 1, 2, 0},   // ISTART below 1 counts from 1
        {"ab cd    ", -4, 1, 2, 0},
        {"         ", 1, 1, -7, 2},
        {"  x", 1, 3, 3, 1},
        {"abc", 2, 2, 3, 1},          // starting inside a word
    };
    for (const Row& r : rows) {
        std::string t = r.text;
        int16_t is = r.istart, ie = -7, err = -1;
        SUBSTR(t, is, ie, err);
        EXPECT_EQ(err, r.want_err) << r.text << " from " << r.istart;
        if (err != 2) {
            EXPECT_EQ(is, r.want_start) << r.text << " from " << r.istart;
        }
        EXPECT_EQ(ie, r.want_end) << r.text << " from " << r.istart;
    }
    std::string t = "ab cd    ";
    int16_t is = 1, ie = 0, err = 0;
    SUBSTR(t, is, ie, err);
    EXPECT_EQ(t, "AB CD    ");
}

TEST(Substr, CallersWalkThroughTheWordsOfALine) {
    std::string line = "  xsct 45n   90w ";
    std::vector<std::string> got;
    int16_t is = 1, ie = 0, err = 0;
    for (int guard = 0; guard < 10; ++guard) {
        SUBSTR(line, is, ie, err);
        if (err == 2) break;
        got.push_back(line.substr(std::size_t(is - 1), std::size_t(ie - is + 1)));
        if (err == 1) break;
        is = int16_t(ie + 1);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"XSCT", "45N", "90W"}));
    EXPECT_EQ(err, 1);
}

// ---- IN2CHR -------------------------------------------------------------------

TEST(In2chr, DigitsFromTheRightWithTheSignBefore) {
    struct Row {
        int16_t v;
        const char* word;
    };
    const Row rows[] = {
        {0, "    "},     {5, "   5"},     {-5, "  -5"},    {10, "  10"},
        {100, " 100"},   {1234, "1234"},  {-123, "-123"},
        {-1234, "1234"},                     // four digits leave no room for the sign
        {32767, "2767"}, {-32768, "2768"},   // only the last four digits
        {10000, "0000"},                     // only the last four digits: zeros
    };
    for (const Row& r : rows) {
        Word w("zzzz");
        IN2CHR(r.v, w);
        EXPECT_EQ(w, r.word) << r.v;
    }
}

// ---- CHKLIM -------------------------------------------------------------------

TEST_F(TextUtilsHome, ChklimChecksLowerThenUpper) {
    struct Row {
        const char* field;
        char type;
        const char* lower;
        const char* upper;
        char want;
    };
    const Row rows[] = {
        {"50", 'I', "10", "90", '0'},
        {"5", 'I', "10", "90", '1'},      // below
        {"95", 'I', "10", "90", '1'},     // above
        {"10", 'I', "10", "90", '0'},     // limits included
        {"9 0", 'I', "", "90", '0'},      // blanks ignored: 90
        {"12.5", 'R', "", "12.4", '1'},
        {"12.4", 'R', "-5", "12.4", '0'},
        {"-6", 'R', "-5", "", '1'},
        {"BBB", 'A', "AAA", "CCC", '0'},  // other types compare as text
        {"DDD", 'A', "AAA", "CCC", '1'},
        {"AA", 'A', "AAA", "", '1'},      // "AA " sorts before "AAA"
        {"XYZ", 'I', "", "", '0'},        // no limits: nothing is read
        {"XYZ", 'I', "1", "", '1'},       // unreadable against a limit
    };
    for (const Row& r : rows) {
        std::array<Text<72>, 3> f{Text<72>(r.field), Text<72>("20"), Text<72>("")};
        char ierr = 'x';
        CHKLIM(1, f, r.type, r.lower, r.upper, 10, ierr);
        EXPECT_EQ(ierr, r.want) << r.field << " " << r.lower << ".." << r.upper;
    }
}

TEST_F(TextUtilsHome, ChklimLimitFromAnotherFieldAndFieldCut) {
    std::array<Text<72>, 3> f{Text<72>("15"), Text<72>("20"), Text<72>("12345678")};
    char ierr = 'x';
    CHKLIM(1, f, 'I', "FIELD 02", "", 10, ierr);   // 15 below field 2's 20
    EXPECT_EQ(ierr, '1');
    f[0] = "25";
    CHKLIM(1, f, 'I', "FIELD 02", "", 10, ierr);
    EXPECT_EQ(ierr, '0');
    CHKLIM(1, f, 'I', "FIELD 9", "", 10, ierr);    // names no field of the form
    EXPECT_EQ(ierr, '1');

    // NCHR 3 blanks the field after column 3: 123 is checked.
    CHKLIM(3, f, 'I', "", "200", 3, ierr);
    EXPECT_EQ(f[2], "123");
    EXPECT_EQ(ierr, '0');

    CHKLIM(0, f, 'I', "1", "", 10, ierr);   // no such field
    EXPECT_EQ(ierr, '1');
    CHKLIM(4, f, 'I', "1", "", 10, ierr);
    EXPECT_EQ(ierr, '1');
}

// ---- TEST2 --------------------------------------------------------------------

// Interior value of TEST2's two output fields for E(i, j) = g(i, j) on a
// 5 x 4 grid with map factors C = cval, D = 1. The expected numbers are
// worked by hand from the nine-point sums (e.g. E = x*x: U = 0, V = 6,
// P = -36, Q = 0, s = -1, a = -6, b = 0, r = 6, h = 0, so A = 0 and
// B = r*s*1E10).
TEST(Test2, SecondDifferenceFieldsOfSimpleSurfaces) {
    struct Row {
        const char* what;
        float (*g)(float, float);
        float cval;
        float a, b;
    };
    const Row rows[] = {
        {"constant", [](float, float) { return 7.0f; }, 1.0f, 0.0f, 0.0f},
        {"plane", [](float x, float y) { return 3.0f * x - 2.0f * y; }, 1.0f, 0.0f, 0.0f},
        {"x squared", [](float x, float) { return x * x; }, 1.0f, 0.0f, -6.0e10f},
        {"y squared", [](float, float y) { return y * y; }, 1.0f, -6.0e10f, 0.0f},
        {"y squared, C = 2", [](float, float y) { return y * y; }, 2.0f, -3.0e10f, 0.0f},
    };
    constexpr int nx = 5, ny = 4;
    for (const Row& r : rows) {
        std::vector<float> e(nx * ny), c(nx * ny, r.cval), d(nx * ny, 1.0f);
        std::vector<float> a(nx * ny, -1.0f), b(nx * ny, -1.0f);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) e[j * nx + i] = r.g(float(i + 1), float(j + 1));
        TEST2(a, b, c, d, nx, ny, e);
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                const bool edge = i == 0 || j == 0 || i == nx - 1 || j == ny - 1;
                const int k = j * nx + i;
                if (edge) {
                    EXPECT_EQ(a[k], 1.0e37f) << r.what;
                    EXPECT_EQ(b[k], 1.0e37f) << r.what;
                } else {
                    EXPECT_NEAR(a[k], r.a, 1.0e4f) << r.what << " at " << i + 1 << "," << j + 1;
                    EXPECT_NEAR(b[k], r.b, 1.0e4f) << r.what << " at " << i + 1 << "," << j + 1;
                }
            }
        }
    }
}

TEST(Test2, MissingNeighboursAndZeroMapFactorLeavePointsMissing) {
    // 5 x 5 grid, E = y*y, one missing value at (2, 2): every interior
    // point whose 3 x 3 block holds it stays missing.
    //   j=5  . . . . .      . edge, always missing
    //   j=4  . o o z .      o computed; z has D = 0
    //   j=3  . x x o .      x its block holds M
    //   j=2  . M x o .      M the missing value
    //   j=1  . . . . .
    constexpr int n = 5;
    std::vector<float> e(n * n), c(n * n, 1.0f), d(n * n, 1.0f), a(n * n), b(n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) e[j * n + i] = float((j + 1) * (j + 1));
    e[1 * n + 1] = 9.9e36f;
    d[3 * n + 3] = 0.0f;   // no map factor at (4, 4)
    TEST2(a, b, c, d, n, n, e);
    auto at = [&](const std::vector<float>& g, int i, int j) { return g[(j - 1) * n + (i - 1)]; };
    for (auto [i, j] : {std::pair{2, 2}, {3, 2}, {2, 3}, {3, 3}, {4, 4}}) {
        EXPECT_EQ(at(a, i, j), 1.0e37f) << i << "," << j;
        EXPECT_EQ(at(b, i, j), 1.0e37f) << i << "," << j;
    }
    for (auto [i, j] : {std::pair{4, 2}, {4, 3}, {2, 4}, {3, 4}})
        EXPECT_NEAR(at(a, i, j), -6.0e10f, 1.0e4f) << i << "," << j;

    // Grids smaller than NX x NY are left alone.
    std::vector<float> small(3, 5.0f);
    TEST2(small, b, c, d, n, n, e);
    EXPECT_EQ(small, std::vector<float>(3, 5.0f));
}

}  // namespace
}  // namespace zlv
