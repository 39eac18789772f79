// The shipped help: data/HELP and data/DATA/CMDHLP.MNU are what
// tools/make_help.py makes of tools/help_words.txt, and every word that the
// interpreter, the command loop, the settings words, the calculator and the
// field request dispatch on has its help file and its one-line description.
//
// The dispatched words are read from the dispatch code itself: every quoted
// text of three or four characters of the command-word alphabet in the
// files below. Four characters are a word; three are a family prefix ("FH+"
// and a digit), whose help files are the prefix and a digit. Texts of those
// files that are no words (file extensions, internal codes, numbers) are
// listed with the reason they need no help.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/help.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZLV_SOURCE_DIR;
const fs::path kHelp = kSource / "data" / "HELP";

const char* const kDispatchFiles[] = {
    "control/interpreter.cpp",          "control/interpreter_words.cpp",
    "control/interpreter_wind_words.cpp", "control/interpreter_plot_stage.cpp",
    "control/command_loop.cpp",         "control/grid_words.cpp",
    "control/settings_words.cpp",       "control/settings_values.cpp",
    "control/settings_pages.cpp",       "control/settings_prompts.cpp",
    "control/settings_statement.cpp",   "control/settings_lists.cpp",
    "diagnostics/grid_calculator.cpp",  "fields/field_request.cpp",
    "fields/derived_fields.cpp",        "fields/dynamic_fields.cpp",
    "fields/stability_indices.cpp",
};

// Quoted texts of the dispatch files that are no words of their own.
const std::map<std::string, const char*> kNotWords = {
    {" 500", "a pressure level; levels are described in the LEVELS family"},
    {" 700", "a pressure level"},
    {" 850", "a pressure level"},
    {" AT ", "part of a message text"},
    {" X ", "part of a message text"},
    {"-999", "a missing-hour marker"},
    {".CMD", "a file extension"},
    {".HRS", "a file extension"},
    {".LVL", "a file extension"},
    {"ADC", "the kind of a constant operator (SADC, VADC)"},
    {"SBC", "the kind of a constant operator (SSBC, VSBC)"},
    {"MLC", "the kind of a constant operator (SMLC, VMLC)"},
    {"DVC", "the kind of a constant operator (SDVC, VDVC)"},
    {"VCT", "the tail of the Q-vector words (?VCT)"},
    {"COMM", "the halves of STOP COMMAND"},
    {"MAND", "the halves of STOP COMMAND"},
    {"MXN ", "the default display option, not typed"},
    {"LTLN", "the name of a map projection"},
    {"UGEO", "the stack name of the geostrophic wind's U component"},
    {"VGEO", "the stack name of the geostrophic wind's V component"},
};

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string trim(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The quoted texts of the dispatch files, comments left out.
std::set<std::string> dispatched_texts() {
    static const std::regex comment("//[^\n]*");
    static const std::regex quoted("\"([A-Z0-9 ?=+#&*/.\\-]{3,4})\"");
    std::set<std::string> out;
    for (const char* f : kDispatchFiles) {
        const std::string src = std::regex_replace(read_file(kSource / f), comment, "");
        EXPECT_FALSE(src.empty()) << f;
        for (std::sregex_iterator it(src.begin(), src.end(), quoted), end; it != end; ++it)
            out.insert((*it)[1].str());
    }
    return out;
}

// The words of the two command lists (columns 1 to 4, left-justified) up
// to their end lines, layout lines left out.
std::set<std::string> listed_words() {
    std::set<std::string> out;
    for (const char* list : {"HLPC.DAT", "HLPG.DAT"}) {
        std::istringstream in(read_file(kHelp / list));
        EXPECT_TRUE(in.good()) << list;
        for (std::string line; std::getline(in, line);) {
            std::string head = line.substr(0, 4);
            head.resize(4, ' ');
            if (head == "%%%%") break;
            if (head == " ..." || head == "... " || head == "    " || head == "**- ") continue;
            out.insert(trim(head));
        }
    }
    return out;
}

// The description a help file's first line gives: the word in columns 1 to
// 4 and a text after it.
// The help file of WORD, named as the program names it.
fs::path help_file(const std::string& word) {
    return kHelp / (zlv::help_file_name(zlv::Word(word)) + ".HLP");
}

bool describes(const std::string& name) {
    std::istringstream in(read_file(help_file(name)));
    std::string first;
    if (!std::getline(in, first)) return false;
    std::string head = name;
    head.resize(4, ' ');
    return first.rfind(head, 0) == 0 && first.size() > 5 && trim(first.substr(4)).size() > 0 &&
           first.size() <= 77;
}

TEST(HelpTree, EveryDispatchedWordHasItsHelpFileAndDescription) {
    const std::set<std::string> texts = dispatched_texts();
    ASSERT_GT(texts.size(), 300u);  // the scan found the dispatch code
    const std::set<std::string> listed = listed_words();
    for (const std::string& t : texts) {
        if (kNotWords.count(t)) continue;
        const std::string name = trim(t);
        if (t.size() == 4) {
            EXPECT_TRUE(fs::is_regular_file(help_file(name))) << "no help file for " << name;
            EXPECT_TRUE(describes(name)) << name << ".HLP: its first line is no description";
            EXPECT_TRUE(listed.count(name)) << name << " is in neither command list";
        } else {
            for (char d = '1'; d <= '9'; ++d) {
                const std::string w = name + d;
                EXPECT_TRUE(fs::is_regular_file(help_file(w))) << "no help file for " << w;
                EXPECT_TRUE(describes(w)) << w << ".HLP: its first line is no description";
            }
            EXPECT_TRUE(listed.count(name + "#")) << name << "# is in neither command list";
        }
    }
    // The exceptions must still be in the code, or they hide nothing.
    for (const auto& [t, why] : kNotWords) EXPECT_TRUE(texts.count(t)) << t << " (" << why << ")";
}

TEST(HelpTree, HelpFilesAreWhatTheSourceMakes) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string tool = (kSource / "tools" / "make_help.py").string();
        execlp("python3", "python3", tool.c_str(), "--check", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "data/HELP or data/DATA/CMDHLP.MNU differ from tools/help_words.txt "
           "(run tools/make_help.py; its messages are on stderr)";
}

TEST(HelpTree, HelpFilesEndAndFitTheirPages) {
    // Every word file ends with its end line and fits one page of 19 lines;
    // the paged texts end with theirs; the menu help texts (a "_" in the
    // name) have none; no line is wider than it is shown.
    int files = 0;
    for (const auto& e : fs::directory_iterator(kHelp)) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if (ext != ".HLP" && ext != ".DAT") continue;
        ++files;
        std::vector<std::string> lines;
        std::istringstream in(read_file(e.path()));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_FALSE(lines.empty()) << name;
        for (const std::string& l : lines) EXPECT_LE(l.size(), 79u) << name << ": " << l;
        if (ext == ".HLP" && name.find('_') != std::string::npos) {
            // A menu help text, shown whole by the viewer: no end line.
            EXPECT_NE(lines.back(), "%%%%") << name;
        } else if (ext == ".HLP") {
            EXPECT_EQ(lines.back(), "%%%%") << name;
            EXPECT_LE(lines.size(), 20u) << name;
        } else {
            EXPECT_EQ(lines.back()[0], '%') << name;
        }
    }
    EXPECT_GT(files, 300);
    const std::string menu = read_file(kSource / "data" / "DATA" / "CMDHLP.MNU");
    for (const char* option : {"1 ", "2 ", "3 ", "4 ", "5 ", "X "})
        EXPECT_NE(menu.find(std::string("    ") + option), std::string::npos) << option;
}

}  // namespace
