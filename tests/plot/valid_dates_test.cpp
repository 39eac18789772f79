// Valid dates and their texts: the calendar against a table that Python's
// datetime wrote (make_valid_dates_reference.py), the texts of each style
// through FMTDAT with a small message file, and the run dates that are no
// calendar dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks_grid.h"
#include "plot/valid_dates.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::padded;

// The source directory is pasted in as a string literal at compile time, so the table is found
// whatever directory the tests run from.
const std::string kReference = ZLV_SOURCE_DIR "/tests/plot/valid_dates_reference.txt";

// The wording of the shipped message file.
const std::map<int, std::string> kMessages = {
    {95, "JAN FEB MAR APR MAY JUN"},
    {96, "JUL AUG SEP OCT NOV DEC"},
    {97, "SUN MON TUE WED THU FRI SAT"},
    {101, "ANALYSIS H-GUESS UTC"},
    {102, "VALID TIME NOT AVAILABLE"},
    {103, "YEAR BEFORE THE FIRST YEAR OF THE CALENDAR:"},
};

// The run date reaches GTPLTTIM and FMTDAT only through the shared GRDFILE block, so it must be
// set before either is called. The calendar tests put an empty GrdFile back when they finish.
void set_run(int16_t y, int16_t m, int16_t d, int16_t h) {
    GRDFILE.IYR = y;
    GRDFILE.IMO = m;
    GRDFILE.IDY = d;
    GRDFILE.IHR = h;
}

// ---- calendar ------------------------------------------------------------------

struct Reference {
    // One row of the table: run plus hour gives valid, and weekday belongs to valid, counted from
    // 1 for Sunday to 7 for Saturday. The line number serves only to find a failing row in the
    // text file.
    DateHour run;
    int32_t hour;
    DateHour valid;
    int16_t weekday;
    int line;
};

// Each row holds ten numbers: run date and hour, forecast hour, valid date and hour, weekday. A
// file that does not open yields an empty list, which the caller has to reject.
std::vector<Reference> read_reference() {
    std::ifstream in(kReference);
    EXPECT_TRUE(in) << kReference;
    std::vector<Reference> rows;
    int lineno = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so the number agrees with the one an
        // editor shows.
        ++lineno;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        Reference r{};
        r.line = lineno;
        s >> r.run.year >> r.run.month >> r.run.day >> r.run.hour >> r.hour >> r.valid.year >>
            r.valid.month >> r.valid.day >> r.valid.hour >> r.weekday;
        // ASSERT cannot be used in a function that returns a value. A malformed row is therefore
        // reported and still added, with zeros in the fields that were not read.
        EXPECT_TRUE(s) << "line " << lineno << ": " << line;
        rows.push_back(r);
    }
    return rows;
}

// The table spans month, year, leap-year (1900, 2000, 2004, 2100, 2400)
// and century ends, hours 0..384 and the negative hour words. Its weekdays
// also catch a day count that adds the day of the month instead of the
// days before it (every name one day late).
TEST(ValidDateCalendar, MatchesPythonDatetimeTable) {
    const auto rows = read_reference();
    // Without this a missing or truncated table would pass, because the loop would have little or
    // nothing to compare.
    ASSERT_GT(rows.size(), 3000u);
    for (const auto& r : rows) {
        const DateHour v = valid_time(r.run, r.hour);
        EXPECT_EQ(v, r.valid) << "line " << r.line;
        // The weekday is taken from the computed date, not from the table's date, so a wrong valid
        // time can fail here a second time.
        EXPECT_EQ(day_of_week(v.year, v.month, v.day), r.weekday) << "line " << r.line;

        // The same case again through the 16-bit interface, which takes the run from GRDFILE and
        // must agree with valid_time.
        set_run(int16_t(r.run.year), int16_t(r.run.month), int16_t(r.run.day), int16_t(r.run.hour));
        int16_t y = 0, m = 0, d = 0, h = 0;
        GTPLTTIM(int16_t(r.hour), y, m, d, h);
        EXPECT_EQ((DateHour{y, m, d, h}), r.valid) << "line " << r.line;
    }
    GRDFILE = GrdFile{};
}

TEST(ValidDateCalendar, WeekdayAdvancesByOneEveryDayFrom1901To2400) {
    int16_t expected = 3;  // Tuesday 1 January 1901
    int days = 0;
    for (int32_t y = 1901; y <= 2400; ++y)
        for (int32_t m = 1; m <= 12; ++m)
            for (int32_t d = 1; d <= days_in_month(y, m); ++d) {
                // Stops at the first wrong day, since one slip in the sequence would otherwise be
                // reported again for the days after it.
                ASSERT_EQ(day_of_week(y, m, d), expected) << y << "-" << m << "-" << d;
                // Steps 1 to 7 and wraps: 6 % 7 + 1 = 7, then 7 % 7 + 1 = 1, Saturday to Sunday.
                expected = int16_t(expected % 7 + 1);
                ++days;
            }
    EXPECT_EQ(days, 182622);  // 500 years of 365 days and 122 leap days (2100, 2200, 2300 none)
}

TEST(ValidDateCalendar, MonthLengthsAndNoMonth) {
    struct Row {
        int16_t year, month, days;
    };
    const Row rows[] = {
        {1900, 2, 28}, {2000, 2, 29}, {2004, 2, 29}, {2007, 2, 28}, {2100, 2, 28},
        {2400, 2, 29}, {2007, 1, 31}, {2007, 4, 30}, {2007, 12, 31},
        {2007, 0, 0},  {2007, 13, 0}, {2007, -1, 0}, {0, 0, 0},  // no month: no table entry
    };
    for (const auto& r : rows) {
        // A value no month can have, so the zeros expected below prove that IDAYMON writes its
        // result even when there is no such month.
        int16_t n = -7;
        IDAYMON(r.year, r.month, n);
        EXPECT_EQ(n, r.days) << r.year << "-" << r.month;
    }
}

// Run dates that are no calendar dates: no hours added, no weekday.
TEST(ValidDateCalendar, NoCalendarDateStaysAsItIs) {
    const DateHour runs[] = {
        {0, 0, 0, 0}, {2007, 0, 0, 0}, {2007, 13, 5, 12}, {2007, 4, 31, 6}, {2007, 2, 29, 0},
        {2007, 1, 0, 0}, {2007, -3, 10, 0}, {2007, 1, 32767, 0},
    };
    for (const auto& run : runs) {
        for (int32_t hour : {0, 24, 384, -1, -6}) {
            // The whole DateHour is compared, so the hour must stay as well: 2007-04-31 06 plus 24
            // is neither carried nor corrected to 1 May.
            EXPECT_EQ(valid_time(run, hour), run) << run.year << "-" << run.month << "-" << run.day;
        }
        EXPECT_EQ(day_of_week(run.year, run.month, run.day), 0);
    }
    set_run(0, 0, 0, 0);
    // Nonzero start values show that all four outputs are written, not left alone, when the run
    // date is empty.
    int16_t y = 9, m = 9, d = 9, h = 9;
    GTPLTTIM(48, y, m, d, h);
    EXPECT_EQ((DateHour{y, m, d, h}), (DateHour{0, 0, 0, 0}));
    GRDFILE = GrdFile{};
}

// A run hour out of its range is carried like the forecast hours.
TEST(ValidDateCalendar, RunHourOutOfRangeCarries) {
    // 30 hours are one day and 6 hours, which crosses the year end.
    EXPECT_EQ(valid_time({2007, 12, 31, 30}, 0), (DateHour{2008, 1, 1, 6}));
    EXPECT_EQ(valid_time({2000, 3, 1, -1}, 0), (DateHour{2000, 2, 29, 23}));
    // The forecast hour -6 subtracts nothing: the result equals that for hour 0, and only the run
    // hour of -1 borrows from the day before.
    EXPECT_EQ(valid_time({2000, 3, 1, -1}, -6), (DateHour{2000, 2, 29, 23}));
    // 32767 = 1365 * 24 + 7. From 1 January 2007, 1096 days lead to 1 January 2010 and the other
    // 269 to 27 September.
    EXPECT_EQ(valid_time({2007, 1, 1, 0}, 32767), (DateHour{2010, 9, 27, 7}));
}

// ---- vocabulary ----------------------------------------------------------------

TEST(ValidDateWords, SplitNeedsExactlyTheWordsWithinTheirWidth) {
    struct Row {
        std::string text;
        std::size_t count, width;
        bool ok;
        std::vector<std::string> words;
    };
    const std::string far_word = std::string(78, ' ') + "X";  // beyond the 78 characters
    const Row rows[] = {
        {"ANALYSIS H-GUESS UTC", 3, 10, true, {"ANALYSIS", "H-GUESS", "UTC"}},
        {"   A    B C   ", 3, 10, true, {"A", "B", "C"}},
        {"A B " + far_word, 2, 10, true, {"A", "B"}},
        {"ANALYSISXYZ GUESS UTC", 3, 10, false, {"", "", ""}},  // 11 characters
        {"A B C D", 3, 10, false, {"", "", ""}},               // one word too many
        {"A B", 3, 10, false, {"", "", ""}},                   // one word missing
        {"", 3, 10, false, {"", "", ""}},
    };
    for (const auto& r : rows) {
        // The size of the vector tells split_date_words how many words to expect. The "?" must be
        // gone afterwards even on failure, where every word has to come back empty.
        std::vector<std::string> words(r.count, "?");
        EXPECT_EQ(split_date_words(r.text, words, r.width), r.ok) << "'" << r.text << "'";
        EXPECT_EQ(words, r.words) << "'" << r.text << "'";
    }
}

// ---- texts through FMTDAT -----------------------------------------------------

class ValidDateText : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        // Words kept from an earlier test must be dropped, or the message file written next would
        // not be the one the texts are made from.
        reset_valid_date_words();
        home.write_messages(kMessages);
    }
    void TearDown() override { reset_valid_date_words(); }
    // The length of the string is the width of the field FMTDAT fills. The "?" filling exposes any
    // position it leaves unwritten.
    static std::string fmtdat(int16_t style, int16_t hour, std::size_t length = kValidDateTextLength) {
        std::string text(length, '?');
        FMTDAT(style, hour, text);
        return text;
    }
};

TEST_F(ValidDateText, EachStyle) {
    struct Row {
        DateHour run;
        int16_t style, hour;
        std::string text;
    };
    // In style 0 a forecast hour gives the valid time with its weekday, while a negative hour
    // gives the run time behind a title: -1 the analysis, -6 "6H-GUESS". Style 2 drops weekday and
    // title, styles 1 and 3 keep the date alone. Example: 31 January 12 UTC plus 36 hours is 2
    // February 00 UTC.
    const Row rows[] = {
        {{2007, 4, 4, 0}, 0, 24, "00 UTC THU  5 APR 2007"},
        {{2007, 4, 4, 0}, 0, -1, "ANALYSIS 00 UTC  4 APR 2007"},
        {{2007, 4, 4, 0}, 0, -3, "3H-GUESS 00 UTC  4 APR 2007"},
        {{2007, 4, 4, 0}, 0, -6, "6H-GUESS 00 UTC  4 APR 2007"},
        {{2007, 4, 4, 0}, 0, -12, "12H-GUESS 00 UTC  4 APR 2007"},  // no one-digit overflow
        {{2007, 4, 4, 0}, 2, 24, "00 UTC  5 APR 2007"},
        {{2007, 4, 4, 0}, 2, -1, "00 UTC  4 APR 2007"},
        {{2007, 4, 4, 0}, 3, 24, " 5 APR 2007"},
        {{2007, 4, 4, 0}, 1, 0, " 4 APR 2007"},
        {{2007, 1, 31, 12}, 2, 36, "00 UTC  2 FEB 2007"},
        {{1999, 12, 31, 18}, 0, 6, "00 UTC SAT  1 JAN 2000"},
        {{2004, 2, 28, 18}, 0, 6, "00 UTC SUN 29 FEB 2004"},
        {{2100, 2, 28, 12}, 0, 12, "00 UTC MON  1 MAR 2100"},
        {{2007, 12, 31, 18}, 0, 384, "18 UTC WED 16 JAN 2008"},
        {{2007, 1, 1, 0}, 0, 0, "00 UTC MON  1 JAN 2007"},
    };
    for (const auto& r : rows) {
        set_run(int16_t(r.run.year), int16_t(r.run.month), int16_t(r.run.day), int16_t(r.run.hour));
        EXPECT_EQ(fmtdat(r.style, r.hour), padded(r.text, kValidDateTextLength))
            << "style " << r.style << " hour " << r.hour;
    }
}

TEST_F(ValidDateText, ShortTextIsCutLongTextBlankFilled) {
    set_run(2007, 4, 4, 0);
    EXPECT_EQ(fmtdat(0, 24, 10), "00 UTC THU");
    EXPECT_EQ(fmtdat(3, 24, 0), "");
    EXPECT_EQ(fmtdat(3, 24, 20), padded(" 5 APR 2007", 20));
}

// A grid file with no run date, a corrupt run date, and a year the weekday
// count does not reach.
TEST_F(ValidDateText, RunDatesWithoutCalendarDate) {
    struct Row {
        DateHour run;
        int16_t style, hour;
        std::string text;
    };
    // An all-zero run gives blanks in the styles tried. Otherwise a month without a name is
    // written as two digits, and only the text that needs a weekday, style 0 with a forecast hour,
    // is replaced by the message. 1900 still gets its hours added, 28 February to 1 March, but has
    // no weekday.
    const Row rows[] = {
        {{0, 0, 0, 0}, 0, 24, ""},
        {{0, 0, 0, 0}, 0, -1, ""},
        {{0, 0, 0, 0}, 2, 0, ""},
        {{0, 0, 0, 0}, 3, 0, ""},
        {{2007, 0, 0, 0}, 3, 24, " 0 00 2007"},
        {{2007, 0, 0, 0}, 2, 24, "00 UTC  0 00 2007"},
        {{2007, 0, 0, 0}, 0, -1, "ANALYSIS 00 UTC  0 00 2007"},
        {{2007, 0, 0, 0}, 0, 24, "VALID TIME NOT AVAILABLE"},
        {{2007, 13, 5, 12}, 3, 0, " 5 13 2007"},
        {{2007, 4, 31, 6}, 2, 0, "06 UTC 31 APR 2007"},
        {{1900, 2, 28, 12}, 3, 24, " 1 MAR 1900"},
        {{1900, 2, 28, 12}, 0, -1, "ANALYSIS 12 UTC 28 FEB 1900"},
        {{1900, 2, 28, 12}, 0, 24, "VALID TIME NOT AVAILABLE"},
    };
    for (const auto& r : rows) {
        set_run(int16_t(r.run.year), int16_t(r.run.month), int16_t(r.run.day), int16_t(r.run.hour));
        EXPECT_EQ(fmtdat(r.style, r.hour), padded(r.text, kValidDateTextLength))
            << r.run.year << "-" << r.run.month << "-" << r.run.day << " style " << r.style
            << " hour " << r.hour;
    }
}

TEST_F(ValidDateText, EarlyYearShowsMessageAndGivesDayZero) {
    int16_t idow = -1;
    DAYNAMID(1900, 12, 31, idow);
    EXPECT_EQ(idow, 0);
    // The message is followed by the first year of the calendar, then by the year that was
    // refused.
    EXPECT_EQ(screen().row_text(0, 1, 56),
              padded("YEAR BEFORE THE FIRST YEAR OF THE CALENDAR:   1901 1900", 56));
    DAYNAMID(1901, 1, 1, idow);
    EXPECT_EQ(idow, 3);
    DAYNAMID(1901, 1, 6, idow);
    EXPECT_EQ(idow, 1);
    DAYNAMID(2007, 13, 1, idow);  // no month: 0, no message
    EXPECT_EQ(idow, 0);
}

// A message that does not split leaves no names to write: every call shows
// message 102, not only the first.
TEST_F(ValidDateText, VocabularyThatDoesNotSplit) {
    const std::pair<int, std::string> broken[] = {
        {97, "SUN MON TUE WED THU FRI"},             // a day missing
        {95, "JANUARY FEBRUARY MARCH APRIL MAY JUNE JULY"},  // a month too many
        {101, "ANALYSIS FIRST-GUESS UTC"},           // 11 characters
    };
    set_run(2007, 4, 4, 0);
    for (const auto& [n, text] : broken) {
        // A fresh copy each round, so exactly one message is broken at a time.
        auto messages = kMessages;
        messages[n] = text;
        home.write_messages(messages);
        // Has to follow the writing of the file; otherwise the outcome of the previous round could
        // be used again.
        reset_valid_date_words();
        // Style 3 needs month names only, yet it must fail for a broken weekday or title message
        // too: the vocabulary is valid as a whole or not at all.
        for (int16_t style : {0, 2, 3})
            EXPECT_EQ(fmtdat(style, 24), padded("VALID TIME NOT AVAILABLE", kValidDateTextLength))
                << "message " << n << " style " << style;
    }
}

// The label composition relies on the longest text fitting its field.
TEST(ValidDateTextLength, LongestWordsFit) {
    const DateWords w = date_words_from("SEPTEMBE SEPTEMBE SEPTEMBE SEPTEMBE SEPTEMBE SEPTEMBE",
                                        "SEPTEMBE SEPTEMBE SEPTEMBE SEPTEMBE SEPTEMBE SEPTEMBE",
                                        "WEDNESDA WEDNESDA WEDNESDA WEDNESDA WEDNESDA WEDNESDA WEDNESDA",
                                        "ANALYSIS-X FIRSTGUESS TIMEZONE-X", "");
    ASSERT_TRUE(w.ok);
    // The widest regular date: a five-digit year with two-digit month, day and hour.
    const DateHour valid{32767, 12, 31, 23};
    std::size_t longest = 0;
    for (int16_t style : {0, 2, 3})
        for (int16_t hour : {int16_t(-32768), int16_t(-9), int16_t(-1), int16_t(0)})
            longest = std::max(longest, valid_date_text(style, hour, valid, 4, w).size());
    // Reached by style 0 with hour -32768: "32768FIRSTGUESS 23 TIMEZONE-X 31 SEPTEMBE 32767" is 15
    // + 1 + 2 + 1 + 10 + 1 + 17 characters. The weekday form comes to 40.
    EXPECT_EQ(longest, 47u);
    // Negative parts take a sign and up to five digits where a regular date has two, so this text
    // gets an upper bound of its own.
    const DateHour corrupt{32767, -32768, -32768, -32768};
    EXPECT_LE(valid_date_text(0, -32768, corrupt, 0, w).size(), 56u);
    EXPECT_LE(longest, kValidDateTextLength);
}

}  // namespace
}  // namespace zlv
