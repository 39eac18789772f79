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
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "platform/listio.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/display_area_internal.h"
#include "plot/map_layers.h"
#include "plot/pen.h"
#include "sections/section_drawing.h"
#include "sections/section_grid.h"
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
constexpr std::size_t kReplyChars = 90;    // the text buffer CBUF
constexpr float kAreaKept = 990.0f;        // SETQCN: set the previous area up again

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

// Words 2 to 10 with their delimiters, after one blank, into CBUF.
bool point_from_words(std::span<const Word> words, std::span<const Delim> delims, float& lat,
                      float& lon) {
    auto& cbuf = RUNSET.CBUF;
    std::string text = " ";
    for (std::size_t p = 1; p < 10 && p < words.size(); ++p) {
        text += words[p].view();
        text += p < delims.size() ? delims[p].str() : " ";
    }
    cbuf = text;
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

// The source hours of the time kind in force. False when they could not be
// read (reported).
bool source_hours(std::vector<int16_t>& s) {
    auto& rs = RUNSET;
    s.clear();
    int st = kListOk;
    if (rs.ITMSRC == 1) {
        st = preset_hours(s);
    } else if (rs.ITMSRC == 2) {
        st = file_hours(s);
    } else {
        // A user list (10), or the list in force for any other kind.
        const int32_t n = std::clamp<int32_t>(rs.NTIM, 0, int32_t(rs.TIM.size()));
        for (int32_t i = 0; i < n; ++i) {
            if (rs.ITMSRC == 10) runlog("TSS: ITIMES = " + io::fmt_i(rs.TIM[std::size_t(i)], 4));
            s.insert(s.begin(), rs.TIM[std::size_t(i)]);
        }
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

}  // namespace

bool is_time_section_word(const Word& w) { return find_word(w) != nullptr; }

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
    g_values.fill(0.0f);
}

void TIMSCTNSETUP(std::span<Word> words, std::span<Delim> delims, int32_t /*nwords*/,
                  std::span<Word> lwords, std::span<Delim> ldelims, std::span<float> g,
                  int32_t& nx, int32_t& ny, int32_t& xsncol, int32_t& xsnuse, int32_t& xsnrow,
                  int32_t& nw, int32_t& ierr) {
    auto& sec = SECTN;
    auto& xs = XSCOM;
    auto& rs = RUNSET;
    auto& fs = FLDSPEC;
    ierr = 0;
    if (words.empty()) return;
    const TimeWord* tw = find_word(words[0]);
    if (tw == nullptr) {
        ierr = 2;
        return;
    }
    const bool back = !tw->defining;
    const bool time_word = words[0] == "TIME";

    // 1. Entry.
    sec.MAPRDR = !time_word;
    LVLSAV.PLVLSV.fill(Text<4>::blanks());
    xs.CTSSTN = Text<4>::blanks();
    Text<4> station = Text<4>::blanks();
    float lat = 0.0f, lon = 0.0f;
    if (sec.NLEV != 1) {
        fs.CLVL = rs.CLVLP;
        fs.LVLOP = g_kept.lvlop;
    }
    if (sec.NTIMES != 1) {
        fs.IFHR = rs.IFHRP;
        fs.IFHR1 = g_kept.ifhr1;
        fs.IFHR2 = g_kept.ifhr2;
    }
    bool retry = false;  // a point was refused for lying outside the grid

    // 2. The point from the statement.
    const Word w2 = words.size() > 1 ? words[1] : Word::blanks();
    bool ask = false;
    if (w2 == "9999" && !time_word) {
        lat = kCancel;
    } else if (tw->from == PointFrom::Words) {
        ask = !point_from_words(words, delims, lat, lon);
    } else if (w2.blank()) {
        ask = true;
    } else if (!lookup_station(w2, lat, lon, station)) {
        ask = true;
    }

    // A point outside the grid or the window: asked for again, or, for the
    // words that do not ask, back to the plan view (true: the call ends).
    auto refuse_outside = [&]() {
        WTZLVMSG(kMsgOutside, " ", 0, 1);
        if (back) {
            ierr = 2;
            finish();
            return true;
        }
        retry = true;
        ask = true;
        return false;
    };

    TsctInfo file;
    for (;;) {
        // 3. Asking, while an answer is needed ("TIME", "TIMH", "TIMI" never ask).
        bool failed = false;
        while (ask && !failed) {
            lat = 0.0f;
            lon = 0.0f;
            if (back) {
                ask = false;
                break;
            }
            if (tw->from == PointFrom::Words) {
                WTZLVMSG(kMsgAskPoint, " ", 0, 0);
                rs.CBUF = read_console_line(kReplyChars);
                // A reply that holds no point is a failed answer.
                ask = false;
                failed = !read_point(rs.CBUF.c, lat, lon);
            } else {
                retry = false;
                WTZLVMSG(kMsgAskStation, " ", 0, 0);
                rs.CBUF = read_console_line(kReplyChars);
                int16_t a = 1, b = 0, e = 0;
                SUBSTR(rs.CBUF.c, a, b, e);
                if (e == 2) continue;  // nothing typed: asked again
                // Upper case, as the station table and the statement words hold it.
                Text<4> item(rs.CBUF.view().substr(std::size_t(a - 1), std::size_t(b - a + 1)));
                for (char& c : item.c) c = char(std::toupper(static_cast<unsigned char>(c)));
                if (item == "9999") {
                    lat = kCancel;
                    ask = false;
                } else if (lookup_station(item, lat, lon, station)) {
                    ask = false;
                }
            }
        }

        // 4. "TIME" without a time section.
        if (time_word && !sec.TSDEF) {
            BLZLVLN(3);
            CUZLVLN(3);
            WTZLVLN(3, " CAN NOT SWITCH TO TIME MODE -                  TIME SECTION NOT DEFINED");
            TWAIT(-1);
            sec.TSDEF = false;
            finish();
            return;
        }

        // 5. "TIME": the last definition.
        if (time_word) {
            file = current_info();
            read_tsct_info(file);
            lat = file.tlat;
            lon = file.tlon;
            rs.ILVSRC = file.ilvsrc;
            rs.ITMSRC = file.itmsrc;
            rs.NPLVL = file.nplvl;
            sec.CLVLFN = file.clvlfn;
            sec.CHRSFN = file.chrsfn;
        }

        // 6. The longitude within 180 degrees of the map centre.
        if (lat != kCancel) {
            const float d = lon - MAPCTR.CENLON;
            if (d > 180.0f) {
                lon -= 360.0f;
            } else if (d < -180.0f) {
                lon += 360.0f;
            }
        }

        // 7. Checks.
        if (lat != kCancel && (std::fabs(lat) > 90.0f || std::fabs(lon) > 720.0f)) {
            WTZLVMSG(kMsgBadPosition, " ", 0, 1);
            failed = true;
        }
        if (failed) {
            if (!retry) {
                ierr = 2;
                finish();
                return;
            }
            lat = kCancel;
        }
        if (lat == kCancel) {
            // 8. Cancelled.
            sec.TLON = kCancel;
            sec.TLAT = kCancel;
            xs.CTSSTN = Text<4>::blanks();
            sec.NLEV = rs.NPLVL;
            sec.NTIMES = 0;
            write_tsct_info(current_info());
            ierr = 2;
            finish();
            return;
        }
        if (lat < kNoGridCheck) {
            float x = 0.0f, y = 0.0f;
            full_grid_position(lat, lon, x, y);
            const auto& w = GRDGEO.IGRWIN;
            const bool inside = y <= float(w[3]) && std::fabs(y) >= float(w[2]) &&
                                x <= float(w[1]) && std::fabs(x) >= float(w[0]);
            if (!inside) {
                if (refuse_outside()) return;
                continue;
            }
        }

        // 9. Level kind.
        if (tw->levels == 'A') {
            if (sec.ALLLVL) rs.ILVSRC = 2;
        } else {
            rs.ILVSRC = tw->levels == 'I' ? 3 : 4;
        }
        sec.TSDEF = true;
        if (back) sec.IDSPMD = 3;

        // 10. Level list; 11 and 12. Time list.
        if (!build_levels()) {
            nw = 0;  // nothing of the statement is evaluated
            finish();
            return;
        }
        if (rs.NPLVL < 1) {
            report(" ---- NO LEVELS FOR THE TIME SECTION ----");
            ierr = 2;
            finish();
            return;
        }
        if (sec.ALLTIM) rs.ITMSRC = 2;
        std::vector<int16_t> source;
        if (!source_hours(source)) {
            nw = 0;
            finish();
            return;
        }
        if (!build_times(source)) {
            ierr = 2;
            finish();
            return;
        }

        // 13. The definition, and the read window around the point.
        xs.CTSSTN = time_word ? file.ctsstn : station;
        sec.TLON = lon;
        sec.TLAT = lat;
        sec.NLEV = rs.NPLVL;
        sec.NTIMES = rs.NTIM;
        {
            const int32_t mode = sec.IDSPMD;
            sec.IDSPMD = 1;
            int32_t st = 0;
            SETQCN(kAreaKept, kAreaKept, kAreaKept, st);
            sec.IDSPMD = mode;
        }
        write_tsct_info(current_info());

        // 14. The point inside the window in memory.
        float wx = 0.0f, wy = 0.0f;
        working_grid_position(lat, lon, wx, wy);
        const auto& gf = GRDFILE;
        io::ListLine line;
        line << "XGRDPT,YGRDPT,IXS,IXE,IYS,IYE = " << std::fabs(wx) << std::fabs(wy)
             << int32_t(gf.IXS) << int32_t(gf.IXE) << int32_t(gf.IYS) << int32_t(gf.IYE);
        runlog(line.str());
        const bool inside = std::fabs(wy) <= float(gf.IYE) && wy >= float(gf.IYS) &&
                            wx >= float(gf.IXS) && std::fabs(wx) <= float(gf.IXE);
        if (!inside) {
            if (refuse_outside()) return;
            continue;
        }

        // 15. Geometry: the reference direction, the point, the section grid.
        auto& r = sec.XSROT;
        working_grid_position(lat, lon + 2.0f, r[0], r[1]);
        working_grid_position(lat, lon - 2.0f, r[2], r[3]);
        const float px = wx - float(gf.IXS) + 1.0f;
        const float py = wy - float(gf.IYS) + 1.0f;
        const int32_t n = std::max<int32_t>(1, rs.NTIM);
        std::fill_n(xs.XSPTX.begin(), n, px);
        std::fill_n(xs.XSPTY.begin(), n, py);
        xsncol = time_section_columns(rs.NPLVL, n);
        xsnuse = n;
        xsnrow = rs.NPLVL + 1;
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
    plat::gfx_set_bk_color_rgb(plat::kStandardPalette[std::size_t(CLRSTY.ICLRBK & 15)]);
    CLRSCRN();
    if (back) {
        // The statements that follow draw over the saved "TIME.BMP": the
        // window is empty now, so the next plot, an overlay too, starts
        // the frame from it.
        PLTSTAT.NPLOT = 0;
        xs.CDSPMD = "T";
        sec.IDSPMD = 3;
        finish();
        return;
    }
    const SectionGridSize size{xsnuse, xsnuse, xsncol, xsnrow};
    const bool drawn = evaluate_time_section_overlays(words, delims, nw, lwords, ldelims, g, nx,
                                                      ny, size, g_values, ierr);
    xs.CDSPMD = "T";
    sec.IDSPMD = 3;
    if (drawn) {
        PLOT(0.0f, 0.0f, 3);
        SETCOLR(0);
        PLOT(1.0f, 0.0f, 2);
        XFERMAP();
    }
    finish();
}

}  // namespace zlv
