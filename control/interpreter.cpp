// DOIT: the first-word actions, the statement set-up, the passes over the
// section times and levels, the word loop with its dispatch chain, the plot
// stage hand-over, the failure path, the resets and the tail.
//
// Blocks: FLDSPEC (levels, hours, operators), SECTN and XSCOM (display
// mode, section array), RUNSET (level and time lists, CLVLP, IFHRP),
// PLTSTAT, DRWLIM, CLRSTY (per-statement plot settings), DIAGSET
// (ISHEARFLG, LFULG), STKLBL and LBLIDS (grid stack names, picture
// identifiers), DOITSV (what lasts between statements).
#include "control/interpreter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/constants.h"
#include "common/grid_stack.h"
#include "control/interpreter_internal.h"
#include "control/section_overlays.h"
#include "control/settings_words.h"
#include "diagnostics/grid_calculator.h"
#include "fields/display_state.h"
#include "fields/field_request.h"
#include "gridfile/field_listing.h"
#include "gridfile/map_aux_grids.h"
#include "platform/listio.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/display_window.h"
#include "plot/label_composition.h"
#include "plot/labels.h"
#include "plot/map_cache.h"
#include "plot/page_replay.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "plot/screen_text.h"
#include "sections/cross_section_setup.h"
#include "sections/section_drawing.h"
#include "sections/section_dump.h"
#include "sections/section_grid.h"
#include "sections/section_setup_steps.h"
#include "sections/time_section_setup.h"
#include "support/console.h"
#include "support/help.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

void tail_pen_line() {
    // The pen line along the bottom edge of the window, from its left to its
    // right edge in colour 0, ends every statement.
    PLOT(0.0f, 0.0f, kPenMove);
    SETCOLR(0);
    PLOT(1.0f, 0.0f, kPenDraw);
}

// Status codes of the word handlers (CMDSTAT).
constexpr int32_t kStatDone = 1000;
constexpr int32_t kStatEnd = 999;
constexpr int32_t kStatListing = 998;
constexpr int32_t kStatError = 900;
constexpr int32_t kStatTooFew = 1900;
constexpr int32_t kStatFailed = 11;  // DOIT's status for a failed statement

constexpr float kNoLowLimit = -9.0e31f;
constexpr float kNoHighLimit = 9.0e31f;

bool is_one_of(const Word& w, std::initializer_list<const char*> list) {
    for (const char* s : list)
        if (w == s) return true;
    return false;
}

bool is_cross_word(const Word& w) {
    return is_one_of(w, {"CROS", "CRSH", "CRSI", "XSCT", "XSCH", "XSCI", "XSTN", "XSTH", "XSTI"});
}
bool is_time_word(const Word& w) {
    return is_one_of(w, {"TIME", "TIMH", "TIMI", "TSCT", "TSCH", "TSCI", "TSTN", "TSTH", "TSTI"});
}

// "LST" followed by a digit 1 to 9.
bool is_lst_digit(const Word& w) { return w.starts_with("LST") && w[3] >= '1' && w[3] <= '9'; }

bool section_active() { return SECTN.NLEV != 1 || SECTN.NTIMES != 1; }

// ---- resets, tail, failure --------------------------------------------------

// The per-statement settings back to their defaults (end of a statement).
void resets() {
    auto& fs = FLDSPEC;
    fs.LVLOP = 0;
    fs.TIMOP = 0;
    if (!DOITSV.LCISV) PLTSTAT.CINTU = 0.0f;
    DOITSV.CDLMCN = Delim::blanks();
    DRWLIM.VMN = kNoLowLimit;
    DRWLIM.VMX = kNoHighLimit;
    CLRSTY.LSTYLE = 0;
    CLRSTY.ISGN = 0;
    PLTSTAT.LFMT = 0;
}

// The end of almost every statement: the section's level and hour back, and
// the pen line along the bottom edge of the window.
void tail() {
    if (section_active()) {
        FLDSPEC.CLVL = RUNSET.CLVLP;
        FLDSPEC.IFHR = RUNSET.IFHRP;
    }
    tail_pen_line();
}

// The failure path of the plan view (and of a section statement that could
// not be drawn): status 11, no stack for "LAST", labels dropped.
void failure_path(Statement& s) {
    s.ierr = kStatFailed;
    DOITSV.NSTKSV = 0;
    CLBLFLG();
    CTMPLBL();
    if (s.nw >= 1 && s.delim(s.nw) == "&") PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR - 1);
    resets();
    tail();
}

// The name after the first word when it is longer than four characters,
// else empty. The tokeniser runs a longer word on into the group to its
// left, its fifth character from the right taking that group's delimiter
// column, so a letter or digit as a delimiter marks it; the pieces are put
// together again for the message.
std::string overlong_name(Statement& s) {
    std::string name;
    bool overlong = false;
    for (int32_t k = 1; k <= s.nw; ++k) {
        if (k >= 2) {
            const std::string w = s.word(k).str();
            for (char c : w)
                if (c != ' ' && c != '\0') name += c;
        }
        const char d = s.delim(k)[0];
        if (std::isalnum(static_cast<unsigned char>(d))) {
            name += d;
            overlong = true;
        }
    }
    return overlong ? name : std::string();
}

void show_empty_stack(const Statement& s) {
    if (s.empty_msg != 0) WTZLVMSG(s.empty_msg, " ", 0, 0);
}

// "HELP", "HLPX" as word 1: alone, the help menu and then the fields of the
// open file (work space in the slot above the last plot stage's stack);
// with a second word, its description ("HELP") or its detailed help.
void help_words(Statement& s, const Word& w1, const Word& w2) {
    if (!w2.blank()) {
        if (w1 == "HELP") {
            HLPC(w2);
        } else {
            HLPX(w2);
        }
        return;
    }
    HELP();
    const int64_t at = int64_t(std::max<int32_t>(DOITSV.NSTKSV, 0)) * int64_t(s.nx) * int64_t(s.ny);
    int32_t ier = 0;
    if (at >= 0 && at < int64_t(s.g.size())) MGRDLST(s.g.subspan(std::size_t(at)), ier);
}

// ---- the statements of a section frame ------------------------------------------

// A statement drawn on the section frame, as it was given, so that the
// frame can be drawn again lower when its label lines reach the section.
struct FrameStatement {
    std::vector<Word> words, lwords;
    std::vector<Delim> delims, ldelims;
    int32_t nw = 0;
    int32_t ierr_entry = 0;
    int16_t icolor_entry = 0;  // its colour as it began (statements between may have moved it)
};
struct SectionFrame {
    std::vector<FrameStatement> drawn;  // since the frame started
    int32_t rows_due = 0;               // text rows the labels need, above the frame's
    bool again = false;                 // the frame is being drawn again
};
SectionFrame& section_frame() {
    static SectionFrame f;
    return f;
}

// After a statement drawn in a section: kept with the frame's statements
// (a new frame starts them anew), and the label rows it left in use.
void note_frame_statement(const Statement& s) {
    SectionFrame& f = section_frame();
    if (f.again) return;
    if (PLTSTAT.NPLOT <= 1) f.drawn.clear();  // the statement started a new frame
    FrameStatement k;
    k.words.assign(s.words.begin(), s.words.end());
    k.delims.assign(s.delims.begin(), s.delims.end());
    k.lwords.assign(s.lwords.begin(), s.lwords.end());
    k.ldelims.assign(s.ldelims.begin(), s.ldelims.end());
    k.nw = s.nw;
    k.ierr_entry = s.ierr_entry;
    k.icolor_entry = s.icolor_entry;
    f.drawn.push_back(std::move(k));
    // Label lines beyond the rows the frame lies below: drawn again lower,
    // unless the frame lies low enough already.
    const int32_t rows = next_label_row();
    if (rows > section_text_rows() && section_frame_lower_below(rows, DOITSV.XSNCOL, DOITSV.XSNROW))
        f.rows_due = rows;
}

// ---- statement set-up -------------------------------------------------------

// The plan switch: back from a section (or staying) in the plan view.
void plan_switch(Statement& s, bool area) {
    auto& sec = SECTN;
    const bool xs_or_ts = sec.NLEV != 1 || sec.NTIMES != 1;
    if (xs_or_ts) FLDSPEC.CLVL = RUNSET.CLVLP;
    if (sec.NTIMES != 1) FLDSPEC.IFHR = RUNSET.IFHRP;
    if (!xs_or_ts) PLTSTAT.ICOLOR = s.icolor_entry;
    sec.NLEV = 1;
    sec.NTIMES = 1;
    RUNSET.NTIM = 1;
    sec.AREACH = area;
    XSCOM.CDSPMD = "M";
    sec.MAPRDR = false;
    sec.IDSPMD = 1;
    if (xs_or_ts) {
        restore_plan_view_statistics();
        SETQCN(990.0f, 990.0f, 990.0f, s.ierr);
        // The window still shows the section: the next plan-view plot,
        // an overlay too, starts its frame on the map background.
        request_new_frame();
        s.nx = GRDFILE.NX;
        s.ny = GRDFILE.NY;
    }
    sec.AREACH = false;
    section_frame().drawn.clear();
    section_frame().rows_due = 0;
}

// The time and layer operators: "TMAV HGHT" becomes
// "TMAV HGHT FHR2 HGHT FHR1", so that the operand is fetched for hour 1,
// then for hour 2, and the operator combines the two grids. False when the
// expanded statement would not fit the caller's arrays.
bool expand_operators(Statement& s) {
    const int32_t cap = std::min<int32_t>(
        {int32_t(s.words.size()), int32_t(s.delims.size()), kMaxStatementWords});
    for (int32_t i = s.nw; i >= 1; --i) {
        const Word w = s.word(i);
        if (!is_layer_or_time_operator(w)) continue;
        const int32_t n = s.nw;
        const int32_t last = 2 * n - i + 2;
        if (last > cap) return false;
        const bool layer = w.starts_with("LY");
        const Delim end_delim = s.delim(n);
        s.word(n + 1) = layer ? "LVL2" : "FHR2";
        for (int32_t p = n + 2; p <= last; ++p) s.word(p) = s.word(p - (n + 1 - i));
        s.word(last) = layer ? "LVL1" : "FHR1";
        for (int32_t p = n; p < last; ++p) s.delim(p) = Delim::blanks();
        s.delim(last) = end_delim;
        s.nw = last;
    }
    return true;
}

// The statement record of the run log: a blank, 15 groups of a word and its
// delimiter, then word 16.
void log_statement(Statement& s) {
    runlog(" WRITE COMMAND SET");
    std::string rec = " ";
    for (int32_t p = 1; p <= kLineWords; ++p) {
        const bool have = p <= int32_t(s.words.size());
        rec += have ? s.word(p).str() : std::string(4, ' ');
        if (p < kLineWords) rec += (p <= int32_t(s.delims.size())) ? s.delim(p).str() : " ";
    }
    runlog(rec);
}

void section_banner(const Statement& s) {
    for (int n = 0; n < 5; ++n) runlog(std::string(53, '*'));
    io::ListLine line;
    line << "DOIT: IEND 1 = " << s.nw;
    runlog(line.str());
}

// The progress line of a section pass.
void progress_line() {
    std::string text = "  PROCESSING LEVEL ";
    text += FLDSPEC.CLVL.str();
    text += " -- FOR TIME";
    text += io::fmt_i(FLDSPEC.IFHR, 4);
    show_progress(0, text);
}

// ---- the word loop ------------------------------------------------------------

// The plot stage at an "&" inside the statement: draw what is on the stack
// and go on with the statement to its left on an empty stack.
bool inner_plot_stage(Statement& s) {
    if (s.nstk <= 0) {
        show_empty_stack(s);
        return false;
    }
    plan_drawing(s);
    WRTLBL(s.lblsw, s.lwords, s.ldelims, kLabelCommandWords, 0.0f, 0.0f, 0.0f, 0.0f);
    DOITSV.CDLMCN = Delim::blanks();
    s.lblsw = 1;
    DOITSV.NSTKSV = s.nstk;
    s.cdopt = "MXN ";
    s.nstk = 0;
    if (!DOITSV.LCISV) PLTSTAT.CINTU = 0.0f;
    CLRSTY.LSTYLE = 0;
    FLDSPEC.LVLOP = 0;
    FLDSPEC.TIMOP = 0;
    PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR + 1);
    return true;
}

// The words the calculator pushes, with the grids they add.
int32_t calculator_push(const Word& w) {
    if (w == "ZERO" || w == "SCPY") return 1;
    if (w == "VCPY") return 2;
    return 0;
}

// The dispatch chain for the word s.cword (word s.i).
WordOutcome dispatch(Statement& s) {
    if (s.i == 1 && (s.cword == "XLBL" || s.cword == "XLBB")) return WordOutcome::Done;

    if (WordOutcome o = early_words(s); o != WordOutcome::NotTaken) return o;

    s.empty_msg = 205;
    if (s.i > 1)
        if (WordOutcome o = number_stage(s); o != WordOutcome::NotTaken) return o;

    int32_t cmdstat = 0;
    FLGSET(s.g, s.nx, s.ny, s.nstk, s.words, s.delims, s.i, s.nskip, cmdstat);
    if (cmdstat == kStatError) return WordOutcome::Fail;
    if (cmdstat == kStatEnd) {
        PLTSTAT.ICOLOR = s.icolor_entry;
        return WordOutcome::EndTail;
    }
    if (cmdstat == kStatDone) {
        if (s.nstk == 0 && s.i - s.nskip <= 1) return WordOutcome::EndTail;
        return WordOutcome::Done;
    }

    if (int32_t more = calculator_push(s.cword); more > 0 && !stack_room(s, more, s.cword.view()))
        return WordOutcome::Fail;
    int32_t calc = 0;
    GCMDS(s.g, s.nx, s.ny, s.nstk, s.cword, calc, STKLBL.CSTKLB);
    if (calc == kStatListing) {
        s.ierr = kStatListing;
        return WordOutcome::EndResets;
    }
    if (calc == kStatDone) return WordOutcome::Done;
    if (calc == kStatTooFew) return WordOutcome::Fail;

    if (WordOutcome o = late_words(s); o != WordOutcome::NotTaken) return o;

    return fetch_word(s, s.cword);
}

enum class PassEnd { Completed, Failed, ContPass, EndTail, EndResets, EndNoTail, Restart };

PassEnd word_loop(Statement& s) {
    auto& ids = LBLIDS;
    for (s.i = s.nw; s.i >= 1; --s.i) {
        s.cword = s.word(s.i);
        DOITSV.CWORD = s.cword;
        CCHSUB(s.cword, s.ch, s.vals);
        ids.ILBID3 = s.i;

        // Pass 1: the delimiter.
        s.ierr = 0;
        if (s.t == 1 && s.delim(s.i) == "&") {
            if (s.i == s.nw) {
                if (s.k == 1) PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR + 1);
            } else if (!inner_plot_stage(s)) {
                return PassEnd::Failed;
            }
        }

        // Pass 2: the word itself, unless a word to its right took it.
        s.ierr = 0;
        if (s.nskip > 0) {
            --s.nskip;
            continue;
        }
        const WordOutcome o = dispatch(s);
        switch (o) {
        case WordOutcome::NotTaken:
        case WordOutcome::Done:
            break;
        case WordOutcome::Fail: return PassEnd::Failed;
        case WordOutcome::EndTail: return PassEnd::EndTail;
        case WordOutcome::EndResets: return PassEnd::EndResets;
        case WordOutcome::EndNoTail: return PassEnd::EndNoTail;
        case WordOutcome::PassLikeFail: return PassEnd::ContPass;
        case WordOutcome::Restart: return PassEnd::Restart;
        }
        if (s.nstk < 0 || s.nstk > s.capacity()) {
            // A handler left a depth the stack cannot hold: refuse the rest.
            std::string text = " ---- STACK DEPTH OUT OF RANGE AFTER " + s.cword.trimmed() + " ----";
            WTZLVLN(0, text);
            runlog(text);
            s.nstk = std::clamp(s.nstk, 0, s.capacity());
            return PassEnd::Failed;
        }
    }
    return PassEnd::Completed;
}

// ---- the end of the statement -----------------------------------------------

void plan_end_stage(Statement& s) {
    if (s.nstk <= 0) {
        show_empty_stack(s);
        failure_path(s);
        return;
    }
    plan_drawing(s);
    save_picture();
    WRTLBL(s.lblsw, s.lwords, s.ldelims, kLabelCommandWords, 0.0f, 0.0f, 0.0f, 0.0f);
    DOITSV.CDLMCN = Delim::blanks();
    DOITSV.NSTKSV = s.nstk;
    resets();
    tail();
}

// A section statement whose fields were found at one level of the section
// only, or (time section) at one of its hours only, would draw one row or
// column of values on the whole frame, that is no contour: it is refused
// with the level or hour (the run log's NOT FOUND lines name the others).
bool found_at_one_level_or_hour(Statement& s) {
    const auto& rs = RUNSET;
    if (s.first() == "XLBL" || s.first() == "XLBB") return false;
    std::string why;
    if (SECTN.NLEV >= 2 && s.levels_done != 0 && (s.levels_done & (s.levels_done - 1)) == 0) {
        const int32_t k = std::clamp<int32_t>(s.last_level_done, 1, int32_t(rs.PLVL.size()));
        std::string level = rs.PLVL[std::size_t(k - 1)].trimmed();
        level.erase(0, std::min(level.find_first_not_of(' '), level.size()));
        why = "A SECTION NEEDS ITS FIELDS AT TWO LEVELS OR MORE - THE FIELDS WERE FOUND AT LEVEL " + level + " ONLY";
    } else if (SECTN.NTIMES != 1 && rs.NTIM >= 2 && s.times_done == 1) {
        const int32_t t = std::clamp<int32_t>(s.last_time_done, 1, int32_t(rs.TIM.size()));
        why = "A TIME SECTION NEEDS AT LEAST TWO FORECAST HOURS - THE FIELDS WERE FOUND AT HOUR " +
              std::to_string(rs.TIM[std::size_t(t - 1)]) + " ONLY";
    } else {
        return false;
    }
    const std::string text = " ---- " + why + " ----";
    WTZLVLN(0, text);
    runlog(text);
    return true;
}

void section_end_stage(Statement& s) {
    if (!s.last_used) {
        if (s.passes_done == 0 || found_at_one_level_or_hour(s)) {
            failure_path(s);
            return;
        }
        s.nstk = s.pass_depth;
    } else {
        s.nstk = s.last_depth;
    }
    s.ierr = 0;
    if (s.nstk <= 0) {
        show_empty_stack(s);
        failure_path(s);
        return;
    }
    const auto& sv = DOITSV;
    const SectionGridSize size{sv.XSNPT, sv.XSNUSE, sv.XSNCOL, sv.XSNROW};
    const std::span<float> scratch =
        s.slots() > s.nstk ? s.slot(s.nstk + 1) : std::span<float>{};
    dump_section(s.words, s.delims, s.nw, s.nstk, size, SECTN.NTIMES != 1 ? 'T' : 'X', s.nx,
                 s.ny);
    draw_section_grid(s.nstk, s.first(), s.cdopt, s.cvopt, size,
                      SECTN.NTIMES != 1 ? 'T' : 'X', scratch, s.nx, s.ny);
    FLDSPEC.CLVL = RUNSET.CLVLP;
    FLDSPEC.IFHR = RUNSET.IFHRP;
    const auto& sec = SECTN;
    if (sec.NTIMES != 1) {
        const int32_t last = std::clamp<int32_t>(sec.NTIMES, 1, int32_t(RUNSET.TIM.size()));
        WRTLBL(s.lblsw, s.lwords, s.ldelims, kLabelCommandWords, sec.TLAT, sec.TLON,
               float(RUNSET.TIM[0]), float(RUNSET.TIM[std::size_t(last - 1)]));
    } else {
        WRTLBL(s.lblsw, s.lwords, s.ldelims, kLabelCommandWords, sec.XLAT1, sec.XLON1,
               sec.XLAT2, sec.XLON2);
    }
    note_frame_statement(s);
    DOITSV.CDLMCN = Delim::blanks();
    DOITSV.NSTKSV = s.nstk;
    resets();
    tail();
}

// The end of a section pass: slot 1 interpolated to the section points
// into the level's row of the section grid, slot 2 into its second half.
void section_pass_out(Statement& s) {
    const auto& sv = DOITSV;
    const auto& xs = XSCOM;
    if (s.nstk < 1) return;
    XSCOUT(s.slot(1), s.nx, s.ny, xs.XSPTX, xs.XSPTY, sv.XSNCOL, sv.XSNUSE, sv.XSPT1, sv.XSPT2,
           s.k, section_half(1));
    if (s.nstk > 1)
        XSCOUT(s.slot(2), s.nx, s.ny, xs.XSPTX, xs.XSPTY, sv.XSNCOL, sv.XSNUSE, sv.XSPT1,
               sv.XSPT2, s.k, section_half(2));
}

// The passes over the section times and levels, then the end of the
// statement. True when a file switch under a section asks for the
// statement to start again at the display-mode step.
bool run_passes(Statement& s) {
    auto& sec = SECTN;
    auto& rs = RUNSET;
    auto& fs = FLDSPEC;
    if (!sec.TSDEF) rs.NTIM = 1;
    const int32_t ntim = std::clamp<int32_t>(rs.NTIM, 1, int32_t(rs.TIM.size()));
    const int32_t nlev = std::clamp<int32_t>(sec.NLEV, 1, int32_t(rs.PLVL.size()));
    const bool in_section = s.in_section();
    const bool pv_layer = (sec.XSDEF || sec.TSDEF) &&
                          is_section_pv_word(s.first());
    const Word last_word = s.word(s.nw);
    bool expanded = false;

    for (s.t = 1; s.t <= ntim; ++s.t) {
        for (s.k = 1; s.k <= nlev; ++s.k) {
            LBLIDS.ILBID1 = s.t;
            if (sec.NTIMES != 1) {
                fs.IFHR = rs.TIM[std::size_t(s.t - 1)];
                DOITSV.XSPT1 = DOITSV.XSPT2 = s.t;
                fs.TIMOP = 0;
            }
            LBLIDS.ILBID2 = s.k;
            if (sec.NLEV != 1) fs.CLVL = rs.PLVL[std::size_t(s.k - 1)];
            if (pv_layer) {
                if (s.k == nlev) continue;
                fs.CLVL1 = rs.PLVL[std::size_t(s.k - 1)];
                fs.CLVL2 = rs.PLVL[std::size_t(s.k)];
            }
            fs.LVLOP = 0;
            if (in_section) s.nstk = 0;
            s.start_level = fs.CLVL;
            s.nskip = 0;

            if (s.t == 1 && s.k == 1 && in_section) {
                section_banner(s);
                const bool reuse = (last_word == "LAST" || is_lst_digit(last_word)) &&
                                   s.ierr_entry != 1;
                if (!reuse) XSCOM.XSDAT.fill(kMissingField);
            }

            // Screen and label text as the statement.
            const Word w1 = s.first();
            if (w1 == "TEXT" || w1.starts_with("TXT") || w1.starts_with("LTX")) {
                if (w1 == "TEXT") {
                    SCRNTXT("TXT", 1, s.words, s.delims, s.nw);
                } else {
                    SCRNTXT(w1.view().substr(0, 3), char_value(w1[3]), s.words, s.delims, s.nw);
                }
                tail();
                return false;
            }

            if (!expanded) {
                // Once per statement: a second pass would expand the copies again.
                expanded = true;
                if (!expand_operators(s)) {
                    std::string text = " ---- STATEMENT TOO LONG AFTER EXPANSION (" +
                                       std::to_string(std::min<int32_t>(
                                           {int32_t(s.words.size()), kMaxStatementWords})) +
                                       " WORDS) ----";
                    WTZLVLN(0, text);
                    runlog(text);
                    failure_path(s);
                    return false;
                }
                LBLIDS.ILBID4 = s.nw;
                log_statement(s);
            }

            const PassEnd end = word_loop(s);
            switch (end) {
            case PassEnd::Completed:
                s.ierr = 0;
                if (in_section) {
                    section_pass_out(s);
                    ++s.passes_done;
                    s.pass_depth = s.nstk;
                    if (s.t != s.last_time_done) {
                        ++s.times_done;
                        s.last_time_done = s.t;
                    }
                    if (s.k >= 1 && s.k <= 32) s.levels_done |= uint32_t(1) << (s.k - 1);
                    s.last_level_done = s.k;
                    if (w1 == "XLBB") {
                        s.k = nlev;  // the remaining levels of this time step are skipped
                        continue;
                    }
                    progress_line();
                }
                break;
            case PassEnd::Failed:
            case PassEnd::ContPass:
                if (!in_section) {
                    failure_path(s);
                    return false;
                }
                s.ierr = 0;
                progress_line();
                break;
            case PassEnd::EndTail:
                tail();
                return false;
            case PassEnd::EndResets:
                resets();
                tail();
                return false;
            case PassEnd::EndNoTail:
                return false;
            case PassEnd::Restart:
                return true;
            }
        }
        if (s.first() == "XLBL") break;
    }

    if (sec.NLEV == 1) {
        plan_end_stage(s);
    } else {
        section_end_stage(s);
    }
    return false;
}


// The display-mode step of word 1: section set-ups and the plan switch.
// True when the statement is finished here.
bool display_mode(Statement& s) {
    int32_t status = 0;
    if (is_cross_word(s.first()) || is_time_word(s.first())) {
        const bool cross = is_cross_word(s.first());
        // A new frame: laid out for one statement's label lines, unless it
        // is the frame drawn again lower for the lines in use.
        if (!section_frame().again) {
            reset_section_text_rows();
            section_frame().drawn.clear();
            section_frame().rows_due = 0;
        }
        if (cross) {
            auto& sv = DOITSV;
            const CrossSectionRequest r{.words = s.words, .delims = s.delims, .nwords = s.nw,
                                        .lwords = s.lwords, .ldelims = s.ldelims, .g = s.g,
                                        .nx = s.nx, .ny = s.ny, .xsnpt = sv.XSNPT,
                                        .xsnuse = sv.XSNUSE, .xsncol = sv.XSNCOL,
                                        .xspt1 = sv.XSPT1, .xspt2 = sv.XSPT2, .xsnrow = sv.XSNROW,
                                        .nw = s.nw, .ierr = status};
            set_up_cross_section(r);
        } else {
            auto& sv = DOITSV;
            const TimeSectionRequest r{.words = s.words, .delims = s.delims, .nwords = s.nw,
                                       .lwords = s.lwords, .ldelims = s.ldelims, .g = s.g,
                                       .nx = s.nx, .ny = s.ny, .xsncol = sv.XSNCOL,
                                       .xsnuse = sv.XSNUSE, .xsnrow = sv.XSNROW, .nw = s.nw,
                                       .ierr = status};
            set_up_time_section(r);
        }
        if (status == 1) {
            s.ierr = 0;
            tail();
            return true;
        }
        if (status == 2) {
            s.ierr = 0;
            plan_switch(s, false);
            tail();
            return true;
        }
        s.ierr = status;
        // Nothing left to evaluate (the overlay file read to its end, or an
        // early end of the set-up): the statement ends here.
        if (s.first() == (cross ? "CROS" : "TIME") || s.nw < 1) {
            tail();
            return true;
        }
        return false;
    }
    if (s.first() == "PLAN" || s.first() == "AREA") {
        const bool area = s.first() == "AREA";
        plan_switch(s, area);
        if (!area) {
            tail();
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- shared checks -------------------------------------------------------------

bool Statement::in_section() const { return SECTN.NLEV != 1 || SECTN.NTIMES != 1; }

bool stack_room(Statement& s, int32_t more, std::string_view word) {
    if (s.nstk + more <= s.capacity()) return true;
    std::string text = " ---- STACK FULL (";
    text += std::to_string(s.capacity());
    text += " GRIDS) - ";
    text += word;
    text += " NOT EVALUATED ----";
    WTZLVLN(0, text);
    runlog(text);
    return false;
}

bool stack_holds(Statement& s, int32_t need) { return stack_holds(s, need, s.cword); }

bool stack_holds(const Statement& s, int32_t need, const Word& word) {
    if (s.nstk >= need) return true;
    const std::string text = " " + word.trimmed() + ": TOO FEW GRIDS ON THE STACK - NEEDS " +
                             std::to_string(need) + ", HAS " + std::to_string(std::max(s.nstk, 0));
    WTZLVLN(0, text);
    runlog(text);
    return false;
}

void report_not_found(const Word& code, const Word& level, int32_t hour) {
    const std::string text = not_found_line(code, level, hour);
    WTZLVLN(0, text);
    runlog(text);
}

bool word_number(const Word& w, float& value) {
    std::string_view v = w.view();
    while (!v.empty() && (v.front() == ' ' || v.front() == '\0')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
    if (v.empty()) return false;
    std::size_t p = 0;
    bool negative = false;
    if (v[0] == '+' || v[0] == '-') {
        negative = v[0] == '-';
        p = 1;
    }
    bool digits = false, point = false;
    float whole = 0.0f, scale = 1.0f;
    for (; p < v.size(); ++p) {
        const char c = v[p];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                scale *= 0.1f;
                whole += float(c - '0') * scale;
            } else {
                whole = whole * 10.0f + float(c - '0');
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    value = negative ? -whole : whole;
    return true;
}

bool is_layer_or_time_operator(const Word& w) {
    return is_one_of(w, {"TMTN", "TMAV", "TMSM", "TMDF", "LYAV", "LYDF", "LYSM"});
}

bool is_section_pv_word(const Word& w) {
    return is_one_of(w, {"PVSA", "PVEA", "PVAA", "PVTS", "PVTE", "PVTA", "IPVO", "IPVA"});
}

bool carried_out_without_section(const Word& w1) {
    if (w1.starts_with("FIL") || w1.starts_with("FI+") || w1.starts_with("FI-") || w1 == "SFIL") return true;
    return is_one_of(w1, {"XLVL", "THRS", "ULVL", "UTIM", "ALVL", "ATIM"});
}

void reset_interpreter_state() {
    DOITSV = DoitSaved{};
    section_frame() = SectionFrame{};
}

void draw_section_again_below_its_labels(std::span<float> g, int32_t& nx, int32_t& ny) {
    SectionFrame& f = section_frame();
    if (f.rows_due == 0 || f.again) return;
    const int32_t rows = f.rows_due;
    f.rows_due = 0;
    if (SECTN.NLEV == 1 && SECTN.NTIMES == 1) return;
    const std::vector<FrameStatement> drawn = f.drawn;
    set_section_text_rows(rows);
    runlog(" ---- THE SECTION IS DRAWN AGAIN BELOW ITS " + std::to_string(rows - 1) +
           " LABEL LINES ----");
    f.again = true;
    hold_section_dumps(true);
    // The background anew ("CROS" or "TIME" on the section's own
    // definition), then the frame's statements in their order.
    std::array<Word, kMaxStatementWords> words{};
    std::array<Delim, kMaxStatementWords> delims{};
    words.fill(Word::blanks());
    delims.fill(Delim::blanks());
    words[0] = SECTN.NTIMES != 1 ? "TIME" : "CROS";
    std::array<Word, kMaxStatementWords> lwords = words;
    std::array<Delim, kMaxStatementWords> ldelims = delims;
    int32_t ierr = 0;
    DOIT(words, delims, 1, lwords, ldelims, g, nx, ny, ierr);
    for (FrameStatement k : drawn) {
        ierr = k.ierr_entry;
        PLTSTAT.ICOLOR = k.icolor_entry;
        DOIT(k.words, k.delims, k.nw, k.lwords, k.ldelims, g, nx, ny, ierr);
    }
    hold_section_dumps(false);
    f.again = false;
    f.drawn = drawn;
}

// ---- DOIT -----------------------------------------------------------------------

void DOIT(std::span<Word> cmdgrp, std::span<Delim> dlmgrp, int32_t ncmgrp,
          std::span<Word> cmdlin, std::span<Delim> dlmlin, std::span<float> g, int32_t& nx,
          int32_t& ny, int32_t& ierr) {
    auto& sv = DOITSV;
    auto& fs = FLDSPEC;
    trace("doit", "start");

    // 1. Start.
    DIAGSET.ISHEARFLG = 0;
    if (!sv.started) {
        sv.started = true;
        LBLIDS.ILBID3 = 1;
        LBLIDS.ILBID4 = 1;
        gridscratch_open();
    }
    Statement s(ierr);
    s.words = cmdgrp;
    s.delims = dlmgrp.first(std::min(dlmgrp.size(), cmdgrp.size()));
    s.words = cmdgrp.first(s.delims.size());
    s.lwords = cmdlin;
    s.ldelims = dlmlin;
    s.g = g;
    s.nx = nx;
    s.ny = ny;
    s.ierr_entry = ierr;
    s.icolor_entry = PLTSTAT.ICOLOR;
    ierr = 0;
    s.nw = std::clamp<int32_t>(ncmgrp, 0, int32_t(s.words.size()));
    if (s.words.empty()) return;

    const Word w1 = s.first();
    const Word w2 = s.words.size() > 1 ? s.words[1] : Word::blanks();

    // 2. First words that end the call at once.
    if (is_one_of(w1, {"ANFA", "ANIM", "ANMA"})) {
        PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR - 1);
        return;
    }
    if (w1 == "FULG" || w1 == "NRMG") {
        DIAGSET.LFULG = (w1 == "FULG");
        SUBSET();
        return;
    }

    // 3. First words that end with the tail.
    if (w1 == "HELP" || w1 == "HLPX") {
        help_words(s, w1, w2);
        tail();
        return;
    }
    if (w1 == "POPT" || w1 == "LSVG" || w1 == "SVMP") {
        if (w1 == "POPT") SETPOPT(w2, 1);
        if (w1 == "LSVG") LSTSVG();
        if (w1 == "SVMP") LSDMAP(0);
        tail();
        return;
    }

    // 4. Statement set-up.
    fs.LVLOP = 0;
    fs.TIMOP = 0;
    s.nstk = sv.NSTKCN;
    sv.NSTKCN = 0;
    s.cdopt = "MXN ";
    STKLBL = StkLbl{};
    while (s.nw > 0 && s.word(s.nw).blank()) --s.nw;
    if (s.nw == 0) return;
    if (s.nstk > s.capacity()) s.nstk = s.capacity();
    if (w1 == "OLAY") s.delim(s.nw) = "&";
    if (s.delim(s.nw).blank()) s.delim(s.nw) = sv.CDLMCN;
    if (s.delim(s.nw) != "&") PLTSTAT.ICOLOR = 0;

    // A bitmap or page name is one word: a longer one would save under a
    // piece of it or fetch the rest as fields.
    if (is_one_of(w1, {"SAVS", "SAVE", "SAVM", "REST"})) {
        if (const std::string name = overlong_name(s); !name.empty()) {
            WTZLVMSG(118, w1.str() + " " + name, 0, DIAGSET.LAUTO ? 0 : 1);
            runlog(" " + w1.str() + " " + name + " - NAME LONGER THAN 4 CHARACTERS, NOTHING SAVED OR SHOWN");
            failure_path(s);
            return;
        }
    }

    // After a section refused in a batch run, the statements meant for it
    // are not drawn as plan views: the run log says so. A file switch and
    // the level and hour list words draw nothing and hold for what comes
    // after the way back: they are carried out.
    if (section_refusal_pending()) {
        if (is_cross_word(w1) || is_time_word(w1) || w1 == "PLAN" || w1 == "AREA") {
            clear_section_refusal();
        } else if (!carried_out_without_section(w1)) {
            std::string text = " STATEMENT NOT EVALUATED - NO SECTION (REFUSED ABOVE):";
            for (int32_t i = 1; i <= s.nw; ++i) text += " " + std::string(s.word(i).view());
            runlog(text);
            tail();
            return;
        }
    }

    // 5. Display mode, and 6 to 12. A file switch under a section starts the
    // statement again here, with its first word made "CROS" or "TIME"; the
    // switch refuses a second change, so this runs at most a few times.
    for (int round = 0; round < 3; ++round) {
        const bool finished = display_mode(s);
        // A section set-up or the return to the plan view sets up another
        // read window: the caller's grid size follows.
        nx = s.nx;
        ny = s.ny;
        if (finished) return;
        if (!run_passes(s)) break;
        s.word(1) = SECTN.NTIMES != 1 ? "TIME" : "CROS";
        s.nstk = 0;
    }
    trace("doit", "end");
}

}  // namespace zlv
