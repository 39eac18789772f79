// The menu windows' help keys have their texts in the shipped help folder,
// in lines the viewer shows whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) {
        // getline strips just the '\n', so a CR LF file may leave a '\r' on each line; it is
        // dropped here because it would count as an 81st character on a full line.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

const fs::path kData = fs::path(ZLV_SOURCE_DIR) / "data";

TEST(ShippedMenuHelp, EveryHelpKeyOfTheMenuWindowsHasItsText) {
    for (const char* key : {"MAIN_MNU", "FILE_MNU", "FILN_MNU", "FILC_MNU", "PRD1_MNU", "SPCS_MNU",
                            "SPT_FRM", "DSP_MNU", "DSP_FRM", "DSP_LOOK"}) {
        const fs::path p = kData / "HELP" / (std::string(key) + ".HLP");
        // lines_of gives an empty list for a file it cannot open, so a missing text is caught here
        // and reported by its key.
        ASSERT_TRUE(fs::is_regular_file(p)) << key;
        const auto lines = lines_of(p);
        EXPECT_FALSE(lines.empty()) << key;
        for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << key << ": " << l;
    }
}

}  // namespace
