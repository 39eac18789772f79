// Valid date and time texts (see valid_dates.h for the styles).
//
// Calendar: proleptic Gregorian; February has 29 days in years divisible by
// 4 and either by 400 or not by 100. Weekdays count from Tuesday 1 January
// 1901 (day 3), 1 Sunday .. 7 Saturday.
//
// Blocks: GRDFILE (IYR, IMO, IDY, IHR), read.
#include "plot/valid_dates.h"

#include <algorithm>
#include <cstdlib>

#include "common/blocks_grid.h"
#include "platform/listio.h"
#include "support/messages.h"

namespace zlv {

namespace {

constexpr int16_t kMsgFirstMonths = 95;   // January .. June
constexpr int16_t kMsgLastMonths = 96;    // July .. December
constexpr int16_t kMsgDayNames = 97;      // Sunday .. Saturday
constexpr int16_t kMsgHourWords = 101;    // analysis, guess, time zone
constexpr int16_t kMsgUnavailable = 102;  // no valid time to show
constexpr int16_t kMsgEarlyYear = 103;    // year before the weekday count starts
constexpr int16_t kCloseMessages = 999;

constexpr std::size_t kMessageWidth = 78;  // characters split into words
constexpr std::size_t kHourWordWidth = 10;
constexpr std::size_t kNameWidth = 8;

constexpr int32_t kFirstYear = 1901;      // weekdays are counted from 1 January 1901,
constexpr int16_t kFirstYearWeekday = 3;  // a Tuesday

constexpr std::array<int32_t, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool is_leap(int32_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

// Leap years from 1 to YEAR (YEAR >= 0).
int32_t leap_years_through(int32_t year) { return year / 4 - year / 100 + year / 400; }

// The vocabulary kept for the run.
struct Vocabulary {
    bool read = false;
    DateWords words;
};
Vocabulary g_vocabulary;

std::size_t trimmed_length(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return n;
}

// N right-justified in W columns with leading zeros (M = W) or blanks
// (M = 1); more columns where N needs them, never asterisks.
std::string number(int32_t n, int w, int m) {
    std::string s = io::fmt_i(n, w, m);
    if (s.find('*') == std::string::npos) return s;
    return std::to_string(n);
}

std::string two_digits(int32_t n) { return number(n, 2, 2); }

std::string fetch(int16_t n) {
    std::string t(kMessageWidth, ' ');
    GETMSG(n, std::span<char>(t.data(), t.size()));
    return t;
}

void put(std::span<char> text, std::string_view s) {
    std::fill(text.begin(), text.end(), ' ');
    std::copy_n(s.begin(), std::min(s.size(), text.size()), text.begin());
}

}  // namespace

// ---- calendar ------------------------------------------------------------------

int32_t days_in_month(int32_t year, int32_t month) {
    if (month < 1 || month > 12) return 0;
    if (month == 2 && is_leap(year)) return 29;
    return kMonthDays[std::size_t(month - 1)];
}

bool is_calendar_date(const DateHour& d) {
    return d.day >= 1 && d.day <= days_in_month(d.year, d.month);
}

DateHour valid_time(const DateHour& run, int32_t hour) {
    if (!is_calendar_date(run)) return run;
    DateHour v = run;
    // Whole days of the hours carried into the date; a negative run hour
    // borrows from the day before.
    const int64_t hours = int64_t(run.hour) + std::max<int32_t>(hour, 0);
    int64_t days = hours / 24;
    int64_t hh = hours % 24;
    if (hh < 0) {
        hh += 24;
        --days;
    }
    v.hour = int32_t(hh);
    // Day by day across month ends; at most a few thousand days.
    int64_t d = int64_t(v.day) + days;
    while (d > days_in_month(v.year, v.month)) {
        d -= days_in_month(v.year, v.month);
        if (++v.month > 12) {
            v.month = 1;
            ++v.year;
        }
    }
    while (d < 1) {
        if (--v.month < 1) {
            v.month = 12;
            --v.year;
        }
        d += days_in_month(v.year, v.month);
    }
    v.day = int32_t(d);
    return v;
}

int16_t day_of_week(int32_t year, int32_t month, int32_t day) {
    if (year < kFirstYear || !is_calendar_date({year, month, day, 0})) return 0;
    // Days from 1 January 1901 to the date: the years before, the months
    // before, and the days of the month before this one.
    int64_t days = int64_t(year - kFirstYear) * 365 +
                   (leap_years_through(year - 1) - leap_years_through(kFirstYear - 1));
    for (int32_t m = 1; m < month; ++m) days += days_in_month(year, m);
    days += day - 1;
    return int16_t((kFirstYearWeekday - 1 + days) % 7 + 1);
}

// ---- vocabulary ----------------------------------------------------------------

bool split_date_words(std::string_view message, std::span<std::string> words, std::size_t width) {
    for (auto& w : words) w.clear();
    std::string_view text = message.substr(0, std::min(message.size(), kMessageWidth));
    std::size_t count = 0;
    std::size_t i = 0;
    bool ok = true;
    while (ok) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\0')) ++i;
        if (i >= text.size()) break;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\0') ++j;
        if (count >= words.size() || j - i > width) {
            ok = false;
        } else {
            words[count++] = std::string(text.substr(i, j - i));
        }
        i = j;
    }
    // A missing word would leave a name out of the texts.
    if (count != words.size()) ok = false;
    if (!ok)
        for (auto& w : words) w.clear();
    return ok;
}

DateWords date_words_from(std::string_view m95, std::string_view m96, std::string_view m97,
                          std::string_view m101, std::string_view m102) {
    DateWords w;
    std::array<std::string, 3> hour_words;
    bool ok = split_date_words(m101, hour_words, kHourWordWidth);
    w.analysis = hour_words[0];
    w.guess = hour_words[1];
    w.zone = hour_words[2];
    ok = split_date_words(m95, std::span<std::string>(w.months).first(6), kNameWidth) && ok;
    ok = split_date_words(m96, std::span<std::string>(w.months).last(6), kNameWidth) && ok;
    ok = split_date_words(m97, w.days, kNameWidth) && ok;
    std::string_view un = m102.substr(0, std::min(m102.size(), kMessageWidth));
    w.unavailable = std::string(un.substr(0, trimmed_length(un)));
    w.ok = ok;
    return w;
}

DateWords read_date_words() {
    const std::string m95 = fetch(kMsgFirstMonths);
    const std::string m96 = fetch(kMsgLastMonths);
    const std::string m97 = fetch(kMsgDayNames);
    const std::string m101 = fetch(kMsgHourWords);
    const std::string m102 = fetch(kMsgUnavailable);
    GETMSG(kCloseMessages, {});
    return date_words_from(m95, m96, m97, m101, m102);
}

void reset_valid_date_words() { g_vocabulary = Vocabulary{}; }

// ---- texts ----------------------------------------------------------------------

bool shows_day_name(int16_t style, int16_t hour) { return style == 0 && hour >= 0; }

std::string valid_date_text(int16_t style, int16_t hour, const DateHour& valid, int16_t idow,
                            const DateWords& words) {
    const std::string hh = two_digits(valid.hour);
    std::string s;
    if (style == 0) {
        if (hour == -1) {
            s = words.analysis + ' ' + hh + ' ' + words.zone;
        } else if (hour < -1) {
            s = std::to_string(-int32_t(hour)) + words.guess + ' ' + hh + ' ' + words.zone;
        } else {
            s = hh + ' ' + words.zone;
            if (idow >= 1 && idow <= 7) s += ' ' + words.days[std::size_t(idow - 1)];
        }
    } else if (style == 2) {
        s = hh + ' ' + words.zone;
    }
    if (!s.empty()) s += ' ';
    s += number(valid.day, 2, 1);
    s += ' ';
    if (valid.month >= 1 && valid.month <= 12)
        s += words.months[std::size_t(valid.month - 1)];
    else
        s += two_digits(valid.month);
    s += ' ';
    s += number(valid.year, 4, 1);
    return s;
}

// ---- front doors ----------------------------------------------------------------

void FMTDAT(int16_t style, int16_t hour, std::span<char> text) {
    if (!g_vocabulary.read) {
        g_vocabulary.words = read_date_words();
        g_vocabulary.read = true;
    }
    const DateWords& words = g_vocabulary.words;
    if (!words.ok) {
        put(text, words.unavailable);
        return;
    }
    int16_t year = 0, month = 0, day = 0, hh = 0;
    GTPLTTIM(hour, year, month, day, hh);
    if (year <= 0) {
        put(text, "");
        return;
    }
    int16_t idow = 0;
    if (shows_day_name(style, hour)) {
        DAYNAMID(year, month, day, idow);
        if (idow == 0) {
            put(text, words.unavailable);
            return;
        }
    }
    put(text, valid_date_text(style, hour, {year, month, day, hh}, idow, words));
}

void GTPLTTIM(int16_t hour, int16_t& year, int16_t& month, int16_t& day, int16_t& hh) {
    const auto& gf = GRDFILE;
    const DateHour v = valid_time({gf.IYR, gf.IMO, gf.IDY, gf.IHR}, hour);
    year = int16_t(v.year);
    month = int16_t(v.month);
    day = int16_t(v.day);
    hh = int16_t(v.hour);
}

void DAYNAMID(int16_t year, int16_t month, int16_t day, int16_t& idow) {
    idow = day_of_week(year, month, day);
    if (year < kFirstYear) {
        const std::string insert = io::fmt_i(kFirstYear, 5) + io::fmt_i(year, 5);
        WTZLVMSG(kMsgEarlyYear, insert, 0, 5);  // shown for 3 seconds, left on the row
    }
}

void IDAYMON(int16_t year, int16_t month, int16_t& ndays) {
    ndays = int16_t(days_in_month(year, month));
}

}  // namespace zlv
