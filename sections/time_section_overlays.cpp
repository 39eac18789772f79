// The overlay sets of a new time section, evaluated time by time and level
// by level into the section grid; see time_section_overlays.h.
//
// The evaluator's own words are the ones that concern the section grid and
// the time section: "LAST", "LST" + digit, "CONT", the interval and colour
// keepers, "THCK" and "TWND" over the fixed 1000-500 hPa layer, "EREL" in
// the frame of the section point, "PRES" on isentropic and height level
// lists; the words a time section does not know end as parameter codes.
// Every other word goes down the interpreter's chain; the command layer
// drives the times, levels and words (control/section_overlays.h).
//
// Blocks: SECTN (NLEV, NTIMES, TLAT, XSLEN, XSROT), RUNSET (NTIM, TIM,
// PLVL, ILVSRC, CLVLP, IFHRP), XSCOM (XSPTX, XSPTY) are read; XSCOM
// (XSDAT), FLDSPEC (IFHR, CLVL, CLVL1, CLVL2, LVLOP, TIMOP), PLTSTAT
// (ICOLOR, CINTU, LFMT), DRWLIM, CLRSTY (LSTYLE, ISGN), DIAGSET (LONECT,
// ONECTV), LBLIDS and STKLBL are written.
#include "sections/time_section_overlays.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/grid_stack.h"
#include "diagnostics/grid_operators.h"
#include "diagnostics/wind_operators.h"
#include "fields/display_state.h"
#include "fields/field_request.h"
#include "plot/labels.h"
#include "sections/overlay_statement.h"
#include "sections/section_dump.h"
#include "sections/section_grid.h"
#include "sections/section_words.h"
#include "support/console.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr int16_t kMsgNotFound = 205;   // a word no stage knows
constexpr float kCrossSectionDefined = 1.0e-25f;  // XSLEN at least this: a cross section exists
constexpr float kHourNudge = 0.002f;    // "HOUR" at the first and last time, inside the axis

// Kept from one statement to the next while a set-up runs (and for the
// next set-up, as the evaluator of the cross sections keeps its own).
struct Kept {
    int32_t last_depth = 0;    // grids of the last drawn statement ("LAST")
    int16_t saved_colour = 1;  // colour saved by "SCLR"
    bool cisv = false;         // the contour interval is kept across statements
};
Kept g_kept;

// The built-in sets, in order; each ends with the delimiter "&".
struct BuiltinSet {
    std::array<const char*, 5> words;
    std::size_t n;
};
constexpr std::array<BuiltinSet, 4> kBuiltinSets{{
    {{"NCLB", "NLBL", "PRES", "CLRY", ""}, 4},      // pressure (or level-value) contours
    {{"XLBL", "SCL0", "NLBL", "CLRF", "LAST"}, 5},  // left axis: set 1 at the latest hour
    {{"XLBB", "SCL0", "NLBL", "HOUR", "CLRF"}, 5},  // bottom axis: the hour of each column
    {{"NLBL", "HOUR", "CLRY", "", ""}, 3},          // lines at the hours
}};

// What a word leaves the statement to do next.
enum class Next {
    Word,       // the next word to the left
    Level,      // the level moves nothing
    Statement,  // the statement ends without drawing
    Error,      // the statement error end
    Setup,      // the whole set-up ends
};

// Words that rotate winds into a cross section's frame: known only once a
// cross section was drawn in this run.
bool cross_section_word(const Word& w) {
    return w == "XREL" || w == "EREL" || w == "TANG" || w == "VTNG" || w == "NORM" ||
           w == "VNRM" || w.starts_with("VCR");
}

// Words the time-section evaluator does not know: file switches, and the
// diagnostics that have no meaning at one point; they are fetched as
// parameter codes (and so fail as fields that cannot be found).
bool plain_code(const Word& w) {
    if (w.starts_with("FI+") || w.starts_with("FI-") || w.starts_with("FIL") || w == "SFIL")
        return true;
    if (w == "DFCP" || w == "THTS") return true;
    return cross_section_word(w) && !(SECTN.XSLEN >= kCrossSectionDefined);
}

using Eval = TimeOverlayStatement;

// CODE fetched into the next slot and named NAME.
Next push_fetch(Eval& e, const Word& code, const Word& name) {
    e.st.empty_msg = kMsgNotFound;
    if (!e.room(1)) return Next::Level;
    int32_t ier = 0;
    GRDGET(code, slots_from(e.g, e.nx, e.ny, e.st.nstk + 1), e.nx, e.ny, ier);
    if (ier != 0) return Next::Level;
    ++e.st.nstk;
    STKLBL.CSTKLB[std::size_t(e.st.nstk - 1)] = name;
    return Next::Word;
}

// "THCK" over 1000-500 hPa whatever layer is set; without heights, "THCK"
// itself as a parameter code.
Next thickness(Eval& e) {
    auto& fs = FLDSPEC;
    const Word l1 = fs.CLVL1, l2 = fs.CLVL2;
    const int16_t op = fs.LVLOP;
    fs.CLVL1 = "1000";
    fs.CLVL2 = " 500";
    fs.LVLOP = 4;
    int32_t ier = kQuietRequest;
    const bool fits = e.room(1);
    if (fits) GRDGET("HGHT", slots_from(e.g, e.nx, e.ny, e.st.nstk + 1), e.nx, e.ny, ier);
    fs.CLVL1 = l1;
    fs.CLVL2 = l2;
    fs.LVLOP = op;
    if (!fits) return Next::Level;
    if (ier != 0) return push_fetch(e, "THCK", "THCK");
    ++e.st.nstk;
    STKLBL.CSTKLB[std::size_t(e.st.nstk - 1)] = "THCK";
    return Next::Word;
}

// "EREL": the wind on top in the frame of the section point (its parallel
// of latitude, XSROT).
Next point_frame(Eval& e) {
    if (e.st.nstk < 2) {
        const char* text = "  ----------  TOO FEW ARRAY FOR XREL ----------";
        WTZLVLN(0, text);
        runlog(text);
        return Next::Level;
    }
    const auto& r = SECTN.XSROT;
    ROTATE(e.slot(e.st.nstk - 1), e.slot(e.st.nstk), e.nx, e.ny, r[0], r[1], r[2], r[3]);
    return Next::Word;
}

// The evaluator's own words; nullopt hands the word to the chain.
std::optional<Next> own_word(Eval& e, int32_t j, const Word& w) {
    auto& ps = PLTSTAT;
    if (j == 1 && (w == "XLBL" || w == "XLBB")) return Next::Word;
    if (j == 1 && w == "CONT") return Next::Level;
    if (w == "LAST") {
        e.reused = true;
        e.st.nstk = g_kept.last_depth;
        note_reuse_word(w);
        return Next::Word;
    }
    if (is_lst_digit(w)) {
        e.reused = true;
        e.st.nstk = w[3] - '0';
        note_reuse_word(w);
        return Next::Word;
    }
    if (w == "CISV" || w == "CINX") {
        g_kept.cisv = w == "CISV";
        if (w == "CINX") ps.CINTU = 0.0f;
        return Next::Word;
    }
    if (w == "RCLR") {
        ps.ICOLOR = g_kept.saved_colour;
        return Next::Word;
    }
    if (w == "SCLR") {
        g_kept.saved_colour = e.colour_entry;
        return Next::Word;
    }
    if (plain_code(w)) return push_fetch(e, w, w);
    if (w == "THCK") return thickness(e);
    if (w == "EREL") return point_frame(e);
    const int16_t kind = RUNSET.ILVSRC;
    if (w == "PRES" && (kind == 3 || kind == 4)) {
        if (!e.room(1)) return Next::Level;
        const std::size_t lv = std::size_t(std::clamp<int32_t>(e.k, 1, kMaxTimeSectionLevels) - 1);
        ACONST(e.slot(e.st.nstk + 1), e.nx, e.ny, e.values[lv]);
        ++e.st.nstk;
        STKLBL.CSTKLB[std::size_t(e.st.nstk - 1)] = w;
        return Next::Word;
    }
    return std::nullopt;
}

// The settings reset at an "&" inside the statement: what follows it is a
// statement of its own, evaluated on an empty stack in the next colour.
void inner_separator(Eval& e) {
    auto& fs = FLDSPEC;
    e.st.cdopt = "MXN ";
    e.st.lblsw = 1;
    e.st.nstk = 0;
    if (!g_kept.cisv) PLTSTAT.CINTU = 0.0f;
    CLRSTY.LSTYLE = 0;
    fs.LVLOP = 0;
    fs.TIMOP = 0;
    PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR + 1);
}

OverlayWord overlay_word(Next n) {
    switch (n) {
    case Next::Word: return OverlayWord::Next;
    case Next::Level: return OverlayWord::LevelFails;
    case Next::Statement: return OverlayWord::StatementEnds;
    case Next::Error: return OverlayWord::ErrorEnd;
    case Next::Setup: return OverlayWord::SetupEnds;
    }
    return OverlayWord::LevelFails;
}

}  // namespace

std::size_t time_section_built_in_sets() { return kBuiltinSets.size(); }

int32_t load_time_section_built_in_set(std::size_t i, std::span<Word> words,
                                       std::span<Delim> delims) {
    const BuiltinSet& set = kBuiltinSets[i];
    return load_built_in_set(std::span(set.words).first(set.n), words, delims);
}

bool begin_time_overlay_statement(Eval& e) {
    if (!begin_overlay_statement(e.words, e.delims, e.nw, e.colour_entry)) return false;
    e.w1 = e.word(1);
    const Word last = e.word(e.nw);
    e.reuse = last == "LAST" || is_lst_digit(last);
    e.ntim = std::clamp<int32_t>(RUNSET.NTIM, 1, int32_t(RUNSET.TIM.size()));
    e.nlev = std::clamp<int32_t>(SECTN.NLEV, 1, kMaxTimeSectionLevels);
    e.moved = 0;
    e.depth = 0;
    return true;
}

void begin_time_overlay_column(Eval& e, int32_t it) {
    e.it = it;
    LBLIDS.ILBID1 = e.it;
    e.point = 1;  // with one time only, the first column
    if (SECTN.NTIMES != 1) {
        FLDSPEC.IFHR = RUNSET.TIM[std::size_t(e.it - 1)];
        FLDSPEC.TIMOP = 0;
        e.point = e.it;
    }
}

void begin_time_overlay_level(Eval& e, int32_t k) {
    e.k = k;
    LBLIDS.ILBID2 = e.k;
    if (SECTN.NLEV != 1) {
        FLDSPEC.CLVL = RUNSET.PLVL[std::size_t(e.k - 1)];
        FLDSPEC.LVLOP = 0;
        e.st.nstk = 0;
    }
    if (e.it == 1 && e.k == 1) {
        if (!e.reuse) clear_section_grid();
        log_overlay_statement(e.words, e.delims);
    }
    e.st.nskip = 0;
}

OverlayWord time_overlay_word(Eval& e, int32_t j) {
    LBLIDS.ILBID3 = j;
    LBLIDS.ILBID4 = e.nw;
    if (e.delim(j) == "&" && e.it == 1) {
        if (j == e.nw) {
            if (e.k == 1) PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR + 1);
        } else {
            inner_separator(e);
        }
    }
    if (e.st.nskip > 0) {
        --e.st.nskip;
        return OverlayWord::Next;
    }
    const std::optional<Next> own = own_word(e, j, e.word(j));
    return own ? overlay_word(*own) : OverlayWord::Chain;
}

TimeChainLayer begin_time_chain_word(const Word& w) {
    auto& fs = FLDSPEC;
    // The thermal wind of a time section is that of the 1000-500 hPa layer.
    TimeChainLayer kept{w == "TWND", fs.CLVL1, fs.CLVL2, fs.LVLOP};
    if (kept.fixed) {
        fs.CLVL1 = "1000";
        fs.CLVL2 = " 500";
        fs.LVLOP = 4;
    }
    return kept;
}

OverlayWord end_time_chain_word(Eval& e, const TimeChainLayer& kept, SectionWordResult r) {
    auto& fs = FLDSPEC;
    if (kept.fixed) {
        fs.CLVL1 = kept.clvl1;
        fs.CLVL2 = kept.clvl2;
        fs.LVLOP = kept.lvlop;
    }
    e.st.nstk = std::clamp<int32_t>(e.st.nstk, 0, std::min(kStackLabels, slot_count(e.g, e.nx, e.ny)));
    return overlay_word_of(r);
}

bool end_time_overlay_level(Eval& e, bool moved, int32_t& status) {
    status = 0;
    if (moved && !e.reused) {
        if (SECTN.NLEV != 1 && e.st.nstk >= 1) {
            XSCOUT(e.slot(1), e.nx, e.ny, XSCOM.XSPTX, XSCOM.XSPTY, e.n.xsncol,
                   e.n.xsnuse, e.point, e.point, e.k, section_half(1));
            if (e.st.nstk >= 2)
                XSCOUT(e.slot(2), e.nx, e.ny, XSCOM.XSPTX, XSCOM.XSPTY, e.n.xsncol,
                       e.n.xsnuse, e.point, e.point, e.k, section_half(2));
        }
        ++e.moved;
        e.depth = e.st.nstk;
    }
    if (e.w1 == "XLBB") return false;  // one bottom-axis value per time column
    if (e.w1 != "XLBL") {
        BLZLVLN(0);
        CUZLVLN(0);
    }
    return true;
}

bool end_time_overlay_column(const Eval& e) {
    return !(e.w1 == "XLBL");  // the column of the latest hour only
}

void end_time_overlay_statement() { end_overlay_statement(g_kept.cisv); }

void time_overlay_error_end(Eval& e, int32_t& status) {
    g_kept.last_depth = 0;
    overlay_error_end(e.st.empty_msg, e.delim(e.nw), g_kept.cisv, status);
}

void draw_time_overlay_statement(Eval& e, int32_t& status) {
    auto& fs = FLDSPEC;
    auto& rs = RUNSET;
    if (e.reused) {
        // The grids of the previous statement are in the section grid.
    } else if (e.moved == 0) {
        time_overlay_error_end(e, status);
        return;
    } else {
        e.st.nstk = e.depth;
    }
    if (e.st.nstk < 1) {
        time_overlay_error_end(e, status);
        return;
    }
    dump_section(e.words, e.delims, e.nw, e.st.nstk, e.n, 'T', e.nx, e.ny);
    draw_section_grid(e.st.nstk, e.w1, e.st.cdopt, e.st.cvopt, e.n, 'T', e.slot(1), e.nx, e.ny);
    fs.CLVL = rs.CLVLP;
    fs.IFHR = rs.IFHRP;
    g_kept.last_depth = e.st.nstk;
    end_time_overlay_statement();
}

void reset_time_section_overlays() {
    g_kept = Kept{};
    reset_reuse_note();
}

}  // namespace zlv
