// The time-section set-up; see time_section_setup.h.
//
// Order of the work: the point (from the words, a prompt, a station or
// "TSCT.INF"), its checks against the file grid, the level list and the
// time list, the definition stored (SECTN, LVLSAV, "TSCT.INF"), the read
// window around the point (the plan-view map set-up redone), the point in
// window grid units, the section grid, and for the defining words the
// background: the overlay sets, the frame line and "TIME.BMP".
//
// Blocks: SECTN, XSCOM (XSPTX, XSPTY, CTSSTN, CDSPMD), LVLSAV, RUNSET
// (ILVSRC, ITMSRC, NPLVL, PLVL, NTIM, TIM, TINC, CBUF), FLDSPEC (CLVL,
// IFHR, LVLOP, IFHR1, IFHR2) and VERTAG (ISTATL) are written; GRDGEO,
// GRDFILE, MAPCTR and CLRSTY (ICLRBK) are read.
#include "sections/time_section_setup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"
#include "gridfile/field_search.h"
#include "gridfile/level_hour_lists.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/display_window.h"
#include "plot/display_area_internal.h"
#include "plot/map_layers.h"
#include "plot/pen.h"
#include "sections/section_drawing.h"
#include "sections/section_grid.h"
#include "sections/section_setup_steps.h"
#include "sections/station_table.h"
#include "sections/time_section_info.h"
#include "sections/time_section_lists.h"
#include "sections/time_section_overlays.h"
#include "support/console.h"
#include "support/coordinate_text.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr float kCancel = 99.99f;          // latitude (and longitude) of a cancelled definition
constexpr float kNoGridCheck = 99.9f;      // a latitude at least this skips the grid check
constexpr int16_t kMsgBadPosition = 209;
constexpr int16_t kMsgOutside = 210;
constexpr int16_t kMsgAskPoint = 212;
constexpr int16_t kMsgAskStation = 213;

// Where a word takes its point from.
enum class PointFrom { Words, Station, File };

struct TimeWord {
    const char* word;
    PointFrom from;
    char levels;     // 'A' the current kind (all levels after "ALVL"), 'H' heights, 'I' isentropic
    bool defining;   // draws the background (the overlay sets and "TIME.BMP")
};
constexpr std::array<TimeWord, 9> kTimeWords{{
    {"TSCT", PointFrom::Words, 'A', true},
    {"TSCH", PointFrom::Words, 'H', true},
    {"TSCI", PointFrom::Words, 'I', true},
    {"TSTN", PointFrom::Station, 'A', true},
    {"TSTH", PointFrom::Station, 'H', true},
    {"TSTI", PointFrom::Station, 'I', true},
    {"TIME", PointFrom::File, 'A', false},
    {"TIMH", PointFrom::Station, 'H', false},
    {"TIMI", PointFrom::Station, 'I', false},
}};

const TimeWord* find_word(const Word& w) {
    for (const TimeWord& t : kTimeWords)
        if (w == t.word) return &t;
    return nullptr;
}

// Kept from one set-up to the next: the level operator and the hour pair
// as they were when the last set-up finished.
struct Kept {
    int16_t lvlop = 0, ifhr1 = 0, ifhr2 = 0;
};
Kept g_kept;

// The level values of the built-in lists, which "PRES" draws.
LevelValues g_values{};

// The user hour list (kind 10) of the last definition, in the order it was
// given: "TIME" returns to it after the plan view has set the hour count
// in force back to one.
std::vector<int16_t> g_user_hours;

// What the saved background "TIME.BMP" was drawn for: "TIME", "TIMH" and
// "TIMI" draw on it only while the file, the point and the lists are the
// same.
struct BackgroundKey {
    std::string file;
    std::array<float, 2> point{};
    std::vector<Text<4>> levels;
    std::vector<int16_t> hours;
    int32_t text_rows = 0;            // label rows the frame lies below
    bool operator==(const BackgroundKey&) const = default;
};
BackgroundKey g_background;
BackgroundKey g_pending;  // the key of the background the caller's overlay sets draw

BackgroundKey background_key() {
    const auto& rs = RUNSET;
    BackgroundKey k;
    k.file = open_file_name();
    k.point = {SECTN.TLAT, SECTN.TLON};
    k.levels.assign(rs.PLVL.begin(),
                    rs.PLVL.begin() + std::clamp<int32_t>(rs.NPLVL, 0, kMaxTimeSectionLevels));
    k.hours.assign(rs.TIM.begin(),
                   rs.TIM.begin() + std::clamp<int32_t>(rs.NTIM, 0, kMaxSectionPoints));
    k.text_rows = section_text_rows();
    return k;
}

// Latitude and longitude read from TEXT (hemisphere letters allowed);
// false when it does not hold one pair.
bool read_point(std::span<char> text, float& lat, float& lon) {
    std::array<float, 2> v{};
    char st = '0';
    IN2RL(text, 2, v, st);
    if (st != '0') return false;
    lat = v[0];
    lon = v[1];
    return true;
}

// The positions of the statement (words 2 to 10, up to an "&") into CBUF.
bool point_from_words(std::span<const Word> words, std::span<const Delim> delims, float& lat,
                      float& lon) {
    auto& cbuf = RUNSET.CBUF;
    cbuf = position_text(words, delims);
    const bool ok = read_point(cbuf.c, lat, lon);
    io::ListLine line;
    line << "TSCT LT/LN=" << (ok ? lat : 0.0f) << (ok ? lon : 0.0f);
    runlog(line.str());
    return ok;
}

// The station's point; its identifier as the table holds it (right-justified),
// whether it came as a statement word or typed at the prompt.
bool lookup_station(const Word& id, float& lat, float& lon, Text<4>& station) {
    int32_t e = 1;
    float la = 0.0f, lo = 0.0f;
    STLTLN(id, la, lo, e);
    if (e != 0) return false;
    lat = la;
    lon = lo;
    station = station_key(id);
    return true;
}

// Full-grid and window-grid positions of a point: the read window around
// the point is a thinned part of the file grid, so its positions are the
// file grid's through the stride and the window's first column and row.
void full_grid_position(float lat, float lon, float& x, float& y) {
    display_detail::earth_to_full_grid(lat, lon, x, y);
}
void working_grid_position(float lat, float lon, float& x, float& y) {
    full_grid_position(lat, lon, x, y);
    const float s = float(std::max<int32_t>(1, GRDGEO.ISTRID));
    x = (x - 1.0f) / s + 1.0f;
    y = (y - 1.0f) / s + 1.0f;
}

TsctInfo current_info() {
    const auto& sec = SECTN;
    const auto& rs = RUNSET;
    TsctInfo i;
    i.tlat = sec.TLAT;
    i.tlon = sec.TLON;
    i.ilvsrc = rs.ILVSRC;
    i.itmsrc = rs.ITMSRC;
    i.nplvl = rs.NPLVL;
    i.clvlfn = sec.CLVLFN;
    i.chrsfn = sec.CHRSFN;
    i.ctsstn = XSCOM.CTSSTN;
    return i;
}

void report(std::string_view text) {
    WTZLVLN(0, text);
    runlog(text);
}

// The end of every call.
void finish() {
    auto& sec = SECTN;
    sec.MAPRDR = false;
    sec.ALLLVL = false;
    sec.ALLTIM = false;
}

// The level list of the kind in force. False when the list file of kind 2
// failed (reported).
bool build_levels() {
    auto& rs = RUNSET;
    g_values.fill(0.0f);
    switch (rs.ILVSRC) {
    case 1: preset_levels(rs.PLVL, rs.NPLVL); break;
    case 2: {
        const int st = model_levels(rs.PLVL, rs.NPLVL);
        if (st == kListOpenFailed) {
            report(" ****ERROR OPENING CURRLEV.DSP");
            return false;
        }
        if (st != kListOk) {
            report(" ****ERROR READING PARMETERS FROM CURRLEV.DSP");
            return false;
        }
        break;
    }
    case 3:
    case 4: builtin_levels(rs.ILVSRC, rs.LFEET, rs.PLVL, rs.NPLVL, g_values); break;
    default: break;  // a user list (10) stays as read
    }
    rs.NPLVL = int16_t(std::clamp<int32_t>(rs.NPLVL, 0, kMaxTimeSectionLevels));
    std::copy_n(rs.PLVL.begin(), kMaxTimeSectionLevels, LVLSAV.PLVLSV.begin());
    return true;
}

// The source hours of the time kind in force; BACK: "TIME", which takes a
// user list from the last definition. False when they could not be read
// (reported).
bool source_hours(std::vector<int16_t>& s, bool back) {
    auto& rs = RUNSET;
    s.clear();
    int st = kListOk;
    if (rs.ITMSRC == 1) {
        st = preset_hours(s);
    } else if (rs.ITMSRC == 2) {
        st = file_hours(s);
    } else {
        // A user list (10), or the list in force for any other kind.
        const bool kept = back && rs.ITMSRC == 10 && !g_user_hours.empty();
        const int32_t n = kept ? int32_t(g_user_hours.size())
                               : std::clamp<int32_t>(rs.NTIM, 0, int32_t(rs.TIM.size()));
        for (int32_t i = 0; i < n; ++i) {
            const int16_t hour = kept ? g_user_hours[std::size_t(i)] : rs.TIM[std::size_t(i)];
            if (rs.ITMSRC == 10) runlog("TSS: ITIMES = " + io::fmt_i(hour, 4));
            s.insert(s.begin(), hour);
        }
        if (rs.ITMSRC == 10 && !kept) g_user_hours.assign(s.rbegin(), s.rend());
    }
    if (st != kListOk) {
        report(" ****ERROR READING PARMETERS FROM LVTM");
        return false;
    }
    // Hour 0 first and the latest hour last, whichever order the list was
    // written in: the latest hour and the step are read from that order.
    std::sort(s.begin(), s.end());
    return true;
}

// The regular time list into NTIM and TIM, cut to what the section grid
// holds. False (reported) when it has fewer than two times: one time makes
// no time axis, and NTIMES 1 means "no time section" to the whole program.
bool build_times(const std::vector<int16_t>& s) {
    auto& rs = RUNSET;
    int16_t step = 0;
    std::vector<int16_t> times = regular_times(s, rs.ITMSRC == 2, rs.NPLVL, step);
    if (rs.ITMSRC == 2) rs.TINC = step;
    const std::size_t most = std::size_t(max_section_times(rs.NPLVL));
    if (times.size() > most) {
        // Latest first: the hours from 0 up are kept.
        times.erase(times.begin(), times.begin() + std::ptrdiff_t(times.size() - most));
        report(" ---- TIME SECTION CUT TO " + std::to_string(most) + " TIMES (HOURS 0 TO " +
               std::to_string(times.front()) + ") ----");
    }
    if (times.size() < 2) {
        report(" ---- A TIME SECTION NEEDS AT LEAST TWO FORECAST HOURS ----");
        return false;
    }
    rs.NTIM = int16_t(times.size());
    std::copy(times.begin(), times.end(), rs.TIM.begin());
    return true;
}

// The map fields a grid file keeps at hour 0 (latitude, longitude,
// Coriolis parameter, map factor, ...): no field a section draws.
bool map_field(const Word& name) {
    for (const char* m : {"ALAT", "ALON", "FFFF", "DMAP", "EDIR", "CSLT", "GRDX", "GRDY", "MSG0", "MSG1"})
        if (name == m) return true;
    return false;
}

// The hours of the time list at which the open file holds a field other
// than the map fields (an analysis hour with the map fields alone holds
// nothing a section draws). A time section with fewer than two of them
// would draw one column of values, or none, on the whole frame. Whether
// the fields of each statement exist at two hours is the statement's
// check (the section's statements come after the set-up).
std::vector<int16_t> hours_with_levels() {
    const auto& rs = RUNSET;
    const auto& inv = INVCOM;
    std::vector<int16_t> found;
    std::vector<int16_t> hours(std::size_t(std::max<int32_t>(inv.NFHR, 1)));
    std::vector<Word> names(std::size_t(std::max<int32_t>(inv.NPRM, 1)));
    int32_t hst = 0, pst = 0;
    GDFHRS(hours, int32_t(hours.size()), hst);
    GDPRMS(names, int32_t(names.size()), pst);
    if (hst != 0 || pst != 0) return found;
    std::array<int16_t, 64> ptrs{};
    for (int32_t t = 0; t < std::max<int16_t>(rs.NTIM, 0) && std::size_t(t) < rs.TIM.size(); ++t) {
        const int32_t pos = hour_position(hours, inv.NFHR, rs.TIM[std::size_t(t)]);
        if (pos == 0) continue;
        bool held = false;
        walk_hour_pointers(pos, inv.NLVL, inv.NPRM, ptrs, [&](int32_t, int32_t n, int16_t) {
            held = held || !map_field(names[std::size_t(n - 1)]);
        });
            if (held) found.push_back(rs.TIM[std::size_t(t)]);
    }
    return found;
}

}  // namespace

int32_t max_section_times(int32_t nplvl) {
    const int32_t rows = std::max<int32_t>(1, nplvl + 1);
    return std::clamp<int32_t>(kSectionHalf / rows - 1, 1, kMaxSectionPoints);
}

int32_t time_section_columns(int32_t nplvl, int32_t n) {
    const int32_t rows = std::max<int32_t>(1, nplvl + 1);
    const int32_t wide = std::max<int32_t>(int32_t(1.7f * float(nplvl)), n) + 1;
    return std::min(wide, kSectionHalf / rows);
}

void reset_time_section_setup() {
    g_kept = Kept{};
    g_user_hours.clear();
    g_background = BackgroundKey{};
    g_values.fill(0.0f);
}

namespace {

// One call of the set-up: the statement, its word, the point as far as it
// is known and the state of the asking.
struct TimeSetup {
    std::span<Word> words;
    std::span<Delim> delims;
    const TimeWord* tw = nullptr;
    bool back = false;       // "TIME", "TIMH", "TIMI": no prompt, no background
    bool time_word = false;  // "TIME": the definition of "TSCT.INF"
    int32_t& ierr;
    float lat = 0.0f, lon = 0.0f;
    Text<4> station = Text<4>::blanks();  // identifier found in this call
    bool ask = false;        // a point is still to be asked for
    bool retry = false;      // a point was refused for lying outside the grid
    TsctInfo file{};         // what "TIME" read from "TSCT.INF"
    std::string why{};       // the reason of the last failure, for the run log
};

// A refused time section: its reason in the run log; STATUS 2 goes back to
// the plan view, 0 ends the statement.
void refuse(TimeSetup& su, std::string_view reason, int32_t status) {
    refuse_section(su.words, su.delims, reason);
    su.ierr = status;
    finish();
}

// 1. Entry: the section colour, the saved levels and the station blanked,
// the level and hour of the section shown put back.
void enter(TimeSetup& su) {
    auto& sec = SECTN;
    auto& rs = RUNSET;
    auto& fs = FLDSPEC;
    sec.MAPRDR = !su.time_word;
    LVLSAV.PLVLSV.fill(Text<4>::blanks());
    XSCOM.CTSSTN = Text<4>::blanks();
    if (sec.NLEV != 1) {
        fs.CLVL = rs.CLVLP;
        fs.LVLOP = g_kept.lvlop;
    }
    if (sec.NTIMES != 1) {
        fs.IFHR = rs.IFHRP;
        fs.IFHR1 = g_kept.ifhr1;
        fs.IFHR2 = g_kept.ifhr2;
    }
}

// A station looked up; its message is the reason when it is not found.
bool station_point(TimeSetup& su, const Text<4>& id) {
    if (lookup_station(id, su.lat, su.lon, su.station)) return true;
    su.why = section_message(station_lookup_message()) + ": " + trimmed(id);
    return false;
}

// 2. The point from the statement's words.
void point_from_statement(TimeSetup& su) {
    const Word w2 = su.words.size() > 1 ? su.words[1] : Word::blanks();
    if (w2 == "9999" && !su.time_word) {
        su.lat = kCancel;
    } else if (su.tw->from == PointFrom::Words) {
        su.ask = !point_from_words(su.words, su.delims, su.lat, su.lon);
    } else if (w2.blank()) {
        su.ask = true;
    } else if (!station_point(su, w2)) {
        su.ask = true;
    }
}

// The keyboard ended at the prompt.
bool no_answer(TimeSetup& su) {
    su.why = (su.why.empty() ? "" : su.why + " - ") + "NO ANSWER AT THE PROMPT - KEYBOARD INPUT ENDED";
    return true;
}

// 3. Asking, while an answer is needed ("TIME", "TIMH", "TIMI" never ask).
// True when the answer failed.
bool ask_for_point(TimeSetup& su) {
    auto& rs = RUNSET;
    while (su.ask) {
        su.lat = 0.0f;
        su.lon = 0.0f;
        su.ask = false;
        if (su.back) return false;
        std::string reply;
        if (su.tw->from == PointFrom::Words) {
            WTZLVMSG(kMsgAskPoint, " ", 0, 0);
            if (!read_section_answer("TSCT 41", reply)) return no_answer(su);
            rs.CBUF = reply;
            // A reply that holds no point is a failed answer.
            if (read_point(rs.CBUF.c, su.lat, su.lon)) return false;
            su.why = "NO TIME SECTION POINT IN THE ANSWER";
            return true;
        }
        su.retry = false;
        WTZLVMSG(kMsgAskStation, " ", 0, 0);
        if (!read_section_answer("TSTN 41", reply)) return no_answer(su);
        rs.CBUF = reply;
        int16_t a = 1, b = 0, e = 0;
        SUBSTR(rs.CBUF.c, a, b, e);
        su.ask = true;
        if (e == 2) continue;  // nothing typed: asked again
        // Upper case, as the station table and the statement words hold it.
        Text<4> item(rs.CBUF.view().substr(std::size_t(a - 1), std::size_t(b - a + 1)));
        for (char& c : item.c) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (item == "9999") {
            su.lat = kCancel;
            su.ask = false;
        } else if (station_point(su, item)) {
            su.ask = false;
        }
    }
    return false;
}

// 4. "TIME" while no time section is defined: said on the console.
void no_time_section() {
    BLZLVLN(3);
    CUZLVLN(3);
    WTZLVLN(3, " CAN NOT SWITCH TO TIME MODE -                  TIME SECTION NOT DEFINED");
    TWAIT(-1);
    SECTN.TSDEF = false;
    finish();
}

// 5. "TIME": the point, the list kinds and names of "TSCT.INF".
void read_last_definition(TimeSetup& su) {
    auto& rs = RUNSET;
    su.file = current_info();
    read_tsct_info(su.file);
    su.lat = su.file.tlat;
    su.lon = su.file.tlon;
    rs.ILVSRC = su.file.ilvsrc;
    rs.ITMSRC = su.file.itmsrc;
    rs.NPLVL = su.file.nplvl;
    SECTN.CLVLFN = su.file.clvlfn;
    SECTN.CHRSFN = su.file.chrsfn;
}

// 8. A cancelled definition: written to "TSCT.INF", back to the plan view.
void cancel_definition(TimeSetup& su) {
    auto& sec = SECTN;
    sec.TLON = kCancel;
    sec.TLAT = kCancel;
    XSCOM.CTSSTN = Text<4>::blanks();
    sec.NLEV = RUNSET.NPLVL;
    sec.NTIMES = 0;
    write_tsct_info(current_info());
    su.ierr = 2;
    finish();
}

// What the checks of the point left to do.
enum class Checked { Go, Outside, Ended };

// 6 to 8: the longitude near the map centre, the range check, a failure or
// a cancellation, and the check against the file's grid.
Checked check_point(TimeSetup& su, bool failed) {
    // A longitude of more than one turn is no position: brought near the
    // map centre it would be taken as some other place.
    const bool beyond_a_turn = su.lat != kCancel && !failed && !(std::fabs(su.lon) <= 360.0f);
    const float given_lon = su.lon;
    if (su.lat != kCancel) su.lon = near_map_centre(su.lon);
    if (su.lat != kCancel && !failed &&
        (beyond_a_turn || !(std::fabs(su.lat) <= 90.0f) || std::fabs(su.lon) > 720.0f)) {
        WTZLVMSG(kMsgBadPosition, " ", 0, 1);
        su.why = section_message(kMsgBadPosition);
        char text[64];
        if (beyond_a_turn)
            std::snprintf(text, sizeof text, " - LONGITUDE %.2f IS NOT A POSITION", double(given_lon));
        else
            std::snprintf(text, sizeof text, " - LATITUDE %.2f IS NOT A POSITION", double(su.lat));
        if (beyond_a_turn || !(std::fabs(su.lat) <= 90.0f)) su.why += text;
        failed = true;
    }
    if (failed) {
        if (!su.retry) {
            refuse(su, su.why, 2);
            return Checked::Ended;
        }
        // After a refusal for lying outside the grid, a failure cancels.
        refuse_section(su.words, su.delims, su.why);
        su.lat = kCancel;
    }
    if (su.lat == kCancel) {
        cancel_definition(su);
        return Checked::Ended;
    }
    if (su.lat >= kNoGridCheck) return Checked::Go;
    float x = 0.0f, y = 0.0f;
    full_grid_position(su.lat, su.lon, x, y);
    const auto& w = GRDGEO.IGRWIN;
    constexpr float e = kEdgeRowSlack;
    const bool inside = y <= float(w[3]) + e && std::fabs(y) >= float(w[2]) - e && x <= float(w[1]) + e &&
                        std::fabs(x) >= float(w[0]) - e;
    return inside ? Checked::Go : Checked::Outside;
}

// A point outside the grid or the window: asked for again, or, for the
// words that do not ask, back to the plan view (true: the call ends).
bool outside(TimeSetup& su) {
    WTZLVMSG(kMsgOutside, " ", 0, 1);
    su.why = section_message(kMsgOutside);
    if (su.back) {
        refuse(su, su.why, 2);
        return true;
    }
    su.retry = true;
    su.ask = true;
    return false;
}

// 9 to 12: the level kind of the word, the level list and the time list.
// False when the set-up ended (refused).

// The file holds fields at two hours of the time list or more; else the
// section is refused with the hour it holds.
bool hours_held_twice(TimeSetup& su) {
    if (const std::vector<int16_t> held = hours_with_levels(); held.size() < 2) {
        std::string text = "A TIME SECTION NEEDS AT LEAST TWO FORECAST HOURS - THE FILE HOLDS LEVELS AT ";
        text += held.empty() ? std::string("NONE OF ITS HOURS") : "HOUR " + std::to_string(held[0]) + " ONLY";
        report(" ---- " + text + " ----");
        refuse(su, text, 2);
        return false;
    }
    return true;
}

bool build_lists(TimeSetup& su, int32_t& nw) {
    auto& sec = SECTN;
    auto& rs = RUNSET;
    if (su.tw->levels == 'A') {
        if (sec.ALLLVL) rs.ILVSRC = 2;
    } else {
        rs.ILVSRC = su.tw->levels == 'I' ? 3 : 4;
    }
    sec.TSDEF = true;
    if (su.back) sec.IDSPMD = 3;
    // "TIME": the levels and hours the section was drawn with, whatever
    // lists are in force by now.
    const bool kept_levels = su.time_word && int32_t(su.file.levels.size()) == rs.NPLVL;
    const bool kept_hours = kept_levels && su.file.hours.size() >= 2;
    if (kept_levels) {
        std::copy(su.file.levels.begin(), su.file.levels.end(), rs.PLVL.begin());
        std::copy_n(rs.PLVL.begin(), kMaxTimeSectionLevels, LVLSAV.PLVLSV.begin());
    }
    if (!kept_levels && !build_levels()) {
        nw = 0;  // nothing of the statement is evaluated
        refuse(su, "THE LEVEL LIST CURRLEV.DSP CANNOT BE READ", 0);
        return false;
    }
    if (rs.NPLVL < 2) {
        // One level makes no vertical axis, and a level count of 1 is
        // what the whole program reads as "no section levels".
        report(" ****A TIME SECTION NEEDS TWO LEVELS OR MORE");
        refuse(su, "A TIME SECTION NEEDS TWO LEVELS OR MORE", 2);
        return false;
    }
    if (kept_hours) {
        rs.NTIM = int16_t(su.file.hours.size());
        std::copy(su.file.hours.begin(), su.file.hours.end(), rs.TIM.begin());
        // The hours kept with the section may not be this file's (after a
        // file switch): they are held to the same count below.
        return hours_held_twice(su);
    }
    if (sec.ALLTIM) rs.ITMSRC = 2;
    std::vector<int16_t> source;
    if (!source_hours(source, su.time_word)) {
        nw = 0;
        refuse(su, "THE HOUR LIST CANNOT BE READ", 0);
        return false;
    }
    if (!build_times(source)) {
        // A user hour list read with "THRS" holds for the statement after it
        // only: any statement in the plan view sets the hour count back to 1.
        const bool reset = rs.ITMSRC == 10 && rs.NTIM <= 1;
        refuse(su,
               reset ? "A TIME SECTION NEEDS AT LEAST TWO FORECAST HOURS - THE HOUR LIST OF THRS " +
                           trimmed(sec.CHRSFN) +
                           " WAS SET BACK TO ONE HOUR BY A STATEMENT SINCE - GIVE THRS RIGHT BEFORE THE TIME SECTION"
                     : std::string("A TIME SECTION NEEDS AT LEAST TWO FORECAST HOURS"),
               2);
        return false;
    }
    return hours_held_twice(su);
}

// 13. The definition stored, the read window around the point (the
// plan-view map redone) and "TSCT.INF".
void store_definition(const TimeSetup& su) {
    auto& sec = SECTN;
    XSCOM.CTSSTN = su.time_word ? su.file.ctsstn : su.station;
    sec.TLON = su.lon;
    sec.TLAT = su.lat;
    sec.NLEV = RUNSET.NPLVL;
    sec.NTIMES = RUNSET.NTIM;
    redo_plan_view_map();
    TsctInfo info = current_info();
    const auto& rs = RUNSET;
    info.levels.assign(rs.PLVL.begin(), rs.PLVL.begin() + std::clamp<int32_t>(rs.NPLVL, 0, kMaxTimeSectionLevels));
    info.hours.assign(rs.TIM.begin(), rs.TIM.begin() + std::clamp<int32_t>(rs.NTIM, 0, kMaxSectionPoints));
    write_tsct_info(info);
}

// 14. The point in the window held in memory (logged); false outside it.
bool inside_window(const TimeSetup& su, float& wx, float& wy) {
    working_grid_position(su.lat, su.lon, wx, wy);
    const auto& gf = GRDFILE;
    io::ListLine line;
    line << "XGRDPT,YGRDPT,IXS,IXE,IYS,IYE = " << std::fabs(wx) << std::fabs(wy)
         << int32_t(gf.IXS) << int32_t(gf.IXE) << int32_t(gf.IYS) << int32_t(gf.IYE);
    runlog(line.str());
    constexpr float e = kEdgeRowSlack;
    return std::fabs(wy) <= float(gf.IYE) + e && wy >= float(gf.IYS) - e && wx >= float(gf.IXS) - e &&
           std::fabs(wx) <= float(gf.IXE) + e;
}

// 15. The reference direction, the point of every time column and the
// section grid.
void lay_out(const TimeSetup& su, float wx, float wy, int32_t& xsncol, int32_t& xsnuse,
             int32_t& xsnrow) {
    auto& rs = RUNSET;
    auto& r = SECTN.XSROT;
    working_grid_position(su.lat, su.lon + 2.0f, r[0], r[1]);
    working_grid_position(su.lat, su.lon - 2.0f, r[2], r[3]);
    const auto& gf = GRDFILE;
    const float px = wx - float(gf.IXS) + 1.0f;
    const float py = wy - float(gf.IYS) + 1.0f;
    const int32_t n = std::max<int32_t>(1, rs.NTIM);
    std::fill_n(XSCOM.XSPTX.begin(), n, px);
    std::fill_n(XSCOM.XSPTY.begin(), n, py);
    xsncol = time_section_columns(rs.NPLVL, n);
    xsnuse = n;
    xsnrow = rs.NPLVL + 1;
}

}  // namespace

TimeSectionBackground TIMSCTNSETUP(const TimeSectionRequest& r) {
    const std::span<Word> words = r.words;
    const std::span<Delim> delims = r.delims;
    const std::span<Word> lwords = r.lwords;
    int32_t &nx = r.nx, &ny = r.ny, &xsncol = r.xsncol, &xsnuse = r.xsnuse, &xsnrow = r.xsnrow;
    int32_t &nw = r.nw, &ierr = r.ierr;
    auto& sec = SECTN;
    auto& xs = XSCOM;
    auto& fs = FLDSPEC;
    ierr = 0;
    if (words.empty()) return TimeSectionBackground::None;
    const TimeWord* tw = find_word(words[0]);
    if (tw == nullptr) {
        ierr = 2;
        return TimeSectionBackground::None;
    }
    TimeSetup su{.words = words, .delims = delims, .tw = tw, .back = !tw->defining,
                 .time_word = words[0] == "TIME", .ierr = ierr};
    enter(su);
    if (const std::string lw = list_word_on_the_line(lwords); !lw.empty()) {
        refuse(su, lw, 2);
        return TimeSectionBackground::None;
    }
    point_from_statement(su);

    // Steps 3 to 15, again from the prompt while the point lies outside.
    for (;;) {
        const bool failed = ask_for_point(su);
        if (su.time_word && !sec.TSDEF) {
            no_time_section();
            refuse_section(words, delims, "TIME SECTION NOT DEFINED");
            return TimeSectionBackground::None;
        }
        if (su.time_word) read_last_definition(su);
        const Checked c = check_point(su, failed);
        if (c == Checked::Ended) return TimeSectionBackground::None;
        if (c == Checked::Outside) {
            if (outside(su)) return TimeSectionBackground::None;
            continue;
        }
        if (!build_lists(su, nw)) return TimeSectionBackground::None;
        store_definition(su);
        float wx = 0.0f, wy = 0.0f;
        if (!inside_window(su, wx, wy)) {
            if (outside(su)) return TimeSectionBackground::None;
            continue;
        }
        lay_out(su, wx, wy, xsncol, xsnuse, xsnrow);
        break;
    }

    // 16. Saves.
    g_kept = Kept{fs.LVLOP, fs.IFHR1, fs.IFHR2};
    VERTAG.ISTATL = 0;
    ierr = 1;
    sec.AREACH = false;
    nx = GRDFILE.NX;
    ny = GRDFILE.NY;

    // 17. The picture.
    clear_section_frame();
    const BackgroundKey key = background_key();
    if (su.back && !(key == g_background)) {
        // The saved background belongs to another file, point or lists
        // (after "FIL2", or hours or levels the section did not have):
        // drawn anew for this one.
        runlog(" TIME: THE SAVED TIME SECTION BACKGROUND DOES NOT FIT - DRAWN AGAIN");
        su.back = false;
        sec.MAPRDR = true;
        g_pending = key;
        return TimeSectionBackground::Redrawn;
    }
    if (su.back) {
        // The statements that follow draw over the saved "TIME.BMP": the
        // window is empty now, so the next plot, an overlay too, starts a
        // new frame (its labels and page too) from it.
        PLTSTAT.NPLOT = 0;
        request_new_frame();
        xs.CDSPMD = "T";
        sec.IDSPMD = 3;
        finish();
        return TimeSectionBackground::None;
    }
    g_pending = key;
    return TimeSectionBackground::Due;
}

const LevelValues& time_section_level_values() { return g_values; }

void finish_time_section_background(const TimeSectionRequest& r, TimeSectionBackground b,
                                    bool drawn) {
    g_background = drawn ? g_pending : BackgroundKey{};
    XSCOM.CDSPMD = "T";
    SECTN.IDSPMD = 3;
    if (drawn) close_section_frame();
    if (b == TimeSectionBackground::Redrawn) {
        r.nw = 0;
        r.ierr = 1;
    }
    finish();
}

}  // namespace zlv
