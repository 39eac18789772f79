// List-directed input and output, fixed-column editing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/text.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "tests/common/temp_home.h"

namespace zlv::io {
namespace {

namespace fs = std::filesystem;

// ---- list-directed input from a text -----------------------------------------

struct IntCase {
    const char* text;
    int status;
    int32_t a, b, c;  // targets start at -1
};

TEST(ListRead, IntegerTable) {
    // The status tells how the read ended. A slash gives kOk even with targets left unfilled,
    // running out of text gives kEof, and an unsuitable value gives kErrConvert. Targets filled
    // before the stop keep their values and the others stay at -1: "1 1.5 3" stores 1, stops at
    // 1.5 and never reaches 3.
    const IntCase cases[] = {
        {"1 2 3", kOk, 1, 2, 3},
        {"  1,2 ,  3  trailing words", kOk, 1, 2, 3},
        {"+5 -7 0", kOk, 5, -7, 0},
        {"1,,3", kOk, 1, -1, 3},            // null keeps the target
        {",2", kEof, -1, 2, -1},            // leading comma: null first value
        {",,5", kOk, -1, -1, 5},
        {"3*9", kOk, 9, 9, 9},
        {"2*,7", kOk, -1, -1, 7},           // r* alone: r nulls
        {"2* 7", kOk, -1, -1, 7},
        {"1 2*4", kOk, 1, 4, 4},
        {"5*1", kOk, 1, 1, 1},              // surplus repeats are ignored
        {"1/ 2 3", kOk, 1, -1, -1},         // slash ends the read
        {"1 , / 2", kOk, 1, -1, -1},
        {"/", kOk, -1, -1, -1},
        {"1 2", kEof, 1, 2, -1},            // filled ones keep their values
        {"", kEof, -1, -1, -1},
        {"1 1.5 3", kErrConvert, 1, -1, -1},  // integer refuses a real
        {"1e3", kErrConvert, -1, -1, -1},
        {"5.", kErrConvert, -1, -1, -1},
        {"abc", kErrConvert, -1, -1, -1},
        {"'1'", kErrConvert, -1, -1, -1},
        {"0*5", kErrConvert, -1, -1, -1},
        {"99999999999", kErrConvert, -1, -1, -1},
        {"1\t2\t3", kOk, 1, 2, 3},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t a = -1, b = -1, v = -1;
        // The type of each pointer decides how its value is read, so the list needs no format.
        EXPECT_EQ(list_read_text(c.text, {&a, &b, &v}), c.status);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(v, c.c);
    }
}

TEST(ListRead, ShortIntegersCheckTheirRange) {
    int16_t s = 1;
    EXPECT_EQ(list_read_text("32767", {&s}), kOk);
    EXPECT_EQ(s, 32767);
    // The limit comes from the target's type: the same digits would fit an int32_t.
    EXPECT_EQ(list_read_text("32768", {&s}), kErrConvert);
    EXPECT_EQ(list_read_text("-32768", {&s}), kOk);
    EXPECT_EQ(s, -32768);
}

TEST(ListRead, RealTable) {
    struct Case {
        const char* text;
        int status;
        float value;
    };
    // An exponent may follow without a letter, so 1.5+3 is 1500. A value too small for a float
    // becomes 0 and is accepted, while one too large is refused. At least one digit is needed
    // before an exponent and after its letter, and quoted text is never taken as a number.
    const Case cases[] = {
        {"5", kOk, 5.0F},         {"5.", kOk, 5.0F},        {".5", kOk, 0.5F},
        {"-.5", kOk, -0.5F},      {"1e3", kOk, 1000.0F},    {"1.5D2", kOk, 150.0F},
        {"1.5d-1", kOk, 0.15F},   {"2.5E+01", kOk, 25.0F},  {"1.5+3", kOk, 1500.0F},
        {"9.9E31", kOk, 9.9E31F}, {"1e-60", kOk, 0.0F},     {"+1.25", kOk, 1.25F},
        {"1e60", kErrConvert, 7}, {"1.2.3", kErrConvert, 7}, {".", kErrConvert, 7},
        {"1e", kErrConvert, 7},   {"T", kErrConvert, 7},    {"'1.5'", kErrConvert, 7},
        {"e5", kErrConvert, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The rows that fail expect 7, so this start value proves that a refused value leaves the
        // target alone.
        float f = 7;
        EXPECT_EQ(list_read_text(c.text, {&f}), c.status);
        EXPECT_FLOAT_EQ(f, c.value);
    }
    double d = 0;
    EXPECT_EQ(list_read_text("0.1", {&d}), kOk);
    // Compared exactly: a detour through float would give about 0.1000000015.
    EXPECT_EQ(d, 0.1);  // read straight into double precision
}

TEST(ListRead, LogicalTable) {
    struct Case {
        const char* text;
        int status;
        bool value;
    };
    const Case cases[] = {
        {"T", kOk, true},      {"f", kOk, false},          {".TRUE.", kOk, true},
        {".false.", kOk, false}, {"True", kOk, true},      {"1", kErrConvert, true},
        {"'T'", kErrConvert, true}, {".", kErrConvert, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as true, so the false rows show a real store and the refused rows show that the
        // target was kept.
        bool b = true;
        EXPECT_EQ(list_read_text(c.text, {&b}), c.status);
        EXPECT_EQ(b, c.value);
    }
}

TEST(ListRead, TextTable) {
    struct Case {
        const char* text;
        const char* first;   // Text<6> after the read
        const char* second;  // Text<4>
    };
    // A doubled quote inside quoted text stands for one quote: the third row holds say "hi" and
    // its first six characters are say "h. Shorter text is filled with blanks and longer text is
    // cut. An empty quoted value is still a value and blanks the target, whereas a null would keep
    // it.
    const Case cases[] = {
        {"abc def", "abc   ", "def "},
        {"'a b' \"x\"", "a b   ", "x   "},
        {"'it''s' 'q\"q'", "it's  ", "q\"q "},
        {"\"say \"\"hi\"\"\"", "say \"h", "????"},  // and then no second value
        {"abcdefgh,xyzzy", "abcdef", "xyzz"},          // cut to the width
        {"a/b c", "a     ", "????"},                   // slash ends unquoted text
        {"'a/b' c", "a/b   ", "c   "},
        {"2*'ab'", "ab    ", "ab  "},
        {"'' x", "      ", "x   "},
        {"500 HGHT", "500   ", "HGHT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The question marks survive only in a target that received no value, which shows where
        // the read stopped.
        Text<6> t1("??????");
        Text<4> t2("????");
        list_read_text(c.text, {text_target(t1), text_target(t2)});
        EXPECT_EQ(t1.str(), c.first);
        EXPECT_EQ(t2.str(), c.second);
    }
}

TEST(ListRead, MixedTargetsAndSkippedTargets) {
    int32_t n = 0;
    float x = 0;
    bool flag = false;
    Text<8> name;
    EXPECT_EQ(list_read_text("3 'WORLD' 2.5 .T.", {&n, text_target(name), &x, &flag}), kOk);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(name, "WORLD");
    EXPECT_FLOAT_EQ(x, 2.5F);
    EXPECT_TRUE(flag);
    // A null pointer takes its value and drops it.
    int32_t kept = 0;
    // The cast gives the null pointer a type, so the reader knows to take an integer. The 1 must
    // be used up for the 2 to land in kept.
    EXPECT_EQ(list_read_text("1 2", {static_cast<int32_t*>(nullptr), &kept}), kOk);
    EXPECT_EQ(kept, 2);
}

// ---- list-directed input from a unit -----------------------------------------

class ListReadUnit : public ::testing::Test {
protected:
    // The stream is closed at the end of its statement, so the whole file is on disk before the
    // unit opens it.
    void open_with(const std::string& bytes) {
        std::ofstream(dir_ / "IN.DAT", std::ios::binary) << bytes;
        ASSERT_EQ(open_text(61, "IN.DAT", Status::Old), kOk);
    }
    test::TempHome home_{true};  // the tests lay out the folders themselves
    // Must stay below home_: members are initialised in the order of their declaration, and this
    // one asks home_ for its folder.
    const fs::path dir_ = home_.dir();
};

TEST_F(ListReadUnit, EveryReadStartsAtANewLine) {
    // The first read takes 1 and gives up the rest of its line, so the second starts at 4 and not
    // at 2. The read at the end of the file leaves a unchanged.
    open_with("1 2 3\n4 5\n");
    int32_t a = 0;
    EXPECT_EQ(list_read(61, {&a}), kOk);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(list_read(61, {&a}), kOk);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(list_read(61, {&a}), kEof);
    EXPECT_EQ(a, 4);
}

TEST_F(ListReadUnit, ValuesContinueOverLines) {
    struct Case {
        const char* name;
        const char* bytes;
        int status;
        int32_t a, b, c;
    };
    // A line end separates values as a blank does, and together with a neighbouring comma it forms
    // one separator. A null therefore needs two commas, as in "1,\n,3", where the second target
    // keeps -1.
    const Case cases[] = {
        {"plain continuation", "1\n2\n3\n", kOk, 1, 2, 3},
        {"blank lines passed over", "\n  \n1 2\n\n3", kOk, 1, 2, 3},
        {"line end then comma is one separator", "1\n,2 3\n", kOk, 1, 2, 3},
        {"comma, line end, comma is a null", "1,\n,3\n", kOk, 1, -1, 3},
        {"CR LF lines", "1\r\n2\r\n3\r\n", kOk, 1, 2, 3},
        {"ends before all are filled", "1 2\n", kEof, 1, 2, -1},
        {"empty file", "", kEof, -1, -1, -1},
        {"slash on the second line", "1\n/ 5\n9\n", kOk, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_with(c.bytes);
        int32_t a = -1, b = -1, v = -1;
        EXPECT_EQ(list_read(61, {&a, &b, &v}), c.status);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(v, c.c);
        // Frees the unit before the next row writes IN.DAT anew and opens it again.
        close(61);
    }
}

TEST_F(ListReadUnit, QuotedTextRunsOverTheLineEnd) {
    // The line end inside the quotes adds no character, not even a blank, so MAP and NAME join
    // directly.
    open_with("'MAP\nNAME' 7\n");
    Text<10> t;
    int32_t n = 0;
    EXPECT_EQ(list_read(61, {text_target(t), &n}), kOk);
    EXPECT_EQ(t, "MAPNAME");
    EXPECT_EQ(n, 7);

    open_with("'never closed\n");
    // A missing closing quote makes the read search on to the end of the file, so the result is
    // kEof and not a conversion error.
    EXPECT_EQ(list_read(61, {text_target(t)}), kEof);
}

TEST_F(ListReadUnit, ReadWithoutTargetsSkipsALine) {
    open_with("skip me\n42\n");
    // Even with nothing to fill, a read uses up one line, which is how a heading can be passed
    // over.
    EXPECT_EQ(list_read(61, std::span<const ListTarget>()), kOk);
    int32_t n = 0;
    EXPECT_EQ(list_read(61, {&n}), kOk);
    EXPECT_EQ(n, 42);
}

// ---- list-directed output ----------------------------------------------------

TEST(ListLine, LayoutOfTheUsualRunTime) {
    struct Case {
        ListLine line;
        const char* expected;
    };
    // An integer takes 12 columns and a float 17, with nine digits and the last four columns kept
    // for an exponent or left blank. 123456789 still prints without an exponent, as the nearest
    // float 123456792, while 1.0e9 needs one. Neighbouring texts join without a gap, but the line
    // starts with a blank, and so does a text after a number. The smallest integer is written as a
    // subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        {ListLine() << 5, "           5"},
        {ListLine() << 5 << 6, "           5           6"},
        {ListLine() << 1.0F, "   1.00000000    "},
        {ListLine() << -0.5F, " -0.500000000    "},
        {ListLine() << 0.0F, "   0.00000000    "},
        {ListLine() << 1.0e10F, "   1.00000000E+10"},
        {ListLine() << 123456789.0F, "   123456792.    "},
        {ListLine() << 1.0e-5F, "   9.99999975E-06"},
        {ListLine() << 1.0e9F << 0.1F, "   1.00000000E+09  0.100000001    "},
        {ListLine() << "AB" << "CD" << 3 << "EF" << 2.5F, " ABCD           3 EF   2.50000000    "},
        {ListLine() << "*** ERROR RETURN FROM SYSTEM   IER=" << 2,
         " *** ERROR RETURN FROM SYSTEM   IER=           2"},
        {ListLine() << Text<4>("HGHT") << " 500", " HGHT 500"},
        {ListLine() << -2147483647 - 1, " -2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line.str(), c.expected);
}

TEST_F(ListReadUnit, ListWriteAppendsOneLine) {
    ASSERT_EQ(open_text(25, "M.OUT", Status::Replace), kOk);
    ASSERT_EQ(list_write(25, ListLine() << "N=" << 3), kOk);
    // Closing comes first so that the line is complete in the file when it is read back.
    close(25);
    std::ifstream in(dir_ / "M.OUT");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, " N=           3\n");
}

// ---- fixed-column output -----------------------------------------------------

TEST(FixedColumns, IntegerEditing) {
    struct Case {
        int64_t v;
        int w, m;  // m < 0: plain Iw
        const char* expected;
    };
    // m is the least number of digits, filled with zeros: 7 with m = 3 gives 007. The sign needs
    // its own column, so -7 fits width 4 but fills width 3 with stars. Zero with m = 0 prints as
    // blanks only.
    const Case cases[] = {
        {42, 5, -1, "   42"},   {-42, 3, -1, "-42"},   {-420, 3, -1, "***"},
        {1000, 3, -1, "***"},   {0, 1, -1, "0"},       {7, 4, 3, " 007"},
        {-7, 4, 3, "-007"},     {-7, 3, 3, "***"},     {12345, 6, 3, " 12345"},
        {0, 4, 0, "    "},      {29, 4, 4, "0029"},    {5, 2, 3, "**"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.m < 0 ? fmt_i(c.v, c.w) : fmt_i(c.v, c.w, c.m), c.expected);
    }
}

TEST(FixedColumns, RealEditing) {
    struct Case {
        char kind;  // 'F' or 'E'
        double v;
        int w, d;
        const char* expected;
    };
    // Rounding works on the stored binary value and can add a digit: 99.96 becomes 100.0, and
    // 9.99996e5 becomes 0.1000E+07 with the exponent raised by one. A number that does not fit
    // fills the field with stars, but the zero before the point is given up first, so -0.5 fits 10
    // columns in E form and not 9. An exponent of three digits takes the place of the letter E.
    const Case cases[] = {
        {'F', 3.14159, 6, 2, "  3.14"},
        {'F', -3.14159, 6, 2, " -3.14"},
        {'F', 2.675, 6, 2, "  2.67"},   // 2.675 is a little below in binary
        {'F', 0.125, 5, 2, " 0.12"},    // an exact binary tie goes to even
        {'F', 0.375, 5, 2, " 0.38"},
        {'F', 2.5, 3, 0, " 2."},
        {'F', 0.5, 3, 2, ".50"},        // the leading zero gives way
        {'F', -0.5, 4, 2, "-.50"},
        {'F', -0.001, 6, 2, " -0.00"},
        {'F', 1234.5, 5, 1, "*****"},
        {'F', 99.96, 5, 1, "100.0"},
        {'F', 1e30, 8, 1, "********"},
        {'E', 123.456, 12, 4, "  0.1235E+03"},
        {'E', 0.5, 10, 4, "0.5000E+00"},
        {'E', -0.5, 10, 4, "-.5000E+00"},
        {'E', -0.5, 9, 4, "*********"},
        {'E', 1e-30, 12, 4, "  0.1000E-29"},
        {'E', 0.0, 10, 3, " 0.000E+00"},
        {'E', 9.99996e5, 11, 4, " 0.1000E+07"},
        {'E', 1.5e200, 12, 4, "  0.1500+201"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.kind == 'F' ? fmt_f(c.v, c.w, c.d) : fmt_e(c.v, c.w, c.d), c.expected);
    }
}

TEST(FixedColumns, TextEditing) {
    EXPECT_EQ(fmt_a("ABC", 6), "   ABC");  // shorter: right-justified
    EXPECT_EQ(fmt_a("ABCDEFG", 4), "ABCD");  // longer: its first w characters
    EXPECT_EQ(fmt_a("ABCD", 4), "ABCD");
}

// ---- fixed-column input ------------------------------------------------------

TEST(FixedColumns, IntegerInput) {
    struct Case {
        const char* field;
        bool ok;
        int32_t v;
    };
    // Blanks are ignored wherever they stand, so "1 2 " is 12 and "-  5" is -5. A blank or empty
    // field is a valid 0, unlike in a list read, where it supplies no value.
    const Case cases[] = {
        {"  12", true, 12},  {"-  5", true, -5},  {"1 2 ", true, 12},  {"    ", true, 0},
        {"", true, 0},       {"+7", true, 7},     {"12a", false, 99},  {"1.0", false, 99},
        {"--1", false, 99},  {"99999999999", false, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The refused rows expect 99, so a bad field must not touch the variable.
        int32_t v = 99;
        EXPECT_EQ(read_i(c.field, v), c.ok);
        EXPECT_EQ(v, c.v);
    }
}

TEST(FixedColumns, RealInput) {
    struct Case {
        const char* field;
        int d;
        bool ok;
        float v;
    };
    // Without a written point the last d digits are decimals: 1250 with d = 2 is 12.5. An exponent
    // applies after that, so 125E1 is 1.25 times 10, again 12.5. With blanks removed, " -2 5" is
    // -25, and d = 1 makes it -2.5. A value beyond the range of a float is refused and leaves the
    // 9.
    const Case cases[] = {
        {" 12.5", 2, true, 12.5F},   // a written point wins
        {" 1250", 2, true, 12.5F},   // implied decimals
        {" 1250", 0, true, 1250.0F},
        {"  125E1", 2, true, 12.5F},
        {" -2 5", 1, true, -2.5F},   // blanks ignored
        {"     ", 3, true, 0.0F},
        {"1.5D2", 0, true, 150.0F},
        {"abc", 0, false, 9.0F},
        {"1.2.", 0, false, 9.0F},
        {"1e99", 0, false, 9.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        float v = 9.0F;
        EXPECT_EQ(read_f(c.field, c.d, v), c.ok);
        EXPECT_FLOAT_EQ(v, c.v);
    }
}

}  // namespace
}  // namespace zlv::io
