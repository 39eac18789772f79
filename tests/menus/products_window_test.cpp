// The Products window: category and product lists, what a choice returns,
// the overlay counter, paging and the remembered category.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "common/blocks.h"
#include "menus/menu_screen.h"
#include "menus/products_window.h"
#include "platform/keyboard.h"
#include "tests/menus/handed_back_line.h"
#include "tests/menus/menu_fixture.h"

namespace zlv {
namespace {

using namespace test::mk;

TEST(ProductListName, ThreeDigitsWithLeadingZeros) {
    EXPECT_EQ(product_list_name(1), "Cmdmenu.001");
    EXPECT_EQ(product_list_name(7), "Cmdmenu.007");
    EXPECT_EQ(product_list_name(10), "Cmdmenu.010");
    EXPECT_EQ(product_list_name(100), "Cmdmenu.100");
}

class ProductsTest : public test::MenuTest, protected test::HandedBackLine {
protected:
    void SetUp() override {
        test::MenuTest::SetUp();
        words.fill(Word::blanks());
        delims.fill(Delim::blanks());
        // Site lists of our own, in place of the shipped ones.
        for (const auto& e : std::filesystem::directory_iterator(home.dir() / "MACROS"))
            if (e.path().filename().string().starts_with("Cmdmenu")) std::filesystem::remove(e.path());
        home.write_file("MACROS/CMDMENU.LST", "Heights\nWinds\n");
        home.write_file("MACROS/Cmdmenu.001", "HGHT 500 hPa heights\nAB   a short code\nTHK1 thickness\n");
        home.write_file("MACROS/Cmdmenu.002", "WND5 500 hPa winds\n");
    }
    // Runs the window; false when the keys ran out first.
    bool run(const std::string& keys) {
        return test::run_on_keys(
            keys, [&] { MENUPRODUCTSWIN(mnuopn, words, delims, 16, mnusel, mnureo, mnusta); });
    }

    bool mnuopn = false, mnureo = false;
    int16_t mnusel = 2;
    char mnusta = '0';
};

TEST_F(ProductsTest, TheKeysOfAChoiceGiveTheDelimiterAndTheOverlayCount) {
    struct Row { std::string keys; std::string result; int16_t iovclr_before, iovclr_after; };
    const Row rows[] = {
        {Enter + Enter, "0000.HGHT", 3, 0},                // ENTER: a new picture
        {Enter + F2, "0000:HGHT", 3, 4},                   // F2: one more overlay
        {Enter + "b", "0000.AB  ", 3, 3},                  // hot key: code as written
        {Enter + Down + Down + Enter, "0000.THK1", 0, 0},
        {"B" + Enter, "0000.WND5", 0, 0},                  // hot key in the category list
    };
    for (const Row& r : rows) {
        reset_products_window_state();
        words.fill(Word::blanks());
        RUNSET.IOVCLR = r.iovclr_before;
        ASSERT_TRUE(run(r.keys)) << r.result;
        EXPECT_EQ(result(), r.result);
        EXPECT_EQ(RUNSET.IOVCLR, r.iovclr_after) << r.result;
        EXPECT_EQ(mnusta, '0');
    }
}

TEST_F(ProductsTest, StepKeysAndCommandLeaveTheMenu) {
    struct Row { std::string keys; std::string word1, delim1; };
    const Row rows[] = {
        {"<", "0000", "<"},                  // in the category list
        {Enter + ">", "0000", ">"},          // in a product list
        {F9, "CMND", " "},
        {Enter + F12 + Down + Enter + F9, "CMND", " "},  // F12 back, then another list
    };
    for (const Row& r : rows) {
        reset_products_window_state();
        words.fill(Word::blanks());
        ASSERT_TRUE(run(r.keys)) << r.word1 << r.delim1;
        EXPECT_EQ(words[0], r.word1.c_str());
        EXPECT_EQ(delims[0], r.delim1.c_str());
    }
}

TEST_F(ProductsTest, ARememberedCategoryReopensWithItsHighlight) {
    ASSERT_TRUE(run(Enter + Down + Enter));  // category 1, product 2
    EXPECT_EQ(result(), "0000.AB  ");
    words.fill(Word::blanks());
    mnuopn = true;  // as the menu loop reopens the window after the product ran
    ASSERT_TRUE(run(Enter));
    EXPECT_EQ(result(), "0000.AB  ");
    // From the bar (MNUOPN clear) the saved category list shows; edits of
    // the file do not show while a category is remembered.
    home.write_file("MACROS/CMDMENU.LST", "Other\n");
    words.fill(Word::blanks());
    mnuopn = false;
    ASSERT_TRUE(run(Down + Enter + Enter));
    EXPECT_EQ(result(), "0000.WND5");
}

TEST_F(ProductsTest, ArrowsHandOverAndF12LeavesWithNothing) {
    ASSERT_TRUE(run(Left));
    EXPECT_EQ(mnusel, 1);
    EXPECT_TRUE(mnureo);
    mnureo = false;
    ASSERT_TRUE(run(Right));
    EXPECT_EQ(mnusel, 3);
    EXPECT_TRUE(mnureo);
    ASSERT_TRUE(run(";" + F12));  // ";" is no key here
    EXPECT_TRUE(words[0].blank());
    EXPECT_EQ(plat::gfx_get_pixel_rgb(300, 50), 0u);  // the box erased
}

// F1 in a product list shows the window's help, as in the category list;
// F12 closes it and the list takes its keys again.
TEST_F(ProductsTest, F1InAProductListShowsTheHelpAndTheListGoesOn) {
    ASSERT_TRUE(run(Enter + F1 + F12 + Down + Enter));
    EXPECT_EQ(result(), "0000.AB  ");
}

TEST_F(ProductsTest, AMissingCategoryFileLeavesAtOnce) {
    std::filesystem::remove(home.dir() / "MACROS/CMDMENU.LST");
    ASSERT_TRUE(run("\r\r\r"));  // whatever the message waits for
    EXPECT_TRUE(words[0].blank());
    EXPECT_EQ(mnusta, '0');
}

TEST_F(ProductsTest, AMissingProductListShowsTheErrorAndChoosesNothing) {
    std::filesystem::remove(home.dir() / "MACROS/Cmdmenu.002");
    EXPECT_FALSE(run("B" + Enter + "A"));
    EXPECT_EQ(box_text().text(0, 767 - 30, 46, 0u), " ****ERROR READING PARAMETERS FROM Cmdmenu.002");
    EXPECT_TRUE(words[0].blank());
}

TEST_F(ProductsTest, SixtyCategoriesArePagedBy36) {
    std::string lst;
    for (int i = 1; i <= 60; ++i) lst += "Category " + std::to_string(i) + "\n";
    home.write_file("MACROS/CMDMENU.LST", lst);
    home.write_file("MACROS/Cmdmenu.039", "C039 three\n");
    home.write_file("MACROS/Cmdmenu.074", "C074 four\n");
    // Page 2 shows 37 to 60: "C" is category 39.
    ASSERT_TRUE(run(PgDn + "C" + Enter));
    EXPECT_EQ(result(), "0000.C039");
    EXPECT_EQ(plat::gfx_get_pixel_rgb(300, 560), 0u);  // the box, down to y 560, erased
    // A last page of 2 lines: "C" does nothing, "B" is its second line.
    reset_products_window_state();
    lst.clear();
    for (int i = 1; i <= 74; ++i) lst += "Category " + std::to_string(i) + "\n";
    home.write_file("MACROS/CMDMENU.LST", lst);
    ASSERT_TRUE(run(PgDn + PgDn + "C" + "B" + Enter));  // page 3: 73 and 74
    EXPECT_EQ(result(), "0000.C074");
}

TEST_F(ProductsTest, ThePagedCategoryBoxEndsAt560) {
    std::string lst;
    for (int i = 1; i <= 60; ++i) lst += "Category " + std::to_string(i) + "\n";
    home.write_file("MACROS/CMDMENU.LST", lst);
    EXPECT_FALSE(run(PgDn));
    EXPECT_EQ(plat::gfx_get_pixel_rgb(300, 560), menu::kBoxColour);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(300, 561), 0u);
    EXPECT_EQ(box_text().text(16, 560 - 14, 9, menu::kBoxColour), "Page    2");
    // Line 1 of page 2: its hot key "A" and category 37 on the highlight bar.
    const auto on_bar = [](int, int y) { return y <= 56 ? menu::kBlue : menu::kBoxColour; };
    EXPECT_EQ(box_text().text(24, 44, 13, on_bar), ". Category 37");
    EXPECT_EQ(box_text().text(16, 44, 1, on_bar), "A");
}

}  // namespace
}  // namespace zlv
