// The message file as shipped: data/DATA/MESSAGES.FTN must be exactly what
// tools/make_messages.py makes of tools/messages.txt, and the records that
// the program splits into words must split as their readers need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/messages.h"

namespace {

// Parses the numbered message source into a map and compares it with the built file, in which
// message n takes the 77 bytes from offset 77 * (n - 1). The fixture loads both before each test,
// msg() looks texts up in the map, and two splitters cut them into words at commas or at blanks.
// Between the first and the last test the checks look only at the source text, so they hold for
// the shipped file only as long as the record test passes. The last test fetches some records
// through GETMSG and compares them with the same map.
constexpr std::size_t kRecord = 77;
const std::string kSource = ZLV_SOURCE_DIR "/tools/messages.txt";
const std::string kFile = ZLV_SOURCE_DIR "/data/DATA/MESSAGES.FTN";

// Drops blanks and carriage returns in any mix, so a CRLF source line gives the same text as an LF
// one.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

// "NNN text" lines; '#' comments and blank lines skipped.
std::map<int, std::string> read_source() {
    std::ifstream f(kSource);
    EXPECT_TRUE(f) << kSource;
    std::map<int, std::string> m;
    int lineno = 0;
    for (std::string line; std::getline(f, line);) {
        ++lineno;
        line = rtrim(line);
        if (line.empty() || line[0] == '#') continue;
        std::size_t k = 0;
        while (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k]))) ++k;
        EXPECT_TRUE(k > 0 && (k == line.size() || line[k] == ' ')) << "line " << lineno << ": " << line;
        int n = std::stoi(line.substr(0, k));
        EXPECT_EQ(m.count(n), 0u) << "message " << n << " twice";
        // Only the one blank after the number is dropped, since further blanks belong to the
        // message: "12  AB" has k = 2 and gives " AB". A line with a number alone is an empty
        // message.
        m[n] = k < line.size() ? line.substr(k + 1) : std::string();
    }
    return m;
}

// Read in binary, so that the size is the true byte count on which the record arithmetic rests.
std::string read_file() {
    std::ifstream f(kFile, std::ios::binary);
    EXPECT_TRUE(f) << kFile;
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Splits at commas as the program's word splitter does: blanks before a
// word are skipped, blanks inside it kept; trailing blanks dropped.
std::vector<std::string> comma_words(const std::string& text) {
    // Starting with one empty word means that n commas always give n + 1 words, and an empty text
    // gives one empty word. " A B, ,C" becomes "A B", "" and "C".
    std::vector<std::string> words(1);
    bool in_word = false;
    for (char c : rtrim(text)) {
        if (c == ',') {
            words.emplace_back();
            in_word = false;
        } else if (c != ' ' || in_word) {
            words.back() += c;
            in_word = true;
        }
    }
    // Blanks before a comma were kept because the word was still open, so "AB ,C" has "AB " as its
    // first word until this trim.
    for (auto& w : words) w = rtrim(w);
    return words;
}

// Runs of blanks count as one separator, so no word is empty; a comma stays part of its word.
std::vector<std::string> blank_words(const std::string& text) {
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), {}};
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = read_source();
        file_ = read_file();
        // A fatal failure here skips the test body, so the record test can take the last entry of
        // the map without checking for an empty one.
        ASSERT_FALSE(source_.empty());
    }
    // A number that is not in the source gives an empty text and adds nothing to the map. The
    // static string is needed because a reference is returned.
    const std::string& msg(int n) {
        static const std::string none;
        auto it = source_.find(n);
        return it == source_.end() ? none : it->second;
    }
    std::map<int, std::string> source_;
    std::string file_;
};

TEST_F(Messages, FileIsTheSourceAsFixedRecords) {
    ASSERT_EQ(file_.size() % kRecord, 0u) << "size " << file_.size();
    int top = source_.rbegin()->first;
    // The highest message number alone sets the file's size: with 3 as the highest it would be 231
    // bytes, whatever numbers are unused below it.
    ASSERT_EQ(file_.size(), kRecord * static_cast<std::size_t>(top)) << "run tools/make_messages.py";
    for (int n = 1; n <= top; ++n) {
        std::string rec = file_.substr(kRecord * static_cast<std::size_t>(n - 1), kRecord);
        std::string want = msg(n);
        // A number missing from the source must be a record of 77 blanks. resize would also cut a
        // text that is too long; the next test holds that limit.
        want.resize(kRecord, ' ');
        ASSERT_EQ(rec, want) << "record " << n << " differs: run tools/make_messages.py";
    }
}

TEST_F(Messages, TextsFitTheirRecordAndArePrintable) {
    for (const auto& [n, text] : source_) {
        EXPECT_GE(n, 1);
        EXPECT_LT(n, 999) << "999 closes the message file and is never a message";
        EXPECT_LE(text.size(), kRecord) << "message " << n;
        // Bytes above 126 are refused whether char is signed or not: as negative values they fail
        // the first comparison, as large ones the second.
        for (char c : text) EXPECT_TRUE(c >= 32 && c < 127) << "message " << n;
    }
}

TEST_F(Messages, EveryNumberTheProgramShowsIsThere) {
    const int used[] = {
        1,   2,   8,   9,   11,  12,  14,  16,  17,  18,  19,  20,  21,  22,  24,  58,
        59,  61,  62,  68,  69,  70,  74,  84,  95,  96,  97,  98,  99,  101, 102, 103,
        104, 105, 106, 107, 110, 111, 113, 114, 115, 116, 117, 118, 119, 122, 126, 127,
        128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143,
        144, 149, 200, 201,
        204, 205, 206, 207, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220,
        221, 222, 223, 225, 226, 227, 228, 230, 231, 232, 233, 234, 235, 236, 237, 239,
        240, 241, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 259,
        277, 278, 279, 282, 314, 315, 316, 317, 322, 323, 324, 325, 329, 331, 332, 333};
    // A text of blanks counts as missing, because that is how an unused number is stored.
    for (int n : used) EXPECT_FALSE(rtrim(msg(n)).empty()) << "message " << n << " missing";
}

TEST_F(Messages, PageSaveOptionWordsHaveDistinctLetters) {
    auto words = comma_words(msg(59));
    ASSERT_EQ(words.size(), 5u) << msg(59);
    // The set drops repeats, so two options with the same first letter would leave fewer than five
    // entries.
    std::set<char> letters;
    for (const auto& w : words) {
        ASSERT_FALSE(w.empty());
        EXPECT_LE(w.size(), 12u) << w;
        letters.insert(w[0]);
    }
    EXPECT_EQ(letters.size(), 5u) << msg(59);
    // The start-up option letter "P" is the menu page option (option 2).
    EXPECT_EQ(words[1][0], 'P');
}

TEST_F(Messages, LetterListsSplitIntoOneCharacterWords) {
    EXPECT_EQ(comma_words(msg(127)), (std::vector<std::string>{"N", "S", "E", "W"}));
    auto modes = comma_words(msg(230));
    ASSERT_EQ(modes.size(), 3u) << msg(230);
    for (const auto& m : modes) EXPECT_EQ(m.size(), 1u) << msg(230);
    // The three letters also stand first in the text, apart from each other.
    auto lead = blank_words(msg(230));
    ASSERT_GE(lead.size(), 3u);
    // Splitting at blanks leaves a comma attached to its word, so only the first characters are
    // compared.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lead[i][0], modes[i][0]);
}

TEST_F(Messages, WordListsHaveTheirCountsAndWidths) {
    // What one message must split into: commas picks the splitter, count is the exact number of
    // words and width the longest a word may be. The first row asks for six comma-separated words
    // of at most 8 characters in message 20.
    struct List {
        int n;
        bool commas;
        std::size_t count, width;
    };
    const List lists[] = {
        {20, true, 6, 8},   {95, false, 6, 8},   {96, false, 6, 8},  {97, false, 7, 8},
        {101, false, 3, 10}, {104, false, 6, 15}, {105, false, 5, 15},
    };
    for (const auto& l : lists) {
        auto words = l.commas ? comma_words(msg(l.n)) : blank_words(msg(l.n));
        EXPECT_EQ(words.size(), l.count) << "message " << l.n;
        for (const auto& w : words) {
            EXPECT_FALSE(w.empty()) << "message " << l.n;
            EXPECT_LE(w.size(), l.width) << "message " << l.n << ": " << w;
        }
    }
}

TEST_F(Messages, KeyPromptsFit) {
    EXPECT_LE(msg(119).size(), 35u);
    EXPECT_LE(msg(251).size(), 35u);
    // The option prompt waits on its own line with message 119 appended.
    EXPECT_LT(msg(58).size() + msg(119).size(), 78u);
    EXPECT_EQ(msg(119).front(), ' ') << "the appended prompt needs a blank before it";
}

TEST_F(Messages, ReaderFetchesShippedRecords) {
    zlv::plat::set_home_dir(ZLV_SOURCE_DIR "/data");
    for (int n : {59, 127, 230, 251}) {
        // The buffer is wider than a record and filled with '?', so a position that GETMSG left
        // unwritten would differ from the blanks expected up to column 80.
        std::string text(80, '?');
        zlv::GETMSG(static_cast<int16_t>(n), text);
        std::string want = msg(n);
        want.resize(80, ' ');
        EXPECT_EQ(text, want) << "message " << n;
    }
    // 999 asks for the message file to be closed, not for a text, so an empty span is enough.
    zlv::GETMSG(999, std::span<char>());
}

}  // namespace
