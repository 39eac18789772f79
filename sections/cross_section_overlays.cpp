// The overlay sets of a new cross section (see cross_section_overlays.h).
//
// One statement is evaluated once per section level, each level on an
// empty stack: the words from the last to the first, then the first grid
// of the stack interpolated to the section points into the level's row of
// XSDAT (a pair: the second grid into the second half). After the last
// level the section grid is drawn. The command layer drives the levels and
// words (control/section_overlays.h); the words that concern the section
// grid are taken here, every other word goes down the interpreter's chain.
//
// Blocks: SECTN (levels, ends), XSCOM (XSDAT, points), FLDSPEC (CLVL,
// LVLOP, TIMOP), RUNSET (PLVL, ILVSRC, CLVLP, IFHRP), PLTSTAT (ICOLOR,
// CINTU, CINTL, LFMT), DRWLIM, CLRSTY, DIAGSET (LONECT, ONECTV), STKLBL,
// LBLIDS.
#include "sections/cross_section_overlays.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/grid_stack.h"
#include "diagnostics/wind_operators.h"
#include "fields/display_state.h"
#include "gridfile/map_aux_grids.h"
#include "plot/label_composition.h"
#include "plot/labels.h"
#include "plot/scalar_plot.h"
#include "plot/wind_plot.h"
#include "sections/overlay_statement.h"
#include "sections/section_dump.h"
#include "sections/section_grid.h"
#include "sections/section_words.h"
#include "support/messages.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr int32_t kWords = kOverlayWords;

// The built-in sets, each ending in "&" (drawn as overlays, colour by colour).
struct BuiltInSet {
    std::array<const char*, 6> words;
    std::size_t n;
};
constexpr std::array<BuiltInSet, 5> kBuiltInSets = {{
    {{"NLBL", "XLTN", "CLRY"}, 3},                  // latitude or longitude along the line
    {{"NCLB", "NLBL", "PRES", "CLRY"}, 4},          // pressure (or the level value)
    {{"XLBL", "SCL0", "NLBL", "CLRF", "LAST"}, 5},  // left axis: the values of set 2
    {{"XLBB", "SCL0", "NLBL", "ALAT", "CLRF"}, 5},  // bottom axis: latitude
    {{"XLBB", "SCL0", "NLBL", "DATT", "ALON", "CLRF"}, 6},  // bottom axis: longitude
}};

// State kept from one statement to the next.
struct Kept {
    int32_t last_count = 0;     // grids of the last drawn statement ("LAST")
    int16_t saved_colour = 1;   // "SCLR" / "RCLR"
    bool keep_interval = false; // "CISV"
};
Kept& kept() {
    static Kept k;
    return k;
}

std::array<float, 25> g_level_values{};

using Stmt = CrossOverlayStatement;

bool is_label_word(const Word& w) {
    if (w == "LDEF" || w == "LNDF") return true;
    for (const char* p : {"LSN", "LWT", "LLL", "LLN", "LFO", "LMN", "LFD", "LDN", "LFL", "LTM", "LPL"})
        if (w.starts_with(p)) return true;
    return false;
}

// A grid filled with one value into slot nstk + 1.
bool push_constant(Stmt& s, float value) {
    if (s.nstk + 1 > s.slots() || s.nstk + 1 > kStackLabels) return false;
    std::span<float> out = s.slot(s.nstk + 1);
    std::fill(out.begin(), out.end(), value);
    ++s.nstk;
    STKLBL.CSTKLB[std::size_t(s.nstk - 1)] = "PRES";
    return true;
}

// An "&" inside the statement: what is on the stack is drawn at once as a
// plan-view overlay and the statement to its left starts on an empty stack.
void inner_overlay(Stmt& s, std::span<const Word> lwords, std::span<const Delim> ldelims) {
    if (s.nstk == 1) {
        std::vector<float> grid(s.slot(1).begin(), s.slot(1).end()), work(grid.size());
        DOQCON(grid, work, s.nx, s.ny, 0.0f, 0.0f, s.cdopt, s.cvopt, 1, 'M');
    } else if (s.nstk >= 2) {
        std::vector<float> u(s.slot(1).begin(), s.slot(1).end()), v(s.slot(2).begin(), s.slot(2).end());
        std::vector<float> lat(u.size()), w(u.size()), wo(u.size());
        int32_t n = s.nx * s.ny, st = 0;
        MPFLTN(lat, n, "ALAT", st);
        if (st == 0) HEMIFL(v, lat, s.nx, s.ny, 'P');
        int32_t ierr = 0;
        VECTOR(u, v, u, v, w, wo, s.nx, s.ny, 0.0f, 'M', ierr);
    }
    if (s.nstk >= 1 && s.lblsw != 0)
        WRTLBL(s.lblsw, lwords, ldelims, kLabelCommandWords, 0.0f, 0.0f, 0.0f, 0.0f);
    kept().last_count = s.nstk;
    s.cdopt = "MXN ";
    s.lblsw = 1;
    if (!kept().keep_interval) PLTSTAT.CINTU = 0.0f;
    CLRSTY.LSTYLE = 0;
    PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR + 1);
    FLDSPEC.LVLOP = 0;
    FLDSPEC.TIMOP = 0;
    s.nstk = 0;
}

// The section's own words; nullopt hands the word to the chain.
std::optional<OverlayWord> own_word(Stmt& s, int32_t j, int32_t k, const Word& w) {
    const auto& sec = SECTN;
    const auto& rs = RUNSET;
    if (j == 1 && (w == "XLBL" || w == "XLBB")) return OverlayWord::Next;
    if (is_label_word(w)) {
        if (k == 1) LBLCMD(w.view().substr(0, 3), std::clamp<int32_t>(char_value(w[3]), 1, 29));
        if (s.nstk == 0 && j == 1) return OverlayWord::SetupEnds;
        return OverlayWord::Next;
    }
    if (w == "CISV" || w == "CINX") {
        kept().keep_interval = w == "CISV";
        if (w == "CINX") PLTSTAT.CINTU = 0.0f;
        return OverlayWord::Next;
    }
    if (w == "RCLR") {
        PLTSTAT.ICOLOR = kept().saved_colour;
        return OverlayWord::Next;
    }
    if (w == "SCLR") {
        kept().saved_colour = s.icolor_start;
        return OverlayWord::Next;
    }
    if (w == "XWID" || w == "XNRO") {
        if (sec.NLEV == 1 && sec.NTIMES == 1) {
            SECTN.IXNARW = w == "XWID" ? 1 : 0;
            return OverlayWord::Next;
        }
        WTZLVMSG(225, w.view(), 0, 1);
        return OverlayWord::SetupEnds;
    }
    if (j == 1 && w == "CONT") return OverlayWord::LevelFails;
    if (w == "LAST") {
        s.nstk = std::min(kept().last_count, std::min(s.slots(), kStackLabels));
        s.last_used = true;
        s.last_depth = s.nstk;
        note_reuse_word(w);
        return OverlayWord::Next;
    }
    if (is_lst_digit(w)) {
        s.nstk = std::min<int32_t>(w[3] - '0', std::min(s.slots(), kStackLabels));
        s.last_used = true;
        s.last_depth = s.nstk;
        note_reuse_word(w);
        return OverlayWord::Next;
    }
    if (w == "PRES" && (rs.ILVSRC == 3 || rs.ILVSRC == 4)) {
        if (!push_constant(s, g_level_values[std::size_t(std::clamp(k, 1, 25) - 1)]))
            return OverlayWord::LevelFails;
        return OverlayWord::Next;
    }
    return std::nullopt;
}

}  // namespace

std::array<float, 25>& cross_section_level_values() { return g_level_values; }

void reset_cross_section_overlays() {
    reset_reuse_note();
    kept() = Kept{};
    g_level_values.fill(0.0f);
}

std::size_t cross_section_built_in_sets() { return kBuiltInSets.size(); }

int32_t load_cross_section_built_in_set(std::size_t i, std::span<Word> words,
                                        std::span<Delim> delims) {
    const BuiltInSet& b = kBuiltInSets[i];
    return load_built_in_set(std::span(b.words).first(b.n), words, delims);
}

bool begin_cross_overlay_statement(Stmt& s) {
    if (!begin_overlay_statement(s.words, s.delims, s.nw, s.icolor_start)) return false;
    const Word last = s.word(s.nw);
    s.reuse = last == "LAST" || is_lst_digit(last);
    s.passes = 0;
    return true;
}

int32_t cross_overlay_levels() { return std::clamp<int32_t>(SECTN.NLEV, 1, kMaxSectionLevels); }

void begin_cross_overlay_level(Stmt& s, int32_t k) {
    LBLIDS.ILBID1 = 1;
    LBLIDS.ILBID2 = k;
    FLDSPEC.CLVL = RUNSET.PLVL[std::size_t(k - 1)];
    FLDSPEC.LVLOP = 0;
    s.nstk = 0;
    if (k == 1) {
        if (!s.reuse) clear_section_grid();
        log_overlay_statement(s.words, s.delims);
    }
    s.nskip = 0;
}

OverlayWord cross_overlay_word(Stmt& s, int32_t j, int32_t k, std::span<const Word> lwords,
                               std::span<const Delim> ldelims) {
    LBLIDS.ILBID3 = j;
    LBLIDS.ILBID4 = s.nw;
    // Separator stage.
    if (s.delim(j) == "&") {
        if (j == s.nw) {
            if (k == 1) PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR + 1);
        } else {
            inner_overlay(s, lwords, ldelims);
        }
    }
    // Word stage.
    if (s.nskip > 0) {
        --s.nskip;
        return OverlayWord::Next;
    }
    const std::optional<OverlayWord> own = own_word(s, j, k, s.word(j));
    return own ? *own : OverlayWord::Chain;
}

bool end_cross_overlay_level(Stmt& s, int32_t k, bool moved, const SectionGridSize& n) {
    if (moved && !s.last_used && s.nstk >= 1) {
        XSCOUT(s.slot(1), s.nx, s.ny, XSCOM.XSPTX, XSCOM.XSPTY, n.xsncol, n.xsnuse, 1, n.xsnpt,
               k, section_half(1));
        if (s.nstk >= 2)
            XSCOUT(s.slot(2), s.nx, s.ny, XSCOM.XSPTX, XSCOM.XSPTY, n.xsncol, n.xsnuse, 1,
                   n.xsnpt, k, section_half(2));
        ++s.passes;
        s.last_depth = s.nstk;
    }
    return !(s.word(1) == "XLBB");
}

void end_cross_overlay_statement() { end_overlay_statement(kept().keep_interval); }

void cross_overlay_error_end(Stmt& s, int32_t& status) {
    kept().last_count = 0;
    overlay_error_end(s.empty_msg, s.delim(s.nw), kept().keep_interval, status);
}

void draw_cross_overlay_statement(Stmt& s, std::span<const Word> lwords,
                                  std::span<const Delim> ldelims, const SectionGridSize& n,
                                  int32_t& status) {
    auto& fs = FLDSPEC;
    auto& sec = SECTN;
    if (!s.last_used && s.passes == 0) {
        cross_overlay_error_end(s, status);
        return;
    }
    s.nstk = s.last_depth;
    if (s.nstk < 1) {
        cross_overlay_error_end(s, status);
        return;
    }
    // Scratch for the latitudes of a vector pair: the slot above the stack.
    std::span<float> scratch = s.slots() > s.nstk ? s.slot(s.nstk + 1) : std::span<float>{};
    dump_section(s.words, s.delims, s.nw, s.nstk, n, 'X', s.nx, s.ny);
    draw_section_grid(s.nstk, s.word(1), s.cdopt, s.cvopt, n, 'X', scratch, s.nx, s.ny);
    WRTLBL(s.lblsw, lwords, ldelims, kLabelCommandWords, sec.XLAT1, sec.XLON1, sec.XLAT2,
           sec.XLON2);
    fs.CLVL = RUNSET.CLVLP;
    fs.IFHR = RUNSET.IFHRP;
    kept().last_count = s.nstk;
    status = 0;
    end_cross_overlay_statement();
}

}  // namespace zlv
