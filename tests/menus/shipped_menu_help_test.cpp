// The menu windows' help keys have their texts in the shipped help folder.
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ShippedMenuHelp, EveryHelpKeyOfTheBarFileAndProductsWindowsHasItsText) {
    const std::filesystem::path help = std::filesystem::path(ZLV_SOURCE_DIR) / "data" / "HELP";
    for (const char* key : {"MAIN_MNU", "FILE_MNU", "FILN_MNU", "FILC_MNU", "PRD1_MNU"})
        EXPECT_TRUE(std::filesystem::is_regular_file(help / (std::string(key) + ".HLP"))) << key;
}

}  // namespace
