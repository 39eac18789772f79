// The command loop: one pass obtains a command line (typed, from the menu,
// or made up by the loop), acts on the words that concern the whole line,
// runs macro files line by line, and hands the statements of each line,
// from the last to the first, to alias expansion, the grid-file words and
// the statement interpreter.
#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "control/alias.h"
#include "control/animation.h"
#include "control/command_line.h"
#include "control/grid_words.h"
#include "control/interpreter.h"
#include "control/main_program.h"
#include "control/statement_refusals.h"
#include "control/word_rules.h"
#include "fields/display_state.h"
#include "gridfile/field_listing.h"
#include "gridfile/level_hour_lists.h"
#include "gridfile/map_aux_grids.h"
#include "menus/menu_loop.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/display_area.h"
#include "plot/page_replay.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "plot/printing.h"
#include "support/console.h"
#include "support/lost_writes.h"
#include "support/messages.h"
#include "support/refused_statements.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr int kUnitMacro = 26;
constexpr int kUnitCmdLog = 24;

// The prompt template: "?", fifteen groups of four underscores, five blanks.
std::string prompt_template() {
    std::string t = "?";
    for (int k = 0; k < 15; ++k) t += (k == 0 ? "" : " ") + std::string("____");
    t += "     ";
    return t;
}
const std::string kHint =
    " AFTER PROMPT (?)--INPUT 4 CHARACTER COMMANDS AND DELIMITERS,  MENU,  OR  EXIT ";

enum class Next { Common, EndPass };

bool first_is(const Word& w, std::string_view prefix) { return w.starts_with(prefix); }

void log_cmdrec(const LoopState& s, bool leading_blank) {
    std::string rec = cmdrec_text(s.CMDLIN, s.DLMLIN);
    runlog(leading_blank ? " " + rec : rec);
    runlog_flush();  // the line is on disk before it runs
}

// Writes the run log through when a line has run, however it ended.
struct FlushAtLineEnd {
    FlushAtLineEnd() = default;
    FlushAtLineEnd(const FlushAtLineEnd&) = delete;
    FlushAtLineEnd& operator=(const FlushAtLineEnd&) = delete;
    ~FlushAtLineEnd() { runlog_flush(); }
};

// Upper-cases a line unless its first word begins with "TXT" or "LTX".
void upper_case_line(LoopState& s) { upper_case_line(s.CMDLIN, s.DLMLIN); }

bool rest_blank(const LoopState& s, int from) {
    for (int k = from; k < kLineWords; ++k)
        if (!s.CMDLIN[std::size_t(k)].blank()) return false;
    return true;
}

// Printing is offered after a product, or between macro lines.
bool print_offered(bool between_lines) {
    const auto& p = PRTSET;
    if (p.POPTC == p.POPTL[1]) return true;
    return between_lines && p.POPTC == p.POPTL[4];
}

// ---- command mode ---------------------------------------------------------

Next command_mode_line(LoopState& s) {
    plat::text_set_color_rgb(kYellow);
    BLZLVLN(0);
    CUZLVLN(0);
    plat::text_write(prompt_template());
    if (s.NPASS == 2) {
        BLZLVLN(1);
        CUZLVLN(1);
        plat::text_write(kHint);
    }
    BLZLVLN(0);
    CUZLVLN(0);
    plat::text_write(prompt_template());
    ++s.NPASS;
    if (s.NPASS == 1) {
        s.CMDLIN[0] = "OPEN";
        return Next::Common;
    }
    CUZLVLN(0);
    plat::text_set_position(1, 2);
    std::string typed = read_console_line(79);
    parse_cmdrec(typed, s.CMDLIN, s.DLMLIN);
    log_cmdrec(s, false);
    char c1 = typed.empty() ? ' ' : typed[0];
    if (c1 == '.') {
        s.CMDLIN[0] = "!!!!";
        s.DLMLIN[0] = ".";
    } else {
        for (int k = 0; k < 3; ++k) {
            if (c1 != ' ' && c1 == s.CSTEPK[std::size_t(k)][0]) {
                s.ISTEP = 0;
                s.CMDLIN[0] = s.CLSTMC;
                s.DLMLIN[0] = ".";
                if (SECTN.NTIMES <= 1) s.ISTEP = int16_t(k + 1);
                break;
            }
        }
    }
    return Next::Common;
}

// ---- menu mode ------------------------------------------------------------

int step_key_index(const LoopState& s, const Delim& d) {
    for (int k = 0; k < 3; ++k)
        if (!d.blank() && d == s.CSTEPK[std::size_t(k)]) return k + 1;
    return 0;
}

Next menu_mode_line(LoopState& s, std::span<float> g) {
    bool first_pass = (s.NPASS == 0);
    if (first_pass) {
        s.CMDLIN[0] = "OPEN";
        s.NPASS = 1;
    } else if (s.LPROD && !s.LMSTOP) {
        for (;;) {
            if (s.IERRM != 0) TWAIT(-1);
            s.IERRM = 0;
            BLZLVLN(0);
            CUZLVLN(0);
            KeyCode key;
            if (print_offered(false)) {
                WTZLVMSG(252, " ", 0, 0);
                GETCHAR(1, key);
                if (key[0] == 'P' || key[0] == 'p') {
                    PRTONE(Text<4>::blanks());
                    continue;
                }
            } else {
                WTZLVMSG(251, " ", 0, 0);
                GETCHAR(0, key);
            }
            break;
        }
    }
    if (!first_pass) s.CMDLIN[0] = s.CPRVW;
    GRIDMENU32(s.CMDLIN, s.DLMLIN, kLineWords, g, s.LFILOK);
    log_cmdrec(s, false);
    s.CPRVW = s.CMDLIN[0];
    RUNSET.IFRCLR = 0;

    const Word w = s.CMDLIN[0];
    if (w == "0000") {
        s.LPROD = true;
        PLOTS();
        MODEFLG.CMDON = true;
        int k = step_key_index(s, s.DLMLIN[0]);
        if (k > 0) {
            s.ISTEP = 0;
            s.CMDLIN[0] = s.CLSTMC;
            s.DLMLIN[0] = ".";
            if (SECTN.NTIMES > 1) MODEFLG.CMDON = false;
            else s.ISTEP = int16_t(k);
        } else {
            s.CMDLIN[0] = s.CMDLIN[1];
            s.CMDLIN[1] = Word::blanks();
            MODEFLG.CMDON = false;
        }
        if (s.DLMLIN[0] == ":") {
            RUNSET.IFRCLR = 1;
            int32_t st = 0;
            SEEPAG(Text<4>("MENU"), st);
            if (st == 0) {
                SETPAG(Text<4>("MENU"));
            } else {
                DRWPAG(Text<4>("MENU"));
                s.DLMLIN[0] = ".";
            }
        } else {
            DRWPAG(Text<4>("MENU"));
        }
    } else if (w == "CMND") {
        s.LPROD = false;
        MODEFLG.CMDON = true;
        int32_t ier = 0;
        MGRDLST(g, ier);
    } else if (w == "000%") {
        s.CMDLIN[0] = "0000";
        s.CPRVW = "0000";
        s.LPROD = true;
        MODEFLG.CMDON = false;
    } else {
        s.LPROD = false;
        MODEFLG.CMDON = false;
        std::string t = "ILLEGAL COMMAND FROM MENU MODE:  " + w.str();
        WTZLVLN(1, t);
        s.CMDLIN[0] = "MENU";
    }
    return Next::Common;
}

// ---- hour cycle -----------------------------------------------------------

void hour_cycle(LoopState& s, int k) {
    std::string v = s.CMDLIN[1].str();
    if (s.CMDLIN[1].blank()) {
        WTZLVMSG(int16_t(214 + k), " ", 0, 0);
        v = read_console_line(80);
        v.resize(4, ' ');
        v = v.substr(0, 4);
    }
    Word vw(v);
    std::size_t a = vw.view().find_first_not_of(' ');
    bool quit = (a != std::string_view::npos) && (vw[a] == 'Q' || vw[a] == 'q');
    if (!vw.blank() && !quit) {
        int32_t val = 0;
        if (io::read_i(vw.view(), val) && val >= -32768 && val <= 32767) {
            int16_t* slots[3] = {&s.BEGT, &s.ENDT, &s.DELT};
            *slots[k - 1] = int16_t(val);
        } else {
            WTZLVMSG(219, vw.view(), 0, 1);
            if (DIAGSET.LAUTO) {
                std::string shown = vw.trimmed();
                shown.erase(0, shown.find_first_not_of(' '));
                note_refused_statement(statement_as_written(s.CMDLIN, s.DLMLIN, kLineWords),
                                       message_text(219) + " " + shown);
            }
        }
    }
    std::string three = io::fmt_i(s.BEGT, 3) + io::fmt_i(s.ENDT, 3) + io::fmt_i(s.DELT, 3);
    WTZLVMSG(218, three, 0, 1);
}

int hour_cycle_index(const Word& w) {
    if (w == "BEGT") return 1;
    if (w == "ENDT") return 2;
    if (w == "DELT") return 3;
    return 0;
}

// ---- statements -----------------------------------------------------------

// Runs the statements of the line from the last to the first.
void run_statements(LoopState& s, std::span<float> g) {
    for_each_statement(s.CMDLIN, s.DLMLIN, s.CMDGRP, s.DLMGRP, [&](int32_t m) {
        const std::string text = statement_as_written(s.CMDGRP, s.DLMGRP, m);
        ALIAS(s.CMDGRP, s.DLMGRP, kGroupWords, m, s.NCMGRP);
        s.IERRM = 0;
        if (is_exit_word(s.CMDLIN[0])) take_exit(s);
        // A statement run before (a thinning word, an area, the full-grid
        // switch) may have set up another read window: the grids follow it.
        s.NXM = GRDFILE.NX;
        s.NYM = GRDFILE.NY;
        const StatementMark mark;
        FINDIT(s.CMDGRP, s.DLMGRP, s.NCMGRP, g, s.NXM, s.NYM, s.IERRM);
        if (s.IERRM == -99) {
            note_exit_reason("THE GRID FILE CANNOT BE USED (SEE M.OUT)");
            take_error_exit(s);
        }
        if (s.IERRM == 9999) {
            s.IERRM = 0;
            take_exit(s);
        }
        if (s.IERRM >= 0) {
            count_failed_statement(text, mark, s.IERRM);
            return false;
        }
        s.IERRM = s.LCMDFL;
        DOIT(s.CMDGRP, s.DLMGRP, s.NCMGRP, s.CMDLIN, s.DLMLIN, g, s.NXM, s.NYM, s.IERRM);
        report_lost_writes();  // files the statement could not write, the run log's too
        count_failed_statement(text, mark, s.IERRM);
        if (s.IERRM == 0) draw_section_again_below_its_labels(g, s.NXM, s.NYM);
        if (s.IERRM != 0) return false;
        CLRCMD(std::span<Word>(s.CMDGRP).first(std::size_t(std::max<int32_t>(s.NCMGRP, 0))),
               std::span<Delim>(s.DLMGRP).first(std::size_t(std::max<int32_t>(s.NCMGRP, 0))),
               s.NCMGRP);
        return true;
    });
}

// ---- macro lines and the line stage ---------------------------------------

bool untokenised_macro_word(const Word& w) {
    static const char* const kWords[] = {"TSCH", "XSCH", "TSCI", "XSCI",
                                         "TSCT", "XSCT", "AREA", "BSMP"};
    for (const char* k : kWords)
        if (w == k) return true;
    return false;
}

// Reads the next macro line (its number L) into CMDLIN/DLMLIN; false at
// the end of the file. A line holds 79 columns: text after them is not
// run, which the run log says.
bool read_macro_line(LoopState& s, int32_t l) {
    std::string text;
    if (io::read_line(kUnitMacro, text) != io::kOk) return false;
    parse_cmdrec(text, s.CMDLIN, s.DLMLIN);
    note_cut_macro_line(s.CLSTMC.trimmed(), l, text);
    return true;
}

// After the tokeniser: words of macro line L beyond the 16 of a line are
// not run, which the run log says.
void log_dropped_words(const LoopState& s, int32_t l) {
    if (CHSTRP_dropped_words()) note_dropped_macro_words(s.CLSTMC.trimmed(), l, s.CMDLIN[kLineWords - 1]);
}

bool macro_has_more_lines() {
    std::string text;
    if (io::read_line(kUnitMacro, text) != io::kOk) return false;
    io::backspace(kUnitMacro);
    return true;
}

// The pause between macro lines; true to continue with the next line.
bool pause_between_lines(LoopState& s) {
    s.LMSTOP = true;
    for (;;) {
        if (s.IERRM != 0) TWAIT(-3);
        s.IERRM = 0;
        BLZLVLN(0);
        CUZLVLN(0);
        KeyCode key;
        if (print_offered(true)) {
            WTZLVMSG(254, " ", 0, 0);
            GETCHAR(1, key);
            if (key[0] == 'P' || key[0] == 'p') {
                PRTONE(Text<4>::blanks());
                continue;
            }
        } else {
            WTZLVMSG(253, " ", 0, 0);
            GETCHAR(0, key);
        }
        if (key == "RE") {
            s.LMSTOP = false;
            return true;
        }
        return false;
    }
}

// A macro line as the loop runs it: upper-cased and tokenised unless its
// first word keeps its columns, the last group's delimiter an "&" so that
// the line ends its statement. False when the line ends the macro (the end
// of the file, or "OPEN", which a macro may not run).
bool prepare_macro_line(LoopState& s, int32_t l) {
    if (!read_macro_line(s, l)) return false;
    UPRCS1(s.CMDLIN[0].c, 4);
    if (s.CMDLIN[0] == "OPEN") {
        WTZLVMSG(244, " ", 0, 1);
        if (DIAGSET.LAUTO) note_refused_statement("OPEN", message_text(244));
        return false;
    }
    if (first_is(s.CMDLIN[0], "TXT") || first_is(s.CMDLIN[0], "LTX")) return true;
    upper_case_line(s);
    // An untokenised line keeps its columns only up to the end of its
    // statement; what follows "&" is tokenised.
    const bool untokenised = untokenised_macro_word(s.CMDLIN[0]);
    const bool cut = untokenised && cut_after_untokenised_statement(s.CMDLIN, s.DLMLIN);
    if (untokenised && !cut) return true;
    if (!untokenised) {
        CHSTRP(s.CMDLIN, s.DLMLIN, s.CMDLIN, s.DLMLIN, kLineWords);
        log_dropped_words(s, l);
    }
    if (s.CMDLIN[0] == "LOOP" || s.CMACDL == ".") return true;
    for (int k = kLineWords; k >= 1; --k) {
        if (!s.CMDLIN[std::size_t(k - 1)].blank()) {
            // A page replay "name;" keeps its delimiter, so that it
            // replays as it does when typed.
            Delim& d = s.DLMLIN[std::size_t(k - 1)];
            if (d != ";") d = "&";
            break;
        }
    }
    return true;
}

// What the first word of a line makes of it: run its statements, pass
// over them to the pause between macro lines, go on with the next line
// at once, or end the line stage.
enum class LineAction { Run, Skip, NextLine, End };

// One line's context for the line rules: the first word, the loop state
// and the grid stack.
struct LineContext {
    Word cword;
    LoopState& s;
    std::span<float> g;
};

using LineRule = WordRule<LineContext, LineAction>;

LineAction print_line(LineContext& c) {
    PRINTSCREEN();
    // A typed line ends here; a macro goes on with its next line.
    return c.s.LCMDFL == 1 ? LineAction::Skip : LineAction::End;
}

LineAction start_animation(LineContext& c) {
    LoopState& s = c.s;
    s.KANIM = (c.cword == "ANMA") ? 2 : 3;
    PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR - 1);
    ANIMATION(c.g, s.CMDLIN, s.DLMLIN, s.NXM, s.NYM, s.LCMDFL, s.KANIM, s.NLINES);
    return LineAction::End;
}

bool stops_command(const LineContext& c) {
    return c.s.CMDLIN[1] == "COMM" || c.s.CMDLIN[2] == "MAND";
}
bool stops_loop(const LineContext& c) { return c.s.CMDLIN[1] == "LOOP"; }

LineAction end_stage(LineContext&) { return LineAction::End; }

LineAction loop_start(LineContext& c) {
    c.s.LOOPF = 1;
    return LineAction::NextLine;
}

// "ENDL" and "STOP LOOP" end the loop; the rest of the line, if any, runs.
LineAction loop_end(LineContext& c) {
    c.s.LOOPF = 0;
    const bool rest = (c.cword == "ENDL") ? rest_blank(c.s, 1) : rest_blank(c.s, 2);
    return rest ? LineAction::Skip : LineAction::Run;
}

LineAction run_line(LineContext&) { return LineAction::Run; }

// The line rules in the order they are tried; the last takes any line.
constexpr std::array<LineRule, 7> kLineRules{{
    {.words = {"PRNT"}, .handle = print_line},
    {.words = {"ANMA", "ANFA"}, .handle = start_animation},
    {.words = {"STOP"}, .when = stops_command, .handle = end_stage},
    {.words = {"LOOP"}, .handle = loop_start},
    {.words = {"ENDL"}, .handle = loop_end},
    {.words = {"STOP"}, .when = stops_loop, .handle = loop_end},
    {.handle = run_line},
}};

LineAction line_action(LoopState& s, std::span<float> g) {
    LineContext c{s.CMDLIN[0], s, g};
    for (const LineRule& r : kLineRules)
        if (r.takes(c)) return r.handle(c);
    return LineAction::Run;
}

// Runs a line: an hour-cycle word, a help or text word (the whole line as
// one statement, after the words that stand for them are replaced), or
// else its statements from the last to the first.
void run_line_statements(LoopState& s, std::span<float> g) {
    log_cmdrec(s, true);
    s.NXM = GRDFILE.NX;
    s.NYM = GRDFILE.NY;
    if (int k = hour_cycle_index(s.CMDLIN[0]); k > 0) {
        hour_cycle(s, k);
        return;
    }
    Word& first = s.CMDLIN[0];
    if (first == "TUTR") first = "TEXT";
    if (first == "HLP=" || first == "HLPC" || first == "????" || first == "   ?") first = "HELP";
    if (first == "HELP" || first == "HLPX" || first == "TEXT" || first_is(first, "TXT")) {
        const std::string text = statement_as_written(s.CMDLIN, s.DLMLIN, kLineWords);
        const StatementMark mark;
        s.IERRM = s.LCMDFL;
        DOIT(s.CMDLIN, s.DLMLIN, kLineWords, s.CMDLIN, s.DLMLIN, g, s.NXM, s.NYM, s.IERRM);
        count_failed_statement(text, mark, s.IERRM);
        return;
    }
    run_statements(s, g);
}

void line_stage(LoopState& s, std::span<float> g) {
    for (const Word& w : s.CMDLIN)
        if (w == "ANIM") s.KANIM = 1;
    if (s.KANIM >= 1 && s.KANIM <= 3) {
        ANIMATION(g, s.CMDLIN, s.DLMLIN, s.NXM, s.NYM, s.LCMDFL, s.KANIM, s.NLINES);
        return;
    }
    for (int32_t l = 1; l <= s.NLINES; ++l) {
        const FlushAtLineEnd flush;
        if (s.LCMDFL == 1 && !prepare_macro_line(s, l)) return;
        const LineAction action = line_action(s, g);
        if (action == LineAction::End) return;
        if (action == LineAction::NextLine) continue;
        if (action == LineAction::Run) run_line_statements(s, g);
        // End of line: the pause between macro lines.
        if (s.LCMDFL == 1 && l != s.NLINES && s.LOOPF != 1) {
            runlog_flush();  // the log is whole while the run waits for a key
            if (!macro_has_more_lines()) return;
            if (!pause_between_lines(s)) return;
        }
    }
}

// A macro argument is a word of up to four characters without a dot (or a
// path to a macro file); a grid file name has more.
bool looks_like_macro_word(std::string_view arg) {
    return plat::names_a_path(arg) || (arg.size() <= 4 && arg.find('.') == std::string_view::npos);
}

// The macro start: opens the macro of CMDLIN(1) and runs it.
void macro_start(LoopState& s, std::span<float> g) {
    const Word w = s.CMDLIN[0];
    s.LCMDFL = 1;
    // A macro the user named by a path (automatic mode's macro argument) is
    // opened there; otherwise the macro word comes from input and only a
    // plain name becomes a path in MACROS\.
    bool allowed = true;
    std::string path;
    if (!s.macro_path.empty()) {
        path = std::exchange(s.macro_path, std::string());
    } else {
        CMDFNAM(w, s.CMDFIL);
        path = s.CMDFIL.str();
        std::string name = w.trimmed();
        name.erase(0, name.find_first_not_of(' '));
        allowed = !name.empty() && plat::is_plain_name(name);
    }
    runlog("ZELVAROX: CMDFIL = " + path);
    runlog(" OPENING COMMAND FILE " + path);
    const int st = allowed ? io::open_text(kUnitMacro, path, io::Status::Old) : io::kOk;
    if (!allowed || st != io::kOk) {
        if (w.blank()) WTZLVMSG(214, " ", 0, 0);
        else WTZLVMSG(282, path, 0, 0);
        const std::string why = w.blank() ? std::string(" NO MACRO TO RUN YET")
                                          : " CANNOT OPEN MACRO FILE " + path + ": " +
                                                (allowed ? io::status_text(st) : std::string("NOT A PLAIN NAME"));
        runlog(why);
        // The macro of an automatic run: the reason on standard error too,
        // and for a lone argument that a grid file was meant, how the
        // arguments are read.
        if (DIAGSET.LAUTO) {
            note_exit_reason(why);
            if (s.args.size() == 1 && !looks_like_macro_word(s.args[0]))
                note_exit_reason("THE LAST ARGUMENT NAMES THE MACRO TO RUN; THE GRID FILES COME BEFORE IT");
        }
        s.IERRM = 10;
        s.LCMDFL = 0;
        return;
    }
    std::string first;
    if (io::read_line(kUnitMacro, first) == io::kOk) {
        Word w1(first.substr(0, std::min<std::size_t>(4, first.size())));
        UPRCS1(w1.c, 4);
        if (w1 == "ANIM") s.KANIM = 1;
        else if (w1 == "ANMA") s.KANIM = 2;
        else if (w1 == "ANFA") s.KANIM = 3;
    }
    io::rewind(kUnitMacro);
    s.CLSTMC = w;
    auto& f = FLDSPEC;
    if (s.ISTEP == 1) {
        f.IFHR = int16_t(f.IFHR - s.DELT);
        if (f.IFHR < s.BEGT) f.IFHR = s.ENDT;
    } else if (s.ISTEP == 3) {
        f.IFHR = int16_t(f.IFHR + s.DELT);
        if (f.IFHR > s.ENDT) f.IFHR = s.BEGT;
    }
    RUNSET.IFHRP = f.IFHR;
    s.NLINES = 9999;
    line_stage(s, g);
}

void end_of_pass(LoopState& s, std::span<float> g) {
    if (s.LCMDFL == 1) io::close(kUnitMacro);
    runlog_flush();
    s.KANIM = 0;
    if (DIAGSET.LAUTO) automatic_step(s, g);
}

bool no_tokenise_typed(const LoopState& s) {
    const Word& w = s.CMDLIN[0];
    if (s.DLMLIN[0] == ":" || s.DLMLIN[0] == ".") return true;
    if (first_is(w, "LTX") || first_is(w, "TXT")) return true;
    return w == "BSMP" || w == "TSCT" || w == "XSCT" || w == "OPEN" || w == "AREA";
}

// The typed words whose statement keeps its columns (not "OPEN": its name
// is the rest of the line).
bool untokenised_typed_statement(const LoopState& s) {
    const Word& w = s.CMDLIN[0];
    if (s.DLMLIN[0] == ":" || s.DLMLIN[0] == ".") return false;
    return w == "BSMP" || w == "TSCT" || w == "XSCT" || w == "AREA";
}

void run_pass(LoopState& s, std::span<float> g) {
    if (s.IERRM != 0) TWAIT(-1);
    s.IERRM = 0;
    s.KANIM = 0;
    DIAGSET.LVTMP = false;
    PLTSTAT.LFMT = 0;
    DIAGSET.IPARCL = 1;
    runlog(" ** BEGIN LOOP TO PROCESS COMMANDS  ");
    if (s.CPRVW != "0000") s.CPRVW = s.CMDLIN[0];
    CLRCMD(s.CMDLIN, s.DLMLIN, kLineWords);
    s.LCMDFL = 0;

    if (SETUP.CMODE == "CMND") command_mode_line(s);
    else menu_mode_line(s, g);

    // Common line stage.
    s.LMSTOP = false;
    upper_case_line(s);
    const Word& w = s.CMDLIN[0];
    if (w == "MENU" || w == "M   " || w == "   M") {
        SETUP.CMODE = "MENU";
        s.CMDLIN[0] = "MENU";
        return;
    }
    if (w == "CMND") {
        SETUP.CMODE = "CMND";
        s.NPASS = 2;
        return;
    }
    if (is_exit_word(w)) take_exit(s);
    log_cmdrec(s, false);
    // The command record shows the line as the run log does (no raw control bytes).
    if (io::is_open(kUnitCmdLog)) {
        io::write_line(kUnitCmdLog, runlog_text(cmdrec_text(s.CMDLIN, s.DLMLIN)));
        io::flush(kUnitCmdLog);
    }
    if (!no_tokenise_typed(s)) CHSTRP(s.CMDLIN, s.DLMLIN, s.CMDLIN, s.DLMLIN, kLineWords);
    else if (untokenised_typed_statement(s)) cut_after_untokenised_statement(s.CMDLIN, s.DLMLIN);
    int32_t ier = 0;
    LSTCMD(s.CMDLIN, s.DLMLIN, 1, ier);
    if (ier != 0) return;
    s.LCMDFL = 0;
    s.LOOPF = 0;
    if (s.CMDLIN[1] == "CMD " || s.DLMLIN[0] == ":" || s.DLMLIN[0] == ".") {
        s.CMACDL = s.DLMLIN[0].blank() ? Delim(".") : s.DLMLIN[0];
        macro_start(s, g);
        return;
    }
    s.NLINES = 1;
    line_stage(s, g);
}

}  // namespace

void start_macro_now(LoopState& s, std::span<float> g, const Delim& call) {
    s.CMACDL = call;
    s.LOOPF = 0;
    macro_start(s, g);
    end_of_pass(s, g);
}

void command_loop(LoopState& s, std::span<float> g) {
    for (;;) {
        run_pass(s, g);
        end_of_pass(s, g);
    }
}

}  // namespace zlv
