// Valid date and time texts: the valid time of a forecast hour on the run
// date of the active grid file (GRDFILE IYR, IMO, IDY, IHR), the day of the
// week and the month lengths of the Gregorian calendar, and the texts of the
// labels and the menus' status line.
//
// FMTDAT(STYLE, HOUR, TEXT) writes from column 1 of TEXT, blank-filled
// behind, cut at TEXT's length. With the shipped words (hour words
// "ANALYSIS", "H-GUESS", "UTC"; names "JAN".."DEC", "SUN".."SAT"), for a run
// of 4 April 2007 at 00 UTC:
//   STYLE 0, HOUR 24   "00 UTC THU  5 APR 2007"       hour, zone, day name, date
//   STYLE 0, HOUR -1   "ANALYSIS 00 UTC  4 APR 2007"  analysis word, run hour, zone, date
//   STYLE 0, HOUR -3   "3H-GUESS 00 UTC  4 APR 2007"  |HOUR|, guess word, run hour, zone, date
//   STYLE 2, HOUR 24   "00 UTC  5 APR 2007"           hour, zone, date
//   other STYLE        " 5 APR 2007"                  date alone (day in 2 columns)
// Negative hours are the analysis and first-guess words: their fields are
// valid at the run time, so the date and hour stay those of the run.
//
// Special results:
//   - run year 0 or less (no file open): all blanks;
//   - the vocabulary could not be split, or STYLE 0 with HOUR >= 0 whose
//     day of the week is unknown (year before 1901, no calendar date):
//     the text of message 102;
//   - a run date that is no calendar date (month outside 1..12, day outside
//     the month): no hours are added and the numbers are written as they
//     are, the month as a two-digit number where it names no month.
//
// Lengths: the hour words hold at most 10 characters, the names at most 8,
// so a composed text is at most 47 characters for any run date whose year
// has at most 5 digits (STYLE 0: 46 + 1, STYLE 2: 30 + 1, date alone: 16 + 1)
// and at most 56 for a corrupt run date; message 102 is at most 77. A TEXT
// of kValidDateTextLength characters is never cut.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zlv {

inline constexpr std::size_t kValidDateTextLength = 78;

// A date and hour (UTC); month 1..12, day 1..month length, hour 0..23 when
// it is a calendar date.
struct DateHour {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    bool operator==(const DateHour&) const = default;
};

// ---- calendar ------------------------------------------------------------------

// Days of MONTH in YEAR; 0 for a month outside 1..12.
int32_t days_in_month(int32_t year, int32_t month);
// Month 1..12 and day 1..its length (any hour: hours carry into days).
bool is_calendar_date(const DateHour& d);
// Valid time of forecast hour HOUR on the run time RUN: RUN plus HOUR for
// HOUR >= 0 (hours, days, months, years carried), RUN for a negative HOUR;
// the run hour itself is carried the same way. RUN unchanged when it is no
// calendar date.
DateHour valid_time(const DateHour& run, int32_t hour);
// Day of the week, 1 Sunday .. 7 Saturday; 0 for a year before 1901 or no
// calendar date.
int16_t day_of_week(int32_t year, int32_t month, int32_t day);

// ---- vocabulary ----------------------------------------------------------------

// Hour words, month and day names as read from messages 101, 95 + 96, 97.
struct DateWords {
    std::string analysis, guess, zone;  // hour words, at most 10 characters
    std::array<std::string, 12> months; // January first, at most 8 characters
    std::array<std::string, 7> days;    // Sunday first, at most 8 characters
    std::string unavailable;            // message 102, trimmed
    bool ok = false;                    // every message split as needed
};

// Splits the first 78 characters of MESSAGE at blanks into exactly
// WORDS.size() words of at most WIDTH characters; false (WORDS blanked) for a
// longer word, more words or fewer words.
bool split_date_words(std::string_view message, std::span<std::string> words, std::size_t width);
// The vocabulary from the texts of messages 95, 96, 97, 101 and 102.
DateWords date_words_from(std::string_view m95, std::string_view m96, std::string_view m97,
                          std::string_view m101, std::string_view m102);
// Reads those messages (GETMSG) and closes the message file (999).
DateWords read_date_words();
// Forgets the vocabulary FMTDAT keeps for the run; the next call reads it again.
void reset_valid_date_words();

// ---- texts ----------------------------------------------------------------------

// True where the text shows the day name (STYLE 0, HOUR 0 or more).
bool shows_day_name(int16_t style, int16_t hour);
// The text of STYLE and HOUR for the valid time VALID with day number IDOW
// (used only where shows_day_name), as listed above, without the special
// results: VALID's year above 0 and, where a day name is shown, IDOW 1..7.
std::string valid_date_text(int16_t style, int16_t hour, const DateHour& valid, int16_t idow,
                            const DateWords& words);

// ---- front doors ----------------------------------------------------------------

// TEXT: the valid date and time of HOUR in STYLE (above), blank-filled behind.
// Reads the vocabulary on the first call and keeps it for the run.
void FMTDAT(int16_t style, int16_t hour, std::span<char> text);
// Valid date and hour of HOUR on the run date of the active grid file.
void GTPLTTIM(int16_t hour, int16_t& year, int16_t& month, int16_t& day, int16_t& hh);
// IDOW 1 (Sunday) .. 7; 0 for no calendar date, and for a year before 1901
// after message 103 with 1901 and the year on the console row and 3 seconds.
void DAYNAMID(int16_t year, int16_t month, int16_t day, int16_t& idow);
// NDAYS: days of MONTH in YEAR, 0 for a month outside 1..12.
void IDAYMON(int16_t year, int16_t month, int16_t& ndays);

}  // namespace zlv
