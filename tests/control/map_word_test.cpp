// "BSMP": the map background from the typed line or from the prompt.
#include <gtest/gtest.h>

#include <string>

#include "common/blocks.h"
#include "control/grid_words.h"
#include "control/map_word.h"
#include "platform/keyboard.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

class MapWordTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        home.write_file("DATA/EUROPE.MAP", "map\n");
        home.write_numbered_messages(400);  // the map build shows message 227
        DIAGSET.LWORLD = true;  // one map file, as the start-up chooses
        plat::kbd_use_script("");
    }
    // The history as the loop leaves it: the typed line is record 1.
    void typed(const std::string& line) { home.write_file("CMDS.LST", line + "\n" + std::string(79, ' ') + "\n"); }
    int32_t bsmp() {
        int32_t ier = -7;
        BSMP_WORD(ier);
        return ier;
    }
};

TEST_F(MapWordTest, TheTypedNameOfAnExistingMapFile) {
    typed("BSMP EUROPE");
    EXPECT_EQ(bsmp(), 0);  // no key read
    EXPECT_EQ(MAPFILE.MAPPTH.trimmed(), "DATA\\EUROPE.MAP");
    EXPECT_EQ(MAPFILE.MAPNAM.str(), "EUROPE  ");
    // The background was built again for the new map (the area set-up
    // clears the window afterwards).
    EXPECT_TRUE(std::filesystem::exists(home.dir() / "QCONTEMP.OUT"));
}

TEST_F(MapWordTest, OnlyEightCharactersFromTheFirstNonBlankAreTheName) {
    home.write_file("DATA/EUROPE12.MAP", "map\n");
    typed("BSMP    EUROPE1234");
    EXPECT_EQ(bsmp(), 0);
    EXPECT_EQ(MAPFILE.MAPPTH.trimmed(), "DATA\\EUROPE12.MAP");
}

TEST_F(MapWordTest, AMissingFileAsksAndAnEmptyAnswerGivesUp) {
    typed("BSMP NOSUCH");
    plat::kbd_use_script("\r");
    EXPECT_EQ(bsmp(), 0);
    EXPECT_EQ(MAPFILE.MAPPTH.trimmed(), "DATA\\WORLD.MAP");
    EXPECT_EQ(MAPFILE.MAPNAM.trimmed(), "WORLD");
    EXPECT_EQ(screen().row_text(0, 1, 28), " INPUT MAP BASE FILE NAME-- ");
}

TEST_F(MapWordTest, AMissingFileAsksAndTheAnswerIsTested) {
    typed("BSMP NOSUCH");
    plat::kbd_use_script("europe\r");
    EXPECT_EQ(bsmp(), 0);
    // The folder lookup finds the file in any letter case.
    EXPECT_EQ(MAPFILE.MAPNAM.trimmed(), "europe");
    EXPECT_EQ(MAPFILE.MAPPTH.trimmed(), "DATA\\europe.MAP");
}

TEST_F(MapWordTest, BsmpAloneAsksForTheName) {
    for (const char* line : {"BSMP", ""}) {
        typed(line);
        plat::kbd_use_script("\r");
        EXPECT_EQ(bsmp(), 0);
        EXPECT_EQ(MAPFILE.MAPNAM.trimmed(), "WORLD");
        EXPECT_EQ(screen().row_text(0, 1, 28), " INPUT MAP BASE FILE NAME-- ");
    }
}

TEST_F(MapWordTest, WithoutAHistoryTheNameIsAskedFor) {
    plat::kbd_use_script("EUROPE\r");
    EXPECT_EQ(bsmp(), 0);
    EXPECT_EQ(MAPFILE.MAPNAM.trimmed(), "EUROPE");
}

TEST_F(MapWordTest, ANameWithAFolderPartIsNeverOpened) {
    home.write_file("USER/X.MAP", "map\n");
    for (const char* name : {"../USER/X", "..\\USER\\X"}) {
        typed(std::string("BSMP ") + name);
        plat::kbd_use_script("\r");
        EXPECT_EQ(bsmp(), 0);
        EXPECT_EQ(MAPFILE.MAPNAM.trimmed(), "WORLD") << name;
    }
}

TEST_F(MapWordTest, FinditHandlesTheWord) {
    typed("BSMP EUROPE");
    std::vector<Word> words(16, Word::blanks());
    std::vector<Delim> delims(16, Delim::blanks());
    words[0] = "BSMP";
    words[1] = "EURO";
    std::vector<float> g(16);
    int32_t nx = 1, ny = 1, ier = -7;
    FINDIT(words, delims, 2, g, nx, ny, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(MAPFILE.MAPNAM.trimmed(), "EUROPE");
}

}  // namespace
}  // namespace zlv
