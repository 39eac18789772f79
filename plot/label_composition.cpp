// Label composition: the label requests of a statement (LBLCMD), the label
// lines of a picture composed from them and from the label log (WRTLBL),
// the default lines (WRTDEF) and the statistics line (WRTSTS).
//
// The label log "ZLVLBL.GRD" (unit 698) holds a start line, then one line
// per grid fetched for the picture: hour 1 (columns 1-4), hour 2 (6-9,
// -999 when one), level 1 (11-14), level 2 (16-19, "-999" when one), file
// number (21-24). The first grid line of a picture is remembered; an
// overlay whose first grid line equals it composes no requested labels a
// second time.
//
// Blocks: LBLCOM (requests, label texts, flags), LBLIDS (the grid lines
// read, word positions, LLBREC, LBLSTA), FLDSPEC (the request in force),
// GRDFILE (grid identifier, run date, active file), SECTN and XSCOM
// (display mode, stations), PLTSTAT (FSTAT, ICOLOR), VERTAG (ISTATL,
// version tag), PAGEON (page recording).
#include "plot/label_composition.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_geometry.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "plot/display_area.h"
#include "plot/labels.h"
#include "plot/screen_text.h"
#include "plot/valid_dates.h"
#include "support/console.h"
#include "support/coordinate_text.h"
#include "support/messages.h"

namespace zlv {

namespace {

constexpr int kMaxRequests = 12;
constexpr std::size_t kLineLength = 90;       // a composed label line
constexpr std::size_t kWordWidth = 15;        // a word of the label vocabulary
constexpr std::size_t kMessageColumns = 78;
constexpr std::size_t kPathColumns = 40;      // the file path of line 1
constexpr std::size_t kSlotNameColumns = 45;  // the file name of "LDN"
constexpr int16_t kMsgWords1 = 104;           // W1 .. W6
constexpr int16_t kMsgWords2 = 105;           // W7 .. W11
constexpr int16_t kMsgNoLevelText = 106;
constexpr int16_t kMsgRefused = 107;
constexpr int16_t kCloseMessages = 999;
constexpr int16_t kWhiteText = 1;
constexpr int32_t kNoHour = -999;
constexpr int32_t kMaxLabelRow = 29;          // as a label word's digit can give it
constexpr std::string_view kNoLevel = "-999";

// The label vocabulary W1..W11 (index 1..11).
enum WordIndex {
    kValid = 1, kFlightLevel, kLevel, kLayer, kFile, kSection,
    kRun, kPressureUnit, kFlightLevels, kForecast, kStation
};

// One grid line of the label log.
struct GridLine {
    int32_t hour1 = 0, hour2 = kNoHour;
    Word level1 = Word::blanks(), level2 = Word::blanks();
    int32_t file = 0;
    bool operator==(const GridLine&) const = default;
};

struct State {
    GridLine remembered;         // the first grid line of the last call that found one
    bool continuation = false;   // the switch of the overlay chain
    int32_t label_row = 1;
    bool words_read = false;
    bool words_ok = false;
    std::array<std::string, 12> words{};  // W1..W11 trimmed, at least one character
};
State g_state;

std::string no_nul(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\0') c = ' ';
    return out;
}

std::string trimmed(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return no_nul(s.substr(0, n));
}

bool is_blank(std::string_view s) { return trimmed(s).empty(); }

// ---- vocabulary ---------------------------------------------------------------

// The blank-separated words of the first 78 characters of a message into
// WORDS[first .. first+count-1]; false for a word longer than 15 characters
// or more words than that. Missing words stay one blank.
bool split_words(int16_t msg, int first, int count) {
    std::string text(kMessageColumns, ' ');
    GETMSG(msg, std::span<char>(text.data(), text.size()));
    text = no_nul(text);
    for (int k = 0; k < count; ++k) g_state.words[std::size_t(first + k)] = " ";
    int k = 0;
    std::size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && text[p] == ' ') ++p;
        if (p >= text.size()) break;
        std::size_t e = p;
        while (e < text.size() && text[e] != ' ') ++e;
        if (k >= count || e - p > kWordWidth) return false;
        g_state.words[std::size_t(first + k)] = text.substr(p, e - p);
        ++k;
        p = e;
    }
    return true;
}

void read_vocabulary() {
    g_state.words_read = true;
    const bool a = split_words(kMsgWords1, kValid, 6);
    const bool b = split_words(kMsgWords2, kRun, 5);
    GETMSG(kCloseMessages, {});
    g_state.words_ok = a && b;
}

const std::string& W(int k) { return g_state.words[std::size_t(k)]; }

std::string message_text(int16_t msg) {
    std::string text(kMessageColumns, ' ');
    GETMSG(msg, std::span<char>(text.data(), text.size()));
    GETMSG(kCloseMessages, {});
    return trimmed(text);
}

// ---- pieces of the lines --------------------------------------------------------

std::string valid_time(int16_t style, int32_t hour) {
    std::array<char, kValidDateTextLength> text{};
    FMTDAT(style, int16_t(std::clamp<int32_t>(hour, -32768, 32767)), std::span<char>(text));
    return trimmed(std::string_view(text.data(), text.size()));
}

// A level without its first character when that is blank.
std::string level_text(const Word& level) {
    const std::string s = no_nul(level.view());
    return s[0] == ' ' ? s.substr(1) : s;
}

// Latitude and longitude (west positive) as "40N/105W".
std::string point_text(float lat, float lon) {
    std::array<char, 6> t{};
    char hemi = ' ';
    RL2DEG(std::round(lat), 5, 1, std::span<char>(t.data(), 5), hemi);
    std::string s(t.data() + 3, 2);
    s += hemi;
    s += '/';
    float l = lon;
    LONGLIM(lon, l);
    RL2DEG(std::round(l), 6, 1, std::span<char>(t.data(), 6), hemi);
    s.append(t.data() + 3, 3);
    s += hemi;
    return s;
}

std::string rounded3(float v) { return io::fmt_i(int64_t(std::lround(v)), 3); }

// The user text of a level, empty when USER\ZLVLBL.USR gives none.
std::string user_level_text(const Word& level) {
    const auto& lbl = LBLCOM;
    const int n = std::clamp<int>(lbl.NLTXT, 0, int(lbl.LTXT2.size()));
    for (int i = 0; i < n; ++i)
        if (lbl.LTXT2[std::size_t(i)] == level) return trimmed(lbl.LTXT3[std::size_t(i)].view());
    return {};
}

// The first 40 (or 45) characters of slot K's name in "GRIDRCTY.DAT". The
// labels keep it to themselves: FNAME of GRDFILE names the active file.
std::string slot_name(int32_t k, std::size_t columns) {
    if (k < 1 || k > kCacheSlots || !io::is_open(kUnitGridCache)) return {};
    const Text<45> name = read_cache_slot_name45(int(k));
    return no_nul(name.view().substr(0, columns));
}

char file_character(int32_t ifile) {
    if (ifile >= 0 && ifile <= 9) return char('0' + ifile);
    if (ifile >= 10 && ifile < 10 + 26) return char('A' + (ifile - 10));
    return '*';
}

bool plan_view() { return SECTN.NLEV <= 1 && SECTN.NTIMES <= 1; }

// The label row of a picture that gives none: 1 for the first picture of a
// frame; an overlay's lines follow those of the frame's last closed block,
// so that every picture of the frame keeps its labels on the window.
int32_t default_label_row() {
    LabelHeader store{}, block{};
    if (!io::is_open(kUnitLabelStore) || read_label_header(1, store) != io::kOk) return 1;
    const int32_t last = store[1] == INT32_MIN ? 0 : std::abs(store[1]);
    if (last < 2 || last > io::record_count(kUnitLabelStore)) return 1;
    if (read_label_header(last, block) != io::kOk) return 1;
    const int64_t row = int64_t(std::max(block[2], 0)) + int64_t(std::max(block[1], 0));
    return int32_t(std::clamp<int64_t>(row, 1, kMaxLabelRow));
}

std::string cut(std::string s, std::size_t n = kLineLength) {
    if (s.size() > n) s.resize(n);
    return s;
}

// ---- the label log ----------------------------------------------------------------

// One grid line; false for a line that is no grid line.
bool parse_grid_line(std::string line, GridLine& g) {
    line.resize(std::max<std::size_t>(line.size(), 24), ' ');
    int32_t h1 = 0, h2 = 0, f = 0;
    if (!io::read_i(std::string_view(line).substr(0, 4), h1) ||
        !io::read_i(std::string_view(line).substr(5, 4), h2) ||
        !io::read_i(std::string_view(line).substr(20, 4), f))
        return false;
    g.hour1 = h1;
    g.hour2 = h2;
    g.level1 = std::string_view(line).substr(10, 4);
    g.level2 = std::string_view(line).substr(15, 4);
    g.file = f;
    return true;
}

void put_used(const GridLine& g) {
    auto& ids = LBLIDS;
    ids.IHUSED = {g.hour1, g.hour2};
    ids.CLUSED = {g.level1, g.level2};
    ids.IFUSED = g.file;
}

// Reads the log from behind its start line: HAVEREC, SAME as the
// composition takes them.
void read_label_log(bool& haverec, bool& same) {
    auto& st = g_state;
    haverec = false;
    same = false;
    if (!io::is_open(kUnitLabelLog)) return;
    std::string line;
    if (io::rewind(kUnitLabelLog) != io::kOk || io::read_line(kUnitLabelLog, line) != io::kOk)
        return;
    bool first = true;
    while (io::read_line(kUnitLabelLog, line) == io::kOk) {
        GridLine g;
        if (!parse_grid_line(line, g)) break;  // no grid line: the log ends there
        if (first) {
            first = false;
            haverec = true;
            if (st.continuation) {
                put_used(g);
                same = g == st.remembered;
            }
            st.remembered = g;
        } else {
            put_used(g);
        }
    }
}

// ---- composing the requests --------------------------------------------------------

// The line of request K (0-based); empty when it has no text.
std::string request_line(int k, float r1, float r2, float r3, float r4) {
    const auto& lbl = LBLCOM;
    auto& g = g_state.remembered;
    const std::string code = no_nul(lbl.LRQCOD[std::size_t(k)].view());
    const bool time_section = SECTN.NTIMES > 1;
    const bool cross_section = SECTN.NLEV > 1;
    const bool two_levels = g.level2 != kNoLevel;
    std::string s;
    if (code == "LTM") {
        if (time_section) {
            g.hour1 = int32_t(std::lround(r3));
            g.hour2 = int32_t(std::lround(r4));
        }
        s = W(kValid) + " " + valid_time(0, g.hour1);
        if (g.hour2 != kNoHour) s += "-" + valid_time(0, g.hour2);
    } else if (code == "LLL") {
        s = W(kSection) + ": " + point_text(r1, r2);
        if (cross_section) s += "=>" + point_text(r3, r4);
    } else if (code == "LSN") {
        const auto& xs = XSCOM;
        if (time_section) {
            if (!xs.CTSSTN.blank()) s = W(kStation) + ": " + no_nul(xs.CTSSTN.view());
        } else if (!xs.CXSSTN[0].blank() && !xs.CXSSTN[1].blank()) {
            s = W(kStation) + ": " + no_nul(xs.CXSSTN[0].view()) + "=>" +
                no_nul(xs.CXSSTN[1].view());
        }
    } else if (code == "LPL") {
        if (two_levels) {
            s = W(kLayer) + "=" + level_text(g.level1) + "/" + level_text(g.level2);
        } else {
            s = W(kLevel) + "=" + level_text(g.level1);
        }
    } else if (code == "LFL") {
        const std::string t1 = user_level_text(g.level1);
        const std::string t2 = two_levels ? user_level_text(g.level2) : std::string();
        if (t1.empty() || (two_levels && t2.empty())) {
            s = message_text(kMsgNoLevelText);
        } else if (two_levels) {
            s = W(kFlightLevels) + " " + t1 + "-" + t2;
        } else {
            s = W(kFlightLevel) + " " + t1 + " (" + level_text(g.level1) + " " +
                W(kPressureUnit) + ")";
        }
    } else if (code == "LMN") {
        s = no_nul(grid_id_text(GRDFILE.IGRDID).view());
    } else if (code == "LFO") {
        s = no_nul(lbl.LTITLE.view().substr(0, std::size_t(std::clamp<int>(lbl.LTITL, 0, 80))));
    } else if (code == "LDN") {
        s = W(kFile) + "=" + slot_name(g.file, kSlotNameColumns);
    } else if (code == "LLN") {
        if (plan_view() && g.hour2 == kNoHour) s = io::fmt_i(g.hour1, 3) + W(kForecast);
    } else if (code == "LFD") {
        s = W(kRun) + " " + valid_time(2, 0);
    }
    return is_blank(s) ? std::string() : cut(s);
}

void store_line(int32_t line, const std::string& text) {
    bool close = false;
    int32_t ier = 0;
    SAVLBL(line, g_state.label_row, text, true, close, ier);
}

void compose_requests(float r1, float r2, float r3, float r4) {
    const auto& lbl = LBLCOM;
    const int n = std::clamp<int>(lbl.NLREQ, 0, kMaxRequests);
    for (int k = 0; k < n; ++k) {
        const std::string s = request_line(k, r1, r2, r3, r4);
        if (!s.empty()) store_line(lbl.LRQNUM[std::size_t(k)], s);
    }
}

void compose_refusal() {
    const auto& lbl = LBLCOM;
    std::string s = message_text(kMsgRefused) + ":  ";
    const int n = std::clamp<int>(lbl.NLREQ, 0, 4);
    for (int k = 0; k < n; ++k) s += no_nul(lbl.LRQCOD[std::size_t(k)].view()) + " ";
    store_line(lbl.LRQNUM[0], cut(s));
}

// The delimiter after word P (1-based) of the line is "&".
bool delimiter_is_and(std::span<const Delim> d, int32_t p) {
    return p >= 1 && std::size_t(p) <= d.size() && d[std::size_t(p - 1)] == "&";
}

}  // namespace

// ---- LBLCMD -------------------------------------------------------------------------

void LBLCMD(std::string_view CODE, int32_t NUM) {
    auto& lbl = LBLCOM;
    const Text<3> code(CODE);
    std::string refusal;
    if (lbl.NLREQ >= kMaxRequests) {
        refusal = "TOO MANY LABEL REQUESTS. CMD,MAX=  " + no_nul(code.view()) +
                  io::fmt_i(kMaxRequests, 2);
    } else if (plan_view() && (code == "LLL" || code == "LSN")) {
        refusal = "LLL#/LSN# NOT ALLOWED WITH PLAN VIEW";
    } else if (!plan_view() && (code == "LPL" || code == "LFL")) {
        refusal = "LPL#/LFL# NOT ALLOWED WITH TIME/CROSS SECTION";
    }
    if (!refusal.empty()) {
        refusal.resize(80, ' ');
        GRFTXT(1, 1, kWhiteText, refusal);
        TWAIT(-3);
        return;
    }
    const std::size_t k = std::size_t(std::max<int16_t>(lbl.NLREQ, 0));
    lbl.LRQCOD[k] = code;
    lbl.LRQNUM[k] = int16_t(std::clamp<int32_t>(NUM, -32768, 32767));
    lbl.NLREQ = int16_t(k + 1);
}

int32_t next_label_row() { return default_label_row(); }

// ---- WRTLBL --------------------------------------------------------------------------

void WRTLBL(int32_t IWRT, std::span<const Word> LWORDS, std::span<const Delim> LDELIMS,
            int32_t NW, float R1, float R2, float R3, float R4) {
    auto& st = g_state;
    auto& lbl = LBLCOM;
    auto& ids = LBLIDS;

    // The next word position (step 9 uses it).
    const int32_t noted = delimiter_is_and(LDELIMS, ids.ILBID3)
                              ? std::min(ids.ILBID4, ids.ILBID3 + 1)
                              : ids.ILBID3;
    bool haverec = false, same = false, defaults_due = false;

    if (!st.words_read) read_vocabulary();
    if (!st.words_ok) {
        st.continuation = false;
    } else {
        // Temporary label lines join the open block.
        if (lbl.LLBPND) SCRNTXT("TRX", 0, {}, {}, 0);

        // Is this picture an overlay on the one before?
        lbl.LBLWRD = delimiter_is_and(LDELIMS, ids.ILBID4);
        const bool overlay = lbl.LBLWRD && !lbl.LREPLY;
        lbl.LREPLY = false;

        read_label_log(haverec, same);

        if (IWRT != 0) {
            // Controls first, in request order.
            st.label_row = default_label_row();
            bool others = false;
            const int n = std::clamp<int>(lbl.NLREQ, 0, kMaxRequests);
            for (int k = 0; k < n; ++k) {
                const Text<3>& code = lbl.LRQCOD[std::size_t(k)];
                if (code == "LWT") st.label_row = lbl.LRQNUM[std::size_t(k)];
                else if (code == "LND") lbl.LNDFLG = true;
                else if (code == "LDE") lbl.LNDFLG = false;
                else others = true;
            }
            defaults_due = !others && !lbl.LNDFLG;
            if (others) {
                enum class Result { Nothing, Compose, Refuse };
                Result r = Result::Nothing;
                if (!ids.LLBREC) {
                    if (!overlay && ids.LBLSTA) r = st.continuation ? Result::Compose : Result::Refuse;
                } else if (overlay) {
                    if (haverec && same) r = Result::Nothing;
                    else if (haverec && !ids.LBLSTA) r = Result::Compose;
                    else r = Result::Refuse;
                } else {
                    r = (haverec && (!ids.LBLSTA || same)) ? Result::Compose : Result::Refuse;
                }
                if (r == Result::Compose) compose_requests(R1, R2, R3, R4);
                if (r == Result::Refuse) compose_refusal();
            }
        }
    }

    // The switch for the next picture, the next word position, the flags.
    if (ids.LLBREC) {
        st.continuation = ids.LBLSTA ? (haverec && same) : haverec;
    } else {
        st.continuation = st.continuation && ids.LBLSTA;
    }
    ids.ILBID4 = std::max<int32_t>(1, noted - 1);
    CLBLFLG();

    if (IWRT != 0) {
        if (defaults_due) WRTDEF(LWORDS, LDELIMS, NW, R1, R2, R3, R4, st.label_row);
        bool close = true;
        int32_t ier = 0;
        SAVLBL(0, st.label_row, "", false, close, ier);
        if (PAGEON.LPAGE) SVGLBL();
        SCRNTXT("WRX", 0, {}, {}, 0);
    }
    CUZLVLN(0);
}

// ---- WRTDEF, WRTSTS, GETFNAM ------------------------------------------------------------

void WRTDEF(std::span<const Word> LWORDS, std::span<const Delim> LDELIMS, int32_t NW, float R1,
            float R2, float R3, float R4, int32_t IROW) {
    const auto& gf = GRDFILE;
    const auto& fs = FLDSPEC;
    const auto& sec = SECTN;
    const auto& xs = XSCOM;

    // 1. The active file's path.
    const std::string fname = slot_name(gf.IFILE, kPathColumns);
    int32_t first = 1, last = 0;
    GETFNAM(fname, first, last);
    const std::string path = fname.substr(0, std::size_t(last));

    // 2. The identification line.
    const std::string fhr = " :FHR=" + io::fmt_i(fs.IFHR, 3) + ":FHRS=" + io::fmt_i(fs.IFHR1, 3) +
                            "/" + io::fmt_i(fs.IFHR2, 3) + "::FIL" + file_character(gf.IFILE) +
                            "=" + path;
    const std::string id = no_nul(grid_id_text(gf.IGRDID).view());
    std::string line1;
    if (sec.NTIMES > 1) {
        const std::string at = point_text(R1, R2) + "=>" + rounded3(R3) + "/" + rounded3(R4);
        if (xs.CTSSTN.blank()) {
            line1 = id + ":Lat/Lon " + at + fhr;
        } else {
            line1 = id + ":" + no_nul(xs.CTSSTN.view()) + "@" + at + fhr;
        }
    } else if (sec.NLEV > 1) {
        if (xs.CXSSTN[0].blank() && xs.CXSSTN[1].blank()) {
            line1 = id + ":Lat/Lon " + point_text(R1, R2) + "=> " + point_text(R3, R4) + fhr;
        } else {
            line1 = id + ":" + no_nul(xs.CXSSTN[0].view()) + ">" + no_nul(xs.CXSSTN[1].view()) +
                    "@" + point_text(R1, R2) + "=>" + point_text(R3, R4) + fhr;
        }
    } else {
        line1 = id + ":LVL=" + no_nul(fs.CLVL.view()) + ":LYR=" + no_nul(fs.CLVL1.view()) + "/" +
                no_nul(fs.CLVL2.view()) + fhr;
    }

    // 3. The run date and the command line.
    std::string line2 = io::fmt_i(gf.IYR, 4) + "/" + io::fmt_i(gf.IMO, 2) + "/" +
                        io::fmt_i(gf.IDY, 2) + "/" + io::fmt_i(gf.IHR, 2) + "--";
    const int32_t nw = std::min<int32_t>(std::max<int32_t>(NW, 0), int32_t(LWORDS.size()));
    for (int32_t i = 0; i < nw; ++i) {
        line2 += no_nul(LWORDS[std::size_t(i)].view());
        line2 += std::size_t(i) < LDELIMS.size() ? no_nul(LDELIMS[std::size_t(i)].view()) : " ";
    }

    bool close = false;
    int32_t ier = 0;
    SAVLBL(1, IROW, cut(line1), false, close, ier);
    SAVLBL(2, IROW, cut(line2), false, close, ier);

    // 4. The statistics line.
    std::string stats;
    WRTSTS(stats, false, close, 0);
}

std::string statistics_value(float v) {
    const double a = std::fabs(double(v));
    if (!std::isfinite(v)) return std::string(9, '*');
    char buf[32];
    if (a > 1.0e-20 && (v <= -10000.0f || v >= 100000.0f || a < 0.1)) {
        std::snprintf(buf, sizeof buf, "%9.2E", double(v));
    } else {
        return io::fmt_f(double(v), 9, 2);
    }
    std::string s(buf);
    return s.size() > 9 ? std::string(9, '*') : s;
}

void WRTSTS(std::string& TEXT, bool APPEND, bool& CLOSE, int32_t MODE) {
    const auto& tag = VERTAG;
    TEXT.clear();
    if (tag.ISTATL == 0) return;
    const std::size_t lv = std::size_t(std::clamp<int32_t>(tag.LVERS, 0, int32_t(tag.VERS.size())));
    TEXT = no_nul(tag.VERS.view().substr(0, lv)) + "--N/X/MN/SD=";
    const auto& f = PLTSTAT.FSTAT;
    for (float v : {f[1], f[0], f[2], f[3]}) {
        TEXT = trimmed(TEXT);
        TEXT += statistics_value(v);
    }
    if (MODE == 1) {
        WTZLVLN(0, TEXT);
        return;
    }
    int32_t ier = 0;
    SAVLBL(3, 0, TEXT, APPEND, CLOSE, ier);
}

void GETFNAM(std::string_view PATH, int32_t& ISTART, int32_t& IEND) {
    const std::string_view p = PATH.substr(0, std::min(PATH.size(), kPathColumns));
    ISTART = 1;
    IEND = int32_t(trimmed(p).size());
}

void reset_label_composition() { g_state = State{}; }

}  // namespace zlv
