// The steps the two section set-ups share: the text the positions are read
// from, and a longitude brought near the map centre.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "sections/section_setup_steps.h"

namespace zlv {
namespace {

TEST(SectionSetupSteps, PositionTextEndsAtAnAmpersand) {
    struct Row {
        std::vector<std::pair<const char*, const char*>> statement;  // word, delimiter
        std::string text;
        const char* why;
    };
    // Words are four characters, blank-padded; each is followed by its
    // delimiter, the positions after one blank.
    const Row rows[] = {
        {{{"XSCT", " "}, {"49N", " "}, {"93W", " "}, {"26N", " "}, {"97W", " "}},
         " 49N  93W  26N  97W  " + std::string(25, ' '), "words 2 to 10, each with its delimiter"},
        {{{"XSCT", " "}, {"49N", " "}, {"93W", " "}, {"26N", " "}, {"97W", "&"}, {"ALVL", " "}},
         " 49N  93W  26N  97W ", "an & after the last coordinate ends the positions"},
        {{{"TSCT", " "}, {"25S", ","}, {"28E", "&"}, {"ATIM", " "}}, " 25S ,28E ",
         "a time-section point followed by its settings"},
        {{{"XSCT", "&"}, {"ALVL", " "}}, " ALVL " + std::string(40, ' '),
         "the first word's delimiter is not read"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        std::array<Word, 16> w;
        std::array<Delim, 16> d;
        w.fill(Word::blanks());
        d.fill(Delim::blanks());
        for (std::size_t i = 0; i < r.statement.size(); ++i) {
            w[i] = Word(r.statement[i].first);
            d[i] = Delim(r.statement[i].second);
        }
        EXPECT_EQ(position_text(w, d), r.text);
    }
}

TEST(SectionSetupSteps, LongitudeNearTheMapCentre) {
    struct Row {
        float cenlon, lon, want;
    };
    const Row rows[] = {
        {100.0f, -100.0f, 260.0f},  // 100 E seen from 100 W: once round
        {-100.0f, 100.0f, -260.0f},
        {331.8f, -28.0f, 332.0f},   // the southern Africa run's map centre
        {95.0f, 97.0f, 97.0f},      // near already: unchanged
        {0.0f, 180.0f, 180.0f},     // exactly half round: unchanged
    };
    for (const Row& r : rows) {
        MAPCTR.CENLON = r.cenlon;
        EXPECT_FLOAT_EQ(near_map_centre(r.lon), r.want) << r.cenlon << " " << r.lon;
    }
    MAPCTR = MapCtr{};
}

}  // namespace
}  // namespace zlv
