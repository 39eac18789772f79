// Alias expansion: statements and definitions written in the CMDREC group
// layout (a four-character word, then its one-character delimiter), the
// expansion inside expansions, the three limits that end an expansion with
// a message, and the two definition files as they are read at every call.
#include "control/alias.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/blocks.h"
#include "platform/keyboard.h"
#include "platform/units.h"
#include "platform/window_internal.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::console_text;

// Groups of 5 columns: word (4) and delimiter (1); a short last group is
// blank-padded.
struct Statement {
    // 150 slots match the largest word limit the tests pass, because an expansion grows inside
    // these same vectors. The slots behind the n words in use stay blank.
    std::vector<Word> words = std::vector<Word>(150, Word::blanks());
    std::vector<Delim> delims = std::vector<Delim>(150, Delim::blanks());
    int32_t n = 0;
};

// Cuts the text every five columns and counts the groups in n: "HGHT  500  F24 " gives the words
// "HGHT", " 500", " F24" with blank delimiters, and n = 3. The text may hold at most 150 groups,
// since the vectors are indexed without a check.
Statement statement(const std::string& text) {
    Statement s;
    for (std::size_t c = 0; c < text.size(); c += 5, ++s.n) {
        std::string g = text.substr(c, 5);
        // Without the padding, a last group of fewer than four characters would make substr(4, 1)
        // below throw.
        g.resize(5, ' ');
        s.words[std::size_t(s.n)] = g.substr(0, 4);
        s.delims[std::size_t(s.n)] = g.substr(4, 1);
    }
    return s;
}

// The way back from statement() to group text. N is passed separately because the expansion
// reports its new length in a variable of its own and s.n keeps the old one; zero or a negative N
// gives an empty text.
std::string text_of(const Statement& s, int32_t n) {
    std::string t;
    for (int32_t k = 0; k < n; ++k) t += s.words[std::size_t(k)].str() + s.delims[std::size_t(k)].str();
    return t;
}

// A definition line: the name, the spare column, the expansion groups.
std::string def(const std::string& name, const std::string& expansion) {
    // The name takes columns 1 to 4, padded or cut to fit, and the blank added below is column 5,
    // so the expansion starts in column 6.
    std::string l = name;
    l.resize(4, ' ');
    return l + " " + expansion;
}

// Keeps the order of the lines, which matters because the first definition of a name wins. Line
// numbers count from 1.
std::vector<AliasDef> table_of(const std::vector<std::string>& lines) {
    std::vector<AliasDef> t;
    for (std::size_t i = 0; i < lines.size(); ++i)
        t.push_back(parse_alias_line(lines[i], "TEST", int(i + 1)));
    return t;
}

// Expands TEXT with the definitions; the result in group text.
std::string expanded(const std::vector<std::string>& defs, const std::string& text,
                     int32_t maxw = 150, int32_t* nout = nullptr) {
    // The expansion works in place on this local statement. The count starts at -1, a value no
    // expansion yields, so a count left unset can be told from an empty result.
    Statement s = statement(text);
    int32_t out = -1;
    const auto t = table_of(defs);
    expand_aliases(t, s.words, s.delims, maxw, s.n, out);
    if (nout) *nout = out;
    return text_of(s, out);
}

// ---- expansion -----------------------------------------------------------------

TEST(AliasExpansion, CasesWithoutLimits) {
    struct Row {
        const char* what;
        std::vector<std::string> defs;
        std::string in, out;
    };
    // The delimiter rows differ in who supplies the last one. With "BBBB/" inside the statement,
    // an expansion ending in "W5  ;" brings its own ";", while one ending in a bare "W2  " takes
    // over the "/". When the alias is the last word, as in "BBBB&", the "&" stays even though the
    // expansion ends in ";".
    const std::vector<Row> rows{
        {"no definitions", {}, "HGHT  500  F24 ", "HGHT  500  F24 "},
        {"no alias in the statement", {def("ZZ50", "HGHT  500 ")}, "TEMP  850 ",
         "TEMP  850 "},
        {"a 3-word statement with a 5-word alias in the middle keeps its last delimiter at "
         "its end",
         {def("BBBB", "W1  ,W2  ,W3  ,W4  ,W5  ;")},
         "AAAA BBBB/CCCC&", "AAAA W1  ,W2  ,W3  ,W4  ,W5  ;CCCC&"},
        {"the last expansion word without a delimiter keeps the alias word's",
         {def("BBBB", "W1  ,W2  ")}, "AAAA BBBB/CCCC&", "AAAA W1  ,W2  /CCCC&"},
        {"an alias as the last word: the statement's last delimiter stays",
         {def("BBBB", "W1  ,W2  ;")}, "AAAA BBBB&", "AAAA W1  ,W2  &"},
        {"an expansion starting with another alias is expanded twice",
         {def("ZZ50", "ZZHT  500 "), def("ZZHT", "HGHT ")}, "ZZ50  F24 ",
         "HGHT  500  F24 "},
        {"an alias at the end of an expansion is expanded too",
         {def("ZZ50", "HGHT ZZ24 "), def("ZZ24", " 500  F24 ")}, "ZZ50 ",
         "HGHT  500  F24 "},
        {"three levels deep", {def("AAAA", "BBBB "), def("BBBB", "CCCC "), def("CCCC", "HGHT ")},
         "AAAA ", "HGHT "},
        {"the first definition of a name wins", {def("ZZ50", "HGHT "), def("ZZ50", "TEMP ")},
         "ZZ50 ", "HGHT "},
        {"a right-justified short name matches the tokenised word",
         {def("  Z5", "HGHT  500 ")}, "  Z5  F24 ", "HGHT  500  F24 "},
        {"an empty expansion takes the word out", {def("NONE", "")}, "HGHT NONE  500 ",
         "HGHT  500 "},
        {"an empty expansion of the only word leaves no statement", {def("NONE", "")}, "NONE ",
         ""},
        {"trailing blanks beyond column 80 are no fault",
         {def("ZZ50", "HGHT  500 ") + std::string(100, ' ')}, "ZZ50 ", "HGHT  500 "},
    };
    for (const auto& r : rows) {
        int32_t n = -1;
        EXPECT_EQ(expanded(r.defs, r.in, 150, &n), r.out) << r.what;
        // Five characters make one group, so the text length gives the expected count. This also
        // checks the rows with an empty result, where a count of 0 and an unset -1 would produce
        // the same text.
        EXPECT_EQ(n, int32_t(r.out.size() / 5)) << r.what;
    }
}

TEST(AliasDefinition, FifteenGroupsFromColumnSix) {
    std::string exp;
    // Builds groups such as "W01 ," and "W15 ,", five columns each. Five columns in front and 15 *
    // 5 = 75 of expansion fill the line to exactly column 80, the longest that is not overlong.
    for (int g = 1; g <= 15; ++g) exp += "W" + std::string(g < 10 ? "0" : "") + std::to_string(g) + " ,";
    const std::string line = "ABCD*" + exp;
    ASSERT_EQ(line.size(), 80u);
    const AliasDef d = parse_alias_line(line, "USER\\ALIAS.USR", 7);
    EXPECT_EQ(d.name, Word("ABCD"));
    EXPECT_EQ(d.spare, '*');
    EXPECT_EQ(d.count, 15);
    EXPECT_EQ(d.words[14], Word("W15 "));
    EXPECT_EQ(d.delims[14], Delim(","));
    EXPECT_FALSE(d.overlong);
    // A group of a blank word with a delimiter is part of the expansion.
    EXPECT_EQ(parse_alias_line("ABCD AAAA     &BBBB ", "F", 1).count, 3);
    // A 16th word is text beyond column 80.
    EXPECT_TRUE(parse_alias_line(line + "W16 ", "F", 1).overlong);
}

// ---- limits and file reading: messages wait for a key ---------------------------

class AliasLimits : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        // The numbers are the record positions in the message file, and the texts are what the
        // tests later look for on the console.
        home.write_messages({{202, "ALIAS LINE LONGER THAN 80 COLUMNS - ALIAS NOT EXPANDED:"},
                             {207, "STATEMENT TOO LONG - ALIAS NOT EXPANDED:"},
                             {208, "ALIASES NESTED TOO DEEPLY - ALIAS NOT EXPANDED:"},
                             {251, "PRESS ANY KEY"}});
        // The tests read the run log back through this file, so the unit must be open before a
        // statement is expanded.
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        test::capture_console();
    }
    // The text echo is state outside the fixture, so it is emptied here and does not reach into
    // the next test.
    void TearDown() override { plat::detail::set_text_echo({}); }

    std::string runlog_text() {
        // Lines still buffered in the unit have to be in the file before it is read by name.
        io::flush(kUnitRunLog);
        return home.read_file("M.OUT");
    }
    // Counts occurrences, so that a test can demand a message exactly once and notice a repeated
    // one.
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
};

// 145 plain words and the alias make 146; replacing one word by five gives 145 + 5 = 150, just the
// limit. With one more word behind it the result would be 151, so the alias stays as written and
// the count remains 147.
TEST_F(AliasLimits, StatementOfExactlyMaxwWordsIsMadeOneMoreIsRefused) {
    const std::vector<std::string> defs{def("FIVE", "W1  ,W2  ,W3  ,W4  ,W5  ,")};
    std::string head;
    for (int k = 0; k < 145; ++k) head += "WORD ";
    int32_t n = 0;
    // One key serves both calls: the first shows no message and leaves it waiting for the second.
    plat::kbd_use_script("\r");
    // The last delimiter is blank although the definition ends in "W5  ,", because the alias is
    // the last word and the statement's own delimiter stays.
    EXPECT_EQ(expanded(defs, head + "FIVE ", 150, &n).substr(145 * 5), "W1  ,W2  ,W3  ,W4  ,W5   ");
    EXPECT_EQ(n, 150);
    EXPECT_EQ(count(console_text(), "STATEMENT TOO LONG"), 0);

    const std::string out = expanded(defs, head + "FIVE WORD ", 150, &n);
    EXPECT_EQ(n, 147);
    EXPECT_EQ(out.substr(145 * 5), "FIVE WORD ");
    EXPECT_EQ(count(console_text(), "STATEMENT TOO LONG - ALIAS NOT EXPANDED:  FIVE"), 1);
    EXPECT_NE(runlog_text().find(" ALIAS FIVE NOT EXPANDED - THE STATEMENT WOULD HAVE MORE THAN "
                                 "150 WORDS\n"),
              std::string::npos);
}

TEST_F(AliasLimits, AliasesThatStandForThemselvesEndWithTheDepthMessage) {
    struct Row {
        const char* what;
        std::vector<std::string> defs;
        std::string in, out;
    };
    // Expanding "AAAA" into "AAAA BBBB" leaves the alias in front and puts one more "BBBB" behind
    // it. After kAliasDepth rounds that many have gathered, and the next round is refused.
    std::string grown = "AAAA ";
    for (int k = 0; k < kAliasDepth; ++k) grown += "BBBB ";
    // In the last row the word changes at each round, so whether the depth is even or odd decides
    // which of the two names is left.
    const std::vector<Row> rows{
        {"itself alone", {def("AAAA", "AAAA ")}, "AAAA ", "AAAA "},
        {"itself and one more word", {def("AAAA", "AAAA BBBB ")}, "AAAA ", grown},
        {"two aliases standing for each other", {def("AAAA", "BBBB "), def("BBBB", "AAAA ")},
         "AAAA  500 ", kAliasDepth % 2 == 0 ? "AAAA  500 " : "BBBB  500 "},
    };
    for (const auto& r : rows) {
        // The captured text carries over from row to row; without clearing it the count of 1 below
        // would fail from the second row on.
        console_text().clear();
        plat::kbd_use_script("\r");
        EXPECT_EQ(expanded(r.defs, r.in), r.out) << r.what;
        EXPECT_EQ(count(console_text(), "ALIASES NESTED TOO DEEPLY - ALIAS NOT EXPANDED:"), 1)
            << r.what;
    }
    // The words before the refused alias are still expanded.
    console_text().clear();
    plat::kbd_use_script("\r");
    EXPECT_EQ(expanded({def("AAAA", "AAAA "), def("ZZ50", "HGHT  500 ")}, "ZZ50 AAAA "),
              "HGHT  500 AAAA ");
    EXPECT_NE(runlog_text().find(" ALIAS AAAA NOT EXPANDED - ALIASES NESTED MORE THAN 10 DEEP\n"),
              std::string::npos);
}

TEST_F(AliasLimits, FilesAreReadAtEveryCallDataFileFirst) {
    // The mixed line ends and the empty line in between must not disturb the definitions. ZZ50
    // stands in both files with different expansions, so the result shows which file comes first.
    home.write_file("DATA/ALIAS.DAT", def("ZZ50", "HGHT  500 ") + "\r\n\r\n" + def("ZZTT", "TEMP ") + "\n");
    home.write_file("USER/ALIAS.USR", def("ZZ50", "TEMP  850 ") + "\n" + def("MINE", "ZZ50  F24 ") + "\n");
    Statement s = statement("MINE ZZTT&");
    int32_t n = 0;
    // MINE becomes "ZZ50  F24 ", and its ZZ50 becomes "HGHT  500 " from the data file, not "TEMP
    // 850 " from the user file. ZZTT gives TEMP and keeps the "&". The log expected below has ZZTT
    // ahead of MINE, so the last word is expanded first here.
    ALIAS(s.words, s.delims, 150, s.n, n);
    EXPECT_EQ(text_of(s, n), "HGHT  500  F24 TEMP&");
    // The run log: the statement before, each expansion, the statement after.
    EXPECT_NE(runlog_text().find(" MINE ZZTT&\n ZZTT=TEMP \n MINE=ZZ50  F24 \n ZZ50=HGHT  500 \n"
                                 " HGHT  500  F24 TEMP&\n"),
              std::string::npos);

    // A change to the user file counts with the next statement.
    home.write_file("USER/ALIAS.USR", def("MINE", "WIND ") + "\n");
    // The statement is built anew because the call before has overwritten its words.
    s = statement("MINE ");
    ALIAS(s.words, s.delims, 150, s.n, n);
    EXPECT_EQ(text_of(s, n), "WIND ");

    // Without the data file no alias is expanded; the run log says why, once.
    home.read_file("DATA/ALIAS.DAT");
    // The user file still defines MINE as WIND, so the unchanged word below shows that its
    // definitions do not count either without the data file.
    std::filesystem::remove(home.dir() / "DATA/ALIAS.DAT");
    // Two calls are needed to see that the line about the missing file is logged once and not at
    // each statement.
    for (int k = 0; k < 2; ++k) {
        s = statement("MINE ");
        ALIAS(s.words, s.delims, 150, s.n, n);
        EXPECT_EQ(text_of(s, n), "MINE ");
    }
    EXPECT_EQ(count(runlog_text(), " DATA\\ALIAS.DAT MISSING - NO ALIASES ARE EXPANDED\n"), 1);
}

TEST_F(AliasLimits, OverlongLineIsRefusedWhenUsedOthersStillWork) {
    std::string sixteen;
    // Sixteen groups behind the five columns of name and spare reach column 85, and the 16th word
    // begins in column 81.
    for (int g = 0; g < 16; ++g) sixteen += "HGHT ";
    // An empty data file is not a missing one: the definitions of the user file still count.
    home.write_file("DATA/ALIAS.DAT", "");
    // The line of 5000 characters is overlong too, but no statement uses it, so it brings no
    // message. ZZ24 stands behind it to show that the lines after it are still read correctly.
    home.write_file("USER/ALIAS.USR", def("ZZ50", "HGHT  500 ") + "\n" + def("LONG", sixteen) +
                                          "\n" + std::string(5000, 'X') + "\n" +
                                          def("ZZ24", " F24 ") + "\n");
    plat::kbd_use_script("\r");
    Statement s = statement("ZZ50 LONG ZZ24 ");
    int32_t n = 0;
    ALIAS(s.words, s.delims, 150, s.n, n);
    // The refused LONG stays in its place as written, while the aliases on both sides of it are
    // expanded.
    EXPECT_EQ(text_of(s, n), "HGHT  500 LONG  F24 ");
    EXPECT_EQ(count(console_text(), "ALIAS LINE LONGER THAN 80 COLUMNS - ALIAS NOT EXPANDED:  LONG"), 1);
    EXPECT_NE(runlog_text().find(" ALIAS LONG NOT EXPANDED - LINE 2 OF USER\\ALIAS.USR IS LONGER "
                                 "THAN 80 COLUMNS (15 WORDS)\n"),
              std::string::npos);
}

}  // namespace
}  // namespace zlv
