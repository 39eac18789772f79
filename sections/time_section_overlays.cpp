// The overlay sets of a new time section, evaluated time by time and level
// by level into the section grid; see time_section_overlays.h.
//
// The evaluator's own words are the ones that concern the section grid and
// the time section: "LAST", "LST" + digit, "CONT", the interval and colour
// keepers, "THCK" and "TWND" over the fixed 1000-500 hPa layer, "EREL" in
// the frame of the section point, "PRES" on isentropic and height level
// lists; the words a time section does not know end as parameter codes.
// Every other word goes down the interpreter's chain (section_words.h).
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
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/grid_stack.h"
#include "common/unit_numbers.h"
#include "diagnostics/grid_operators.h"
#include "diagnostics/wind_operators.h"
#include "fields/field_request.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "plot/labels.h"
#include "sections/section_grid.h"
#include "sections/section_words.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr int32_t kStatusError = 11;    // status after a statement error end
constexpr int16_t kMsgNotFound = 205;   // a word no stage knows
constexpr int32_t kLineWords = 16;      // words of one overlay line
constexpr float kNoLowLimit = -9.0e31f;
constexpr float kNoHighLimit = 9.0e31f;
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
    int32_t n;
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

bool is_lst_digit(const Word& w) { return w.starts_with("LST") && w[3] >= '1' && w[3] <= '9'; }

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

struct Eval {
    std::span<Word> words;
    std::span<Delim> delims;
    int32_t nw = 0;
    std::span<float> g;
    int32_t nx = 1, ny = 1;
    const SectionGridSize& n;
    const LevelValues& values;

    int32_t nstk = 0;             // grids on the stack
    int32_t nskip = 0;            // words still to skip
    Word cdopt = "MXN ";          // value option word
    Word cvopt = Word::blanks();  // extremes option word
    int32_t lblsw = 1;            // labels on
    int16_t colour_entry = 0;     // ICOLOR at the statement start
    int16_t pending = 0;          // message for an empty stack at the draw stage
    bool reused = false;          // "LAST" or "LST" + digit took the grids
    int32_t it = 1, k = 1;        // time and level index
    int32_t ntim = 1;

    Word& word(int32_t j) { return words[std::size_t(j - 1)]; }
    Delim& delim(int32_t j) { return delims[std::size_t(j - 1)]; }
    bool room(int32_t more) const {
        return nstk + more <= kStackLabels && !slot_span(g, nx, ny, nstk + more).empty();
    }
    std::span<float> slot(int32_t s) { return slot_span(g, nx, ny, s); }
};

// CODE fetched into the next slot and named NAME.
Next push_fetch(Eval& e, const Word& code, const Word& name) {
    e.pending = kMsgNotFound;
    if (!e.room(1)) return Next::Level;
    int32_t ier = 0;
    GRDGET(code, slots_from(e.g, e.nx, e.ny, e.nstk + 1), e.nx, e.ny, ier);
    if (ier != 0) return Next::Level;
    ++e.nstk;
    STKLBL.CSTKLB[std::size_t(e.nstk - 1)] = name;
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
    if (fits) GRDGET("HGHT", slots_from(e.g, e.nx, e.ny, e.nstk + 1), e.nx, e.ny, ier);
    fs.CLVL1 = l1;
    fs.CLVL2 = l2;
    fs.LVLOP = op;
    if (!fits) return Next::Level;
    if (ier != 0) return push_fetch(e, "THCK", "THCK");
    ++e.nstk;
    STKLBL.CSTKLB[std::size_t(e.nstk - 1)] = "THCK";
    return Next::Word;
}

// "EREL": the wind on top in the frame of the section point (its parallel
// of latitude, XSROT).
Next point_frame(Eval& e) {
    if (e.nstk < 2) {
        const char* text = "  ----------  TOO FEW ARRAY FOR XREL ----------";
        WTZLVLN(0, text);
        runlog(text);
        return Next::Level;
    }
    const auto& r = SECTN.XSROT;
    ROTATE(e.slot(e.nstk - 1), e.slot(e.nstk), e.nx, e.ny, r[0], r[1], r[2], r[3]);
    return Next::Word;
}

// The evaluator's own words; nullopt hands the word to the chain.
std::optional<Next> own_word(Eval& e, int32_t j, const Word& w) {
    auto& ps = PLTSTAT;
    if (j == 1 && (w == "XLBL" || w == "XLBB")) return Next::Word;
    if (j == 1 && w == "CONT") return Next::Level;
    if (w == "LAST") {
        e.reused = true;
        e.nstk = g_kept.last_depth;
        return Next::Word;
    }
    if (is_lst_digit(w)) {
        e.reused = true;
        e.nstk = w[3] - '0';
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
        ACONST(e.slot(e.nstk + 1), e.nx, e.ny, e.values[lv]);
        ++e.nstk;
        STKLBL.CSTKLB[std::size_t(e.nstk - 1)] = w;
        return Next::Word;
    }
    return std::nullopt;
}

Next from_chain(SectionWordResult r) {
    switch (r) {
    case SectionWordResult::Done: return Next::Word;
    case SectionWordResult::LevelFails: return Next::Level;
    case SectionWordResult::StatementEnds: return Next::Statement;
    case SectionWordResult::SetupEnds: return Next::Setup;
    case SectionWordResult::ErrorEnd: return Next::Error;
    }
    return Next::Level;
}

// Word j down the chain of the interpreter.
Next chain_word(Eval& e, int32_t j, const Word& w) {
    auto& fs = FLDSPEC;
    SectionWordCall c;
    c.words = e.words;
    c.delims = e.delims;
    c.nw = e.nw;
    c.i = j;
    c.cword = w;
    c.t = e.it;
    c.k = e.k;
    c.ntimes = e.ntim;
    c.g = e.g;
    c.nx = e.nx;
    c.ny = e.ny;
    c.nstk = e.nstk;
    c.cdopt = e.cdopt;
    c.cvopt = e.cvopt;
    c.lblsw = e.lblsw;
    c.empty_msg = e.pending;
    c.icolor_entry = e.colour_entry;
    // The thermal wind of a time section is that of the 1000-500 hPa layer.
    const bool fixed_layer = w == "TWND";
    const Word l1 = fs.CLVL1, l2 = fs.CLVL2;
    const int16_t op = fs.LVLOP;
    if (fixed_layer) {
        fs.CLVL1 = "1000";
        fs.CLVL2 = " 500";
        fs.LVLOP = 4;
    }
    const SectionWordResult r = section_word(c);
    if (fixed_layer) {
        fs.CLVL1 = l1;
        fs.CLVL2 = l2;
        fs.LVLOP = op;
    }
    e.nstk = std::clamp<int32_t>(c.nstk, 0, std::min(kStackLabels, slot_count(e.g, e.nx, e.ny)));
    e.nskip = c.nskip;
    e.cdopt = c.cdopt;
    e.cvopt = c.cvopt;
    e.lblsw = c.lblsw;
    e.pending = c.empty_msg;
    return from_chain(r);
}

// The settings reset at an "&" inside the statement: what follows it is a
// statement of its own, evaluated on an empty stack in the next colour.
void inner_separator(Eval& e) {
    auto& fs = FLDSPEC;
    e.cdopt = "MXN ";
    e.lblsw = 1;
    e.nstk = 0;
    if (!g_kept.cisv) PLTSTAT.CINTU = 0.0f;
    CLRSTY.LSTYLE = 0;
    fs.LVLOP = 0;
    fs.TIMOP = 0;
    PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR + 1);
}

// The words of one time and level, from the last to the first.
Next level_words(Eval& e) {
    e.nskip = 0;
    for (int32_t j = e.nw; j >= 1; --j) {
        LBLIDS.ILBID3 = j;
        LBLIDS.ILBID4 = e.nw;
        if (e.delim(j) == "&" && e.it == 1) {
            if (j == e.nw) {
                if (e.k == 1) PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR + 1);
            } else {
                inner_separator(e);
            }
        }
        if (e.nskip > 0) {
            --e.nskip;
            continue;
        }
        const Word w = e.word(j);
        const std::optional<Next> own = own_word(e, j, w);
        const Next r = own ? *own : chain_word(e, j, w);
        if (r != Next::Word) return r;
    }
    return Next::Word;
}

// The per-statement settings back to their defaults.
void statement_end() {
    auto& fs = FLDSPEC;
    fs.LVLOP = 0;
    fs.TIMOP = 0;
    if (!g_kept.cisv) PLTSTAT.CINTU = 0.0f;
    DRWLIM.VMN = kNoLowLimit;
    DRWLIM.VMX = kNoHighLimit;
    CLRSTY.LSTYLE = 0;
    CLRSTY.ISGN = 0;
    PLTSTAT.LFMT = 0;
    fs.CLVL = RUNSET.CLVLP;
    fs.IFHR = RUNSET.IFHRP;
}

void error_end(Eval& e, int32_t& status) {
    if (e.pending != 0) WTZLVMSG(e.pending, " ", 0, 0);
    status = kStatusError;
    g_kept.last_depth = 0;
    CLBLFLG();
    CTMPLBL();
    if (e.delim(e.nw) == "&") PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR - 1);
    statement_end();
}

void log_statement(Eval& e) {
    runlog(" WRITE COMMAND SET");
    std::string rec = " ";
    for (int32_t p = 1; p <= kLineWords; ++p) {
        rec += e.word(p).view();
        if (p < kLineWords) rec += e.delim(p).view();
    }
    runlog(rec);
}

// One statement of the overlay sets (WORDS 1 .. NW). False when it ended
// the set-up.
bool run_statement(Eval& e, int32_t& status) {
    auto& fs = FLDSPEC;
    auto& rs = RUNSET;
    auto& sec = SECTN;
    auto& ps = PLTSTAT;

    fs.LVLOP = 0;
    fs.TIMOP = 0;
    STKLBL = StkLbl{};
    e.colour_entry = ps.ICOLOR;
    const Word w1 = e.word(1);
    if (w1 == "OLAY") e.delim(e.nw) = "&";
    if (e.delim(e.nw) != "&") ps.ICOLOR = 0;
    if (w1 == "SLIN") {
        // Single-contour mode: the value in word 2; nothing more is drawn.
        DIAGSET.LONECT = true;
        int32_t v = 0;
        io::read_i(e.word(2).view(), v);
        DIAGSET.ONECTV = float(v);
        ps.ICOLOR = int16_t(ps.ICOLOR - 1);
        return false;
    }

    const Word last = e.word(e.nw);
    const bool reuse = last == "LAST" || is_lst_digit(last);
    e.ntim = std::clamp<int32_t>(rs.NTIM, 1, int32_t(rs.TIM.size()));
    const int32_t nlev = std::clamp<int32_t>(sec.NLEV, 1, kMaxTimeSectionLevels);
    int32_t moved = 0;  // levels that reached the section grid
    int32_t depth = 0;  // grids at the last such level

    for (e.it = 1; e.it <= e.ntim; ++e.it) {
        LBLIDS.ILBID1 = e.it;
        int32_t point = 1;  // with one time only, the first column
        if (sec.NTIMES != 1) {
            fs.IFHR = rs.TIM[std::size_t(e.it - 1)];
            fs.TIMOP = 0;
            point = e.it;
        }
        for (e.k = 1; e.k <= nlev; ++e.k) {
            LBLIDS.ILBID2 = e.k;
            if (sec.NLEV != 1) {
                fs.CLVL = rs.PLVL[std::size_t(e.k - 1)];
                fs.LVLOP = 0;
                e.nstk = 0;
            }
            if (e.it == 1 && e.k == 1) {
                if (!reuse) clear_section_grid();
                log_statement(e);
            }
            const Next r = level_words(e);
            if (r == Next::Setup) return false;
            if (r == Next::Statement) {
                statement_end();
                return true;
            }
            if (r == Next::Error) {
                error_end(e, status);
                return true;
            }
            status = 0;
            if (r == Next::Word && !e.reused) {
                if (sec.NLEV != 1 && e.nstk >= 1) {
                    XSCOUT(e.slot(1), e.nx, e.ny, XSCOM.XSPTX, XSCOM.XSPTY, e.n.xsncol,
                           e.n.xsnuse, point, point, e.k, section_half(1));
                    if (e.nstk >= 2)
                        XSCOUT(e.slot(2), e.nx, e.ny, XSCOM.XSPTX, XSCOM.XSPTY, e.n.xsncol,
                               e.n.xsnuse, point, point, e.k, section_half(2));
                }
                ++moved;
                depth = e.nstk;
            }
            if (w1 == "XLBB") break;  // one bottom-axis value per time column
            if (w1 != "XLBL") {
                BLZLVLN(0);
                CUZLVLN(0);
            }
        }
        if (w1 == "XLBL") break;  // the column of the latest hour only
    }

    // The draw stage.
    if (e.reused) {
        // The grids of the previous statement are in the section grid.
    } else if (moved == 0) {
        error_end(e, status);
        return true;
    } else {
        e.nstk = depth;
    }
    if (e.nstk < 1) {
        error_end(e, status);
        return true;
    }
    draw_section_grid(e.nstk, w1, e.cdopt, e.cvopt, e.n, 'T', e.slot(1), e.nx, e.ny);
    fs.CLVL = rs.CLVLP;
    fs.IFHR = rs.IFHRP;
    g_kept.last_depth = e.nstk;
    statement_end();
    return true;
}

// Puts one set into the statement arrays; NW the last non-blank word.
void load_statement(std::span<Word> words, std::span<Delim> delims, int32_t& nw,
                    std::span<const Word> set_words, Delim last_delim) {
    for (auto& w : words) w = Word::blanks();
    for (auto& d : delims) d = Delim::blanks();
    nw = 0;
    const std::size_t n = std::min({set_words.size(), words.size(), delims.size()});
    for (std::size_t p = 0; p < n; ++p) {
        words[p] = set_words[p];
        if (!words[p].blank()) nw = int32_t(p + 1);
    }
    if (nw > 0) delims[std::size_t(nw - 1)] = last_delim;
}

// One line of the user file as a statement: 16 words of four characters,
// each of the first 15 followed by its delimiter.
void load_line(std::span<Word> words, std::span<Delim> delims, int32_t& nw,
               std::string_view line) {
    for (auto& w : words) w = Word::blanks();
    for (auto& d : delims) d = Delim::blanks();
    nw = 0;
    const std::size_t n = std::min<std::size_t>({std::size_t(kLineWords), words.size(), delims.size()});
    for (std::size_t p = 0; p < n; ++p) {
        const std::size_t at = p * 5;
        if (at < line.size()) words[p] = Word(line.substr(at, 4));
        if (at + 4 < line.size() && p + 1 < std::size_t(kLineWords))
            delims[p] = Delim(line.substr(at + 4, 1));
        if (!words[p].blank()) nw = int32_t(p + 1);
    }
}

}  // namespace

bool evaluate_time_section_overlays(std::span<Word> words, std::span<Delim> delims,
                                    int32_t& nw, std::span<const Word>, std::span<const Delim>,
                                    std::span<float> g, int32_t nx, int32_t ny,
                                    const SectionGridSize& n, const LevelValues& values,
                                    int32_t& status) {
    const int u = unit::kShortText;
    Eval e{.words = words, .delims = delims, .g = g, .nx = nx, .ny = ny, .n = n, .values = values};
    auto run = [&]() {
        e.nw = nw;
        e.nstk = 0;
        e.nskip = 0;
        e.cdopt = "MXN ";
        e.cvopt = Word::blanks();
        e.lblsw = 1;
        e.pending = 0;
        e.reused = false;
        return run_statement(e, status);
    };
    for (int pass = 1; pass <= 2; ++pass) {
        if (io::open_text(u, kTimeSectionOverlayFile, io::Status::Old) == io::kOk) {
            status = 0;
            std::string line;
            while (io::read_line(u, line) == io::kOk) {
                load_line(words, delims, nw, line);
                if (nw == 0) continue;  // a blank line holds no statement
                if (!run()) {
                    io::close(u);
                    return false;
                }
            }
            io::close(u);
            nw = 0;
        } else {
            io::close(u);
            for (const BuiltinSet& set : kBuiltinSets) {
                std::array<Word, 5> sw{};
                for (std::size_t p = 0; p < sw.size(); ++p) sw[p] = Word(set.words[p]);
                load_statement(words, delims, nw, std::span<const Word>(sw).first(std::size_t(set.n)),
                               "&");
                if (!run()) return false;
            }
        }
    }
    return true;
}

void reset_time_section_overlays() { g_kept = Kept{}; }

}  // namespace zlv
