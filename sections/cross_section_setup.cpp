// The cross-section set-up (see cross_section_setup.h): the two ends from
// the statement, a prompt or "XSCT.INF", their checks against the grid,
// the definition in SECTN and "XSCT.INF", the level list, the section
// points and the section grid, and the standard picture saved as the
// background "CROS.BMP".
//
// Blocks: SECTN, XSCOM (section definition and points), RUNSET (level
// list and its kind, CBUF, CLVLP, IFHRP), FLDSPEC (CLVL, LVLOP, IFHR),
// GRDFILE and GRDGEO (grid window and projection), MAPCTR (CENLON),
// PLTSTAT (ICOLOR, NPLOT), CLRSTY (ICLRBK), VERTAG (ISTATL), LBLCOM.
#include "sections/cross_section_setup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"
#include "gridfile/level_hour_lists.h"
#include "gridfile/level_order.h"
#include "gridfile/projections.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/display_window.h"
#include "plot/map_layers.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "sections/cross_section_info.h"
#include "sections/cross_section_overlays.h"
#include "sections/section_grid.h"
#include "sections/section_setup_steps.h"
#include "sections/station_table.h"
#include "sections/time_section_lists.h"
#include "support/console.h"
#include "support/coordinate_text.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr float kCancelled = 99.99f;
constexpr int32_t kStatusDone = 1;
constexpr int32_t kStatusPlanView = 2;
constexpr int16_t kMsgBadPoints = 209;
constexpr int16_t kMsgOutside = 210;
constexpr int16_t kMsgAskPoints = 211;
constexpr int16_t kMsgSecondStation = 259;
constexpr int16_t kMsgAskStations = 279;

// Kept from one set-up to the next: the four working values of the ends
// (zero at start) and the level operator of the last set-up.
struct Working {
    float lat1 = 0.0f, lon1 = 0.0f, lat2 = 0.0f, lon2 = 0.0f;
    int16_t lvlop = 0;
    int32_t istatl = -1;  // the plan view's statistics line switch (-1: none kept)
};
Working& working() {
    static Working w;
    return w;
}

enum class Kind { Points, Stations, Back };  // XSC*, XST*, CRO*/CRS*

struct Word1 {
    Kind kind = Kind::Points;
    char coord = 'T';  // 'T' pressure, 'H' heights, 'I' isentropic
};

bool classify(const Word& w, Word1& out) {
    struct Row { const char* word; Kind kind; char coord; };
    static constexpr Row kRows[] = {
        {"XSCT", Kind::Points, 'T'},   {"XSCH", Kind::Points, 'H'},   {"XSCI", Kind::Points, 'I'},
        {"XSTN", Kind::Stations, 'T'}, {"XSTH", Kind::Stations, 'H'}, {"XSTI", Kind::Stations, 'I'},
        {"CROS", Kind::Back, 'T'},     {"CRSH", Kind::Back, 'H'},     {"CRSI", Kind::Back, 'I'},
    };
    for (const Row& r : kRows)
        if (w == r.word) {
            out = {r.kind, r.coord};
            return true;
        }
    return false;
}

// What one attempt at the ends gave.
enum class Answer { Got, Ask, Failed, Cancel };

// Four values (lat, lon, lat, lon) read from CBUF with hemisphere letters.
Answer read_points(float& lat1, float& lon1, float& lat2, float& lon2) {
    auto& cbuf = RUNSET.CBUF;
    std::array<float, 4> v{};
    char st = '0';
    IN2RL(std::span<char>(cbuf.c.data(), cbuf.size()), 4, v, st);
    if (st != '0') return Answer::Ask;
    lat1 = v[0];
    lon1 = v[1];
    lat2 = v[2];
    lon2 = v[3];
    return Answer::Got;
}

// The positions of the statement (words 2 to 10, up to an "&") into CBUF.
void words_to_cbuf(std::span<const Word> words, std::span<const Delim> delims) {
    RUNSET.CBUF = Text<90>(position_text(words, delims));
}

struct Ends {
    float lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    Word stn1 = Word::blanks(), stn2 = Word::blanks();
};

// Why the last attempt failed, for the run log.
std::string& why() {
    static std::string w;
    return w;
}

// A failed lookup of station ID: the table's message is the reason.
Answer station_failed(const Word& id) {
    why() = section_message(station_lookup_message()) + ": " + trimmed(id);
    return Answer::Failed;
}

// Both stations looked up; Got when both are in the table.
Answer look_up_stations(const Word& a, const Word& b, Ends& e) {
    float la = 0, lo = 0, lb = 0, lob = 0;
    int32_t ea = 1, eb = 1;
    STLTLN(a, la, lo, ea);
    if (ea != 0) return station_failed(a);
    STLTLN(b, lb, lob, eb);
    if (eb != 0) return station_failed(b);
    e.lat1 = la;
    e.lon1 = lo;
    e.lat2 = lb;
    e.lon2 = lob;
    e.stn1 = station_key(a);
    e.stn2 = station_key(b);
    return Answer::Got;
}

// The keyboard ended at the prompt.
Answer no_answer() {
    why() = (why().empty() ? "" : why() + " - ") + "NO ANSWER AT THE PROMPT - KEYBOARD INPUT ENDED";
    return Answer::Failed;
}

// One prompt and the typed answer.
Answer ask(const Word1& w1, Ends& e, bool& refused_outside) {
    std::string line;
    if (w1.kind == Kind::Points) {
        WTZLVMSG(kMsgAskPoints, " ", 0, 0);
        if (!read_section_answer("XSCT 31", line)) return no_answer();
        RUNSET.CBUF = Text<90>(line);
        // A reply that holds no four values (an empty line among them) is a
        // failed answer, as at the time-section prompt: asking again had no
        // way out but typing valid ends.
        const Answer a = read_points(e.lat1, e.lon1, e.lat2, e.lon2);
        if (a != Answer::Ask) return a;
        why() = "NO CROSS SECTION ENDS IN THE ANSWER";
        return Answer::Failed;
    }
    WTZLVMSG(kMsgAskStations, " ", 0, 0);
    const bool read = read_section_answer("XSTN 31", line);
    refused_outside = false;
    if (!read) return no_answer();
    std::vector<std::string> items;
    std::size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && line[p] == ' ') ++p;
        std::size_t q = p;
        while (q < line.size() && line[q] != ' ') ++q;
        if (q > p) items.push_back(line.substr(p, q - p));
        p = q;
    }
    if (items.empty()) return Answer::Ask;
    if (items[0] == "9999") return Answer::Cancel;
    if (items.size() == 1) {
        WTZLVMSG(kMsgSecondStation, " ", 0, 1);
        return Answer::Ask;
    }
    auto as_word = [](std::string s) {
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        s.resize(4, ' ');
        return Word(s);
    };
    return look_up_stations(as_word(items[0]), as_word(items[1]), e);
}

// A latitude of more than 90 degrees or a longitude of more than one turn
// is no position: it would be taken modulo the turn as some other place.
// The reason names the first such value.
bool positions_are_positions(const Ends& e, std::string& reason) {
    const float lat[2] = {e.lat1, e.lat2}, lon[2] = {e.lon1, e.lon2};
    for (int k = 0; k < 2; ++k) {
        char text[64];
        if (!(std::fabs(lat[k]) <= 90.0f)) {
            std::snprintf(text, sizeof text, "LATITUDE %.2f IS NOT A POSITION", double(lat[k]));
            reason = text;
            return false;
        }
        if (!(std::fabs(lon[k]) <= 360.0f)) {
            std::snprintf(text, sizeof text, "LONGITUDE %.2f IS NOT A POSITION", double(lon[k]));
            reason = text;
            return false;
        }
    }
    return true;
}

bool valid_points(const Ends& e) {
    if (std::fabs(e.lat1) > 90.0f || std::fabs(e.lat2) > 90.0f) return false;
    if (std::fabs(e.lon1) > 720.0f || std::fabs(e.lon2) > 720.0f) return false;
    return !(e.lat1 == e.lat2 && e.lon1 == e.lon2);
}

// The end inside the grid window of the file (full grid units).
bool inside_grid(float lat, float lon) {
    const auto& geo = GRDGEO;
    float xi = 0.0f, xj = 0.0f;
    W3FB04(lat, lon, geo.XMESHF, geo.ORIENF, geo.TRULTF, xi, xj);
    const float x = xi + geo.POLEIF, y = xj + geo.POLEJF;
    const auto& w = geo.IGRWIN;
    constexpr float e = kEdgeRowSlack;
    return std::isfinite(x) && std::isfinite(y) && x >= float(w[0]) - e && x <= float(w[1]) + e &&
           y >= float(w[2]) - e && y <= float(w[3]) + e;
}

// The ends shifted by a hundredth of a degree (the first north and west,
// the second south and east, or apart where they would meet), so that a
// section along a parallel or a meridian never has two equal coordinates.
void define_ends(const Ends& e) {
    auto& sec = SECTN;
    sec.XLAT1 = e.lat1 + 0.01f;
    sec.XLON1 = e.lon1 + 0.01f;
    sec.XLAT2 = e.lat2 - 0.01f;
    sec.XLON2 = e.lon2 - 0.01f;
    if (sec.XLAT1 < sec.XLAT2) sec.XLAT1 -= 0.02f;
    if (sec.XLAT1 < sec.XLAT2) sec.XLAT2 += 0.02f;
    if (sec.XLON1 < sec.XLON2) sec.XLON1 -= 0.02f;
    if (sec.XLON1 < sec.XLON2) sec.XLON2 += 0.02f;
    // An end at a pole stays there: beyond it is no position.
    sec.XLAT1 = std::clamp(sec.XLAT1, -90.0f, 90.0f);
    sec.XLAT2 = std::clamp(sec.XLAT2, -90.0f, 90.0f);
}

// ---- level lists -----------------------------------------------------------

// Kind 2: every level of "CURRLEV.DSP" at the current hour (the list is
// written again first when it was made for another hour), in vertical
// order. False when the list cannot be read (said on the console and in
// the log).
bool model_levels() {
    auto& rs = RUNSET;
    auto fail = [&](const char* text) {
        WTZLVLN(0, text);
        runlog(text);
        return false;
    };
    std::vector<Word> codes;
    if (read_level_list(FLDSPEC.IFHR, codes) != io::kOk)
        return fail(" ****ERROR OPENING CURRLEV.DSP");
    if (codes.empty()) return fail(" ****ERROR READING PARMETERS FROM CURRLEV.DSP");
    std::vector<Word> ordered(1000);
    std::vector<int32_t> pres(1000);
    int32_t nord = 0;
    ORDERLEVELNONBL(codes, int32_t(codes.size()), ordered, pres, nord, SECTN.IDSPMD > 1);
    rs.NPLVL = int16_t(std::clamp<int32_t>(nord, 0, 1000));
    for (int32_t l = 0; l < rs.NPLVL; ++l) rs.PLVL[std::size_t(l)] = ordered[std::size_t(l)];
    return true;
}

// The levels "ALVL" found at the current hour (every code of its list,
// " SFC" and the boundary layers too, which make no section levels) and how
// to get those of another: a line of that hour before the section (the
// section words of a line are set up before its other statements).
std::string one_hour_levels_hint() {
    std::vector<Word> codes;
    read_level_list(FLDSPEC.IFHR, codes);
    std::string found;
    for (const Word& w : codes) {
        const std::string_view v = w.view();
        const std::size_t a = v.find_first_not_of(' ');
        if (a != std::string_view::npos && v != kEmptyListRecord)
            found += " " + std::string(v.substr(a, v.find_last_not_of(' ') - a + 1));
    }
    return "ALVL FOUND AT HOUR " + std::to_string(FLDSPEC.IFHR) + (found.empty() ? " NO LEVELS" : " ONLY" + found) +
           " - A LINE OF THE HOUR WANTED BEFORE IT (HGHT 500 F24) BRINGS THAT HOUR'S LEVELS";
}

// The end of every set-up.
void finish() {
    SECTN.MAPRDR = false;
    SECTN.ALLLVL = false;
}

void write_info(const Ends& e, bool cancelled) {
    XsctInfo info;
    info.lat1 = cancelled ? kCancelled : e.lat1;
    info.lon1 = cancelled ? kCancelled : e.lon1;
    info.lat2 = e.lat2;
    info.lon2 = e.lon2;
    info.ilvsrc = RUNSET.ILVSRC;
    info.nplvl = RUNSET.NPLVL;
    info.clvlfn = SECTN.CLVLFN;
    info.stn1 = e.stn1;
    info.stn2 = e.stn2;
    if (!cancelled) {
        const int32_t n = std::clamp<int32_t>(RUNSET.NPLVL, 0, kMaxSectionLevels);
        info.levels.assign(RUNSET.PLVL.begin(), RUNSET.PLVL.begin() + n);
    }
    if (write_xsct_info(info) != 0) runlog(std::string(" ") + kXsctInfoFile + ": NOT WRITTEN");
}

}  // namespace

SectionLayout lay_out_section_points(float x1, float y1, float x2, float y2, int32_t nplvl,
                                     int16_t ixnarw, float xmesh) {
    auto& xs = XSCOM;
    auto& sec = SECTN;
    SectionLayout out;
    nplvl = std::clamp<int32_t>(nplvl, 1, kMaxSectionLevels);
    const float dx = x2 - x1, dy = y2 - y1;
    const float len = std::sqrt(dx * dx + dy * dy + 1.0e-5f);
    const float steps = std::max(std::fabs(dx), std::fabs(dy));
    const int32_t n = std::isfinite(steps) ? int32_t(std::min(steps, 1.0e6f) + 0.5f) : 0;
    int32_t m = ixnarw == 1 ? 17 : n;
    m = std::max(m, 1);
    m = std::max(m, 3);
    // A short line gets as many points as the frame has columns for its
    // levels: with fewer, the points stood centred in a strip a few columns
    // wide whose axis labels ran into one another.
    if (ixnarw != 1) m = std::max(m, int32_t(1.7f * float(nplvl)) - 1);
    m = std::min(m, kMaxSectionPoints - 1);
    // The points and the axis column left of them must fit a row of one
    // half of the section grid: m + 1 points need m + 2 columns.
    m = std::min(m, kSectionHalf / (nplvl + 1) - 2);
    const float spacing = len / float(m);
    // Every section gets its m + 1 points, also one shorter than a grid
    // step, so that the grid it is drawn from is never left half set.
    out.xsnpt = m + 1;
    for (int32_t p = 0; p < out.xsnpt; ++p) {
        xs.XSPTX[std::size_t(p)] = x1 + dx * float(p) / float(m);
        xs.XSPTY[std::size_t(p)] = y1 + dy * float(p) / float(m);
    }
    sec.XSEND = {x1, y1, xs.XSPTX[std::size_t(m)], xs.XSPTY[std::size_t(m)]};
    out.xsnrow = nplvl + 1;
    // The width rule, cut to what one half of the section grid holds.
    out.xsncol = std::max(int32_t(1.7f * float(nplvl)), out.xsnpt) + 1;
    out.xsncol = std::min(out.xsncol, kSectionHalf / out.xsnrow);
    out.xsnuse = out.xsnpt;
    out.xslen = float(out.xsnpt) * spacing * xmesh;
    return out;
}

namespace {

// One call of the set-up: the statement, what its first word asks for, and
// the section-grid numbers it hands back.
struct CrossSetup {
    std::span<Word> words;
    std::span<Delim> delims;
    Word1 w1;
    bool back = false;  // "CROS", "CRSH", "CRSI": back to the last section
    bool cros = false;  // "CROS": the definition of "XSCT.INF"
    int32_t& ierr;
    std::vector<Word> levels{};  // "CROS": the section's own levels, from "XSCT.INF"
};

// What the saved background "CROS.BMP" was drawn for: "CROS" draws on it
// only while the file, the window in memory, the levels and the points are
// the same, else its axis and contours would belong to another section.
struct BackgroundKey {
    std::string file;
    std::array<int32_t, 5> window{};  // IXS, IXE, IYS, IYE, ISTRID
    std::vector<Word> levels;
    std::array<int32_t, 3> layout{};  // XSNPT, XSNCOL, XSNROW
    std::array<float, 4> ends{};      // XLAT1 .. XLON2
    int32_t text_rows = 0;            // label rows the frame lies below
    bool operator==(const BackgroundKey&) const = default;
};
BackgroundKey& saved_background() {
    static BackgroundKey k;
    return k;
}
BackgroundKey background_key(const SectionLayout& lay) {
    const auto& gf = GRDFILE;
    const auto& sec = SECTN;
    BackgroundKey k;
    k.file = open_file_name();
    k.window = {gf.IXS, gf.IXE, gf.IYS, gf.IYE, GRDGEO.ISTRID};
    k.levels.assign(RUNSET.PLVL.begin(), RUNSET.PLVL.begin() + std::clamp<int32_t>(RUNSET.NPLVL, 0, kMaxSectionLevels));
    k.layout = {lay.xsnpt, lay.xsncol, lay.xsnrow};
    k.ends = {sec.XLAT1, sec.XLON1, sec.XLAT2, sec.XLON2};
    k.text_rows = section_text_rows();
    return k;
}

// A refused section: its reason in the run log, the plan view stays.
void refuse(CrossSetup& su, std::string_view reason) {
    refuse_section(su.words, su.delims, reason);
    su.ierr = kStatusPlanView;
    finish();
}

// 1. Entry: the section colour, the lists of the last section blanked, and
// the level (and hour) of the section shown put back.
void enter(const CrossSetup& su, int32_t& nw) {
    auto& sec = SECTN;
    auto& rs = RUNSET;
    auto& fs = FLDSPEC;
    sec.MAPRDR = !su.cros;
    XSCOM.XSLVL.fill(Word::blanks());
    XSCOM.CXSSTN.fill(Word::blanks());
    PLTSTAT.ICOLOR = 0;
    nw = 0;
    if (sec.NLEV != 1) {
        fs.CLVL = rs.CLVLP;
        fs.LVLOP = working().lvlop;
    }
    if (sec.NTIMES != 1) fs.IFHR = rs.IFHRP;
}

// 2. The ends from the statement's words (the working ends kept from the
// last set-up when the words give none).
Answer ends_from_words(const CrossSetup& su, Ends& e) {
    const Word& w2 = su.words[1];
    if (w2 == "9999") return Answer::Cancel;
    if (su.w1.kind == Kind::Points) {
        words_to_cbuf(su.words, su.delims);
        const Answer a = read_points(e.lat1, e.lon1, e.lat2, e.lon2);
        // Logged also when the words hold no four values (zeros then).
        const bool got = a == Answer::Got;
        io::ListLine line;
        line << "XSCT LT/LN=" << (got ? e.lat1 : 0.0f) << (got ? e.lon1 : 0.0f)
             << (got ? e.lat2 : 0.0f) << (got ? e.lon2 : 0.0f);
        runlog(line.str());
        return a;
    }
    if (w2.blank()) return su.back ? Answer::Got : Answer::Ask;
    if (!su.words[2].blank()) return look_up_stations(w2, su.words[2], e);
    // One station: when it is in the table, the second is asked for.
    float la = 0, lo = 0;
    int32_t st = 1;
    STLTLN(w2, la, lo, st);
    if (st != 0) return station_failed(w2);
    WTZLVMSG(kMsgSecondStation, " ", 0, 1);
    why() = section_message(kMsgSecondStation);
    return Answer::Ask;
}

// 4. "CROS": the ends, the level list kind and count and the stations of
// "XSCT.INF". False when no cross section is defined (said on the console).
bool last_definition(CrossSetup& su, Ends& e, Answer& a) {
    auto& sec = SECTN;
    auto& rs = RUNSET;
    if (!sec.XSDEF) {
        BLZLVLN(3);
        CUZLVLN(3);
        plat::text_write("CAN NOT SWITCH TO CROSS MODE -                  CROSS SECTION NOT DEFINED");
        TWAIT(-1);
        sec.XSDEF = false;
        finish();
        return false;
    }
    XsctInfo info{e.lat1, e.lon1, e.lat2, e.lon2, rs.ILVSRC, rs.NPLVL, sec.CLVLFN,
                  Word::blanks(), Word::blanks(), {}};
    read_xsct_info(info);
    su.levels = info.levels;
    e = Ends{info.lat1, info.lon1, info.lat2, info.lon2, info.stn1, info.stn2};
    rs.ILVSRC = info.ilvsrc;
    rs.NPLVL = int16_t(std::clamp<int32_t>(info.nplvl, 0, 1000));
    sec.CLVLFN = info.clvlfn;
    a = e.lat1 == kCancelled ? Answer::Cancel : Answer::Got;
    return true;
}

// 3, 5 to 8: asked for until the ends pass the checks and lie in the grid.
// A leaves as Got or Cancel; false when the set-up was refused (ended).
bool settle_ends(CrossSetup& su, Ends& e, Answer& a) {
    bool refused_outside = false;
    for (;;) {
        while (a == Answer::Ask && !su.back) a = ask(su.w1, e, refused_outside);
        if (a == Answer::Ask) a = Answer::Failed;  // the words that do not ask
        std::string not_a_position;
        if (a == Answer::Got && !positions_are_positions(e, not_a_position)) {
            WTZLVMSG(kMsgBadPoints, " ", 0, 1);
            why() = section_message(kMsgBadPoints) + " - " + not_a_position;
            a = Answer::Failed;
        }
        if (a == Answer::Got) {
            e.lon1 = near_map_centre(e.lon1);
            e.lon2 = near_map_centre(e.lon2);
            if (!valid_points(e)) {
                WTZLVMSG(kMsgBadPoints, " ", 0, 1);
                why() = section_message(kMsgBadPoints);
                a = Answer::Failed;
            }
        }
        if (a == Answer::Failed) {
            if (!refused_outside) {
                refuse(su, why());
                return false;
            }
            // After a refusal for lying outside the grid, a failed answer
            // cancels the definition.
            refuse_section(su.words, su.delims, why());
            a = Answer::Cancel;
        }
        if (a == Answer::Cancel) return true;
        if (inside_grid(e.lat1, e.lon1) || inside_grid(e.lat2, e.lon2)) return true;
        WTZLVMSG(kMsgOutside, " ", 0, 1);
        why() = section_message(kMsgOutside);
        if (su.back) {
            // Ends from the words or the file cannot be corrected by an answer.
            refuse(su, why());
            return false;
        }
        refused_outside = true;
        a = Answer::Ask;
    }
}

// 9. A cancelled definition: written to "XSCT.INF", no section.
void cancel_definition(Ends& e) {
    auto& sec = SECTN;
    sec.XLAT1 = sec.XLON1 = kCancelled;
    sec.XSLEN = -9999.0f;
    XSCOM.CXSSTN.fill(Word::blanks());
    sec.NLEV = 0;
    e.stn1 = e.stn2 = Word::blanks();
    write_info(e, true);
    sec.XSDEF = false;
}

// 10, 11. The definition and the level-list kind of the word.
void define(const CrossSetup& su, const Ends& e) {
    auto& sec = SECTN;
    auto& rs = RUNSET;
    auto& wk = working();
    wk.lat1 = e.lat1;
    wk.lon1 = e.lon1;
    wk.lat2 = e.lat2;
    wk.lon2 = e.lon2;
    define_ends(e);
    if (su.w1.coord == 'H') rs.ILVSRC = 4;
    if (su.w1.coord == 'I') rs.ILVSRC = 3;
    if (su.w1.coord == 'T' && sec.ALLLVL) rs.ILVSRC = 2;
    sec.XSDEF = true;
    if (su.back) sec.IDSPMD = 2;
}

// 12. The level list of the kind in force, at most 25 levels, copied into
// XSLVL. False (the section refused) without two levels.
bool choose_levels(CrossSetup& su) {
    auto& rs = RUNSET;
    const bool recorded = su.cros && int32_t(su.levels.size()) == rs.NPLVL;
    // "CROS": the levels the section was drawn with, whatever list is in force.
    if (recorded) std::copy(su.levels.begin(), su.levels.end(), rs.PLVL.begin());
    if (!recorded) switch (rs.ILVSRC) {
    case 1: preset_levels(rs.PLVL, rs.NPLVL); break;
    case 2:
        if (!model_levels()) {
            // Without the file's levels nothing is defined: the plan view stays.
            SECTN.XSDEF = false;
            refuse(su, "THE LEVEL LIST CURRLEV.DSP CANNOT BE READ");
            return false;
        }
        break;
    case 3:
    case 4: builtin_levels(rs.ILVSRC, rs.LFEET, rs.PLVL, rs.NPLVL, cross_section_level_values()); break;
    default: break;  // a user list, or the list read with "CROS"
    }
    if (rs.NPLVL < 2) {
        // One level is no section (a level count of 1 is the plan view).
        const char* text = " ****A CROSS SECTION NEEDS TWO LEVELS OR MORE";
        WTZLVLN(0, text);
        runlog(text);
        SECTN.XSDEF = false;
        std::string why = "A CROSS SECTION NEEDS TWO LEVELS OR MORE";
        if (rs.ILVSRC == 2) {
            // Every level of the file means every level of one hour: say
            // which hour that was and how another hour's levels are had.
            const std::string hint = one_hour_levels_hint();
            WTZLVLN(1, hint);
            why += " - " + hint;
        }
        refuse(su, why);
        return false;
    }
    rs.NPLVL = int16_t(std::min<int32_t>(rs.NPLVL, kMaxSectionLevels));
    for (int32_t l = 0; l < rs.NPLVL; ++l) XSCOM.XSLVL[std::size_t(l)] = rs.PLVL[std::size_t(l)];
    return true;
}

// 13, 14. The section shown, the plan-view map with its track, and the
// definition in "XSCT.INF".
void store_definition(const Ends& e) {
    auto& sec = SECTN;
    sec.NLEV = RUNSET.NPLVL;
    sec.NTIMES = 1;
    redo_plan_view_map();
    write_info(e, false);
    XSCOM.CXSSTN = {e.stn1, e.stn2};
}

// 15. The points along the line in the window held in memory.
SectionLayout lay_out() {
    const auto& sec = SECTN;
    const auto& geo = GRDGEO;
    const auto& gf = GRDFILE;
    std::array<float, 4> end{};
    for (int p = 0; p < 2; ++p) {
        float xi = 0.0f, xj = 0.0f;
        W3FB04(p == 0 ? sec.XLAT1 : sec.XLAT2, p == 0 ? sec.XLON1 : sec.XLON2, geo.XMESHW,
               geo.ORIENW, geo.TRULTW, xi, xj);
        end[std::size_t(2 * p)] = xi + geo.POLEIW - float(gf.IXS) + 1.0f;
        end[std::size_t(2 * p + 1)] = xj + geo.POLEJW - float(gf.IYS) + 1.0f;
    }
    // On a grid that goes round the globe the section takes the short way:
    // the second end is moved by one turn when the line between the ends
    // would run more than half of it (the points are read round the seam).
    const int32_t period = section_x_period(gf.NX);
    const float dx = end[2] - end[0];
    if (period > 0 && std::fabs(dx) > 0.5f * float(period))
        end[2] -= std::copysign(float(period), dx);
    return lay_out_section_points(end[0], end[1], end[2], end[3], RUNSET.NPLVL, sec.IXNARW,
                                  geo.XMESHW);
}

// A position of the working grid as "43.4N 54.7W".
std::string earth_text(float x, float y) {
    const auto& geo = GRDGEO;
    const auto& gf = GRDFILE;
    float lat = 0.0f, lon = 0.0f;
    W3FB05(x + float(gf.IXS) - 1.0f - geo.POLEIW, y + float(gf.IYS) - 1.0f - geo.POLEJW,
           geo.XMESHW, geo.ORIENW, geo.TRULTW, lat, lon);
    lon = -std::remainder(-lon, 360.0f);
    char text[40];
    std::snprintf(text, sizeof text, "%.1f%c %.1f%c", double(std::fabs(lat)), lat < 0 ? 'S' : 'N',
                  double(std::fabs(lon)), lon < 0 ? 'E' : 'W');
    return text;
}

// An end may lie off the grid (the other one on it): the run log says where
// the section enters and leaves the grid; the points off it stay blank.
void log_where_it_leaves_the_grid(const SectionLayout& lay) {
    const auto& xs = XSCOM;
    const int32_t nx = GRDFILE.NX, ny = GRDFILE.NY;
    // On the grid where the section takes values, as the picture shows them.
    auto on_grid = [&](int32_t p) {
        return section_point_has_value(nx, ny, xs.XSPTX[std::size_t(p)], xs.XSPTY[std::size_t(p)]);
    };
    int32_t first = -1, last = -1;
    for (int32_t p = 0; p < lay.xsnpt; ++p)
        if (on_grid(p)) {
            if (first < 0) first = p;
            last = p;
        }
    if (first < 0 || (first == 0 && last == lay.xsnpt - 1)) return;
    auto at = [&](int32_t p) { return earth_text(xs.XSPTX[std::size_t(p)], xs.XSPTY[std::size_t(p)]); };
    if (first > 0)
        runlog(" ---- THE CROSS SECTION ENTERS THE GRID AT " + at(first) + " - THE PART BEFORE IS BLANK ----");
    if (last < lay.xsnpt - 1)
        runlog(" ---- THE CROSS SECTION LEAVES THE GRID AT " + at(last) + " - THE PART BEYOND IS BLANK ----");
}

// 16. No statistics line in the section; the plan view's switch is kept
// for the way back; the level operator for the next set-up.
void keep_for_the_section() {
    auto& wk = working();
    if (wk.istatl < 0) wk.istatl = VERTAG.ISTATL;
    VERTAG.ISTATL = 0;
    SECTN.AREACH = false;
    wk.lvlop = FLDSPEC.LVLOP;
}

// The background that the caller's overlay sets complete.
struct PendingBackground {
    BackgroundKey key;
    bool back = false;
};
PendingBackground& pending_background() {
    static PendingBackground p;
    return p;
}

}  // namespace

SectionBackground CRSSCTNSETUP(const CrossSectionRequest& r) {
    const std::span<Word> words = r.words;
    const std::span<Delim> delims = r.delims;
    const std::span<const Word> lwords = r.lwords;
    int32_t &nx = r.nx, &ny = r.ny, &xsnpt = r.xsnpt, &xsnuse = r.xsnuse, &xsncol = r.xsncol;
    int32_t &xspt1 = r.xspt1, &xspt2 = r.xspt2, &xsnrow = r.xsnrow, &nw = r.nw, &ierr = r.ierr;
    ierr = 0;
    Word1 w1;
    if (words.size() < 16 || delims.size() < 16 || !classify(words[0], w1)) {
        ierr = kStatusPlanView;
        return SectionBackground::None;
    }
    CrossSetup su{words, delims, w1, w1.kind == Kind::Back, words[0] == "CROS", ierr};
    enter(su, nw);
    if (const std::string lw = list_word_on_the_line(lwords); !lw.empty()) {
        refuse(su, lw);
        return SectionBackground::None;
    }

    const Working& wk = working();
    Ends e{wk.lat1, wk.lon1, wk.lat2, wk.lon2};
    why().clear();
    Answer a = ends_from_words(su, e);
    if (su.cros && !last_definition(su, e, a)) {
        refuse_section(words, delims, "CROSS SECTION NOT DEFINED");
        return SectionBackground::None;
    }
    if (!settle_ends(su, e, a)) return SectionBackground::None;
    if (a == Answer::Cancel) {
        cancel_definition(e);
        ierr = kStatusPlanView;
        finish();
        return SectionBackground::None;
    }
    define(su, e);
    if (!choose_levels(su)) return SectionBackground::None;
    store_definition(e);

    const SectionLayout lay = lay_out();
    log_where_it_leaves_the_grid(lay);
    xsnpt = lay.xsnpt;
    xsnuse = lay.xsnuse;
    xsncol = lay.xsncol;
    xsnrow = lay.xsnrow;
    SECTN.XSLEN = lay.xslen;
    xspt1 = 1;
    xspt2 = xsnpt;
    keep_for_the_section();
    ierr = kStatusDone;
    nx = GRDFILE.NX;
    ny = GRDFILE.NY;

    // 17. A cleared window is the new frame.
    clear_section_frame();
    PLTSTAT.NPLOT = 1;
    SECTN.IDSPMD = 2;

    // 18. "CROS": back to the last section, whose background is reused.
    // "CRSH" and "CRSI" change the vertical coordinate (and with two
    // stations the ends): they draw a background of their own, and the
    // statement ends there.
    const BackgroundKey key = background_key(lay);
    if (su.cros && !(key == saved_background())) {
        // The saved background belongs to another file, window or layout
        // (after "FIL2", an "AREA", or a list that lost levels): drawn anew
        // for this one, as "CRSH" and "CRSI" do.
        runlog(" CROS: THE SAVED CROSS SECTION BACKGROUND DOES NOT FIT - DRAWN AGAIN");
        su.cros = false;
        SECTN.MAPRDR = true;
    }
    if (su.cros) {
        // The statements that follow draw over the saved "CROS.BMP": the
        // window is empty now, so the next plot, an overlay too, starts a
        // new frame (its labels and page too) from it.
        PLTSTAT.NPLOT = 0;
        request_new_frame();
        XSCOM.CDSPMD = "X";
        finish();
        return SectionBackground::None;
    }
    // 19. The standard picture (the caller's overlay sets), the frame line
    // and the background "CROS.BMP".
    pending_background() = PendingBackground{key, su.back};
    return SectionBackground::Due;
}

void finish_cross_section_background(const CrossSectionRequest& r, bool drawn, int32_t status) {
    if (drawn) {
        XSCOM.CDSPMD = "X";
        SECTN.IDSPMD = 2;
        close_section_frame();
    }
    const PendingBackground p = pending_background();
    saved_background() = drawn ? p.key : BackgroundKey{};
    if (p.back) {
        XSCOM.CDSPMD = "X";
        r.nw = 0;
        r.ierr = kStatusDone;
    } else {
        r.ierr = drawn ? status : 0;
    }
    finish();
}

void reset_cross_section_setup() {
    working() = Working{};
    saved_background() = BackgroundKey{};
    clear_section_refusal();
}

void restore_plan_view_statistics() {
    auto& wk = working();
    if (wk.istatl < 0) return;
    VERTAG.ISTATL = wk.istatl;
    wk.istatl = -1;
}

}  // namespace zlv
