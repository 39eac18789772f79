// DOIT's own words: the early list (labels, operator conversion, colours,
// display options, "CONT", "LAST", "LST" + digit, map words), the number
// operands, the late list (file, level and hour steps, diagnostics, map
// grids) and the general fetch of a parameter code.
//
// Notation: k = s.nstk before the word; slot k+1 is the first free slot;
// the window 1..NX, 1..NY is the whole grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/constants.h"
#include "common/grid_stack.h"
#include "control/interpreter.h"
#include "control/interpreter_internal.h"
#include "control/word_rules.h"
#include "diagnostics/grid_operators.h"
#include "diagnostics/thermo_parcel.h"
#include "fields/derived_fields.h"
#include "fields/display_state.h"
#include "fields/field_request.h"
#include "gridfile/level_hour_lists.h"
#include "menus/grid_file_switch.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "plot/grid_dump.h"
#include "plot/label_composition.h"
#include "plot/map_background.h"
#include "plot/map_layers.h"
#include "plot/pen.h"
#include "sections/section_grid.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

namespace {

bool one_of(const Word& w, std::initializer_list<const char*> list) {
    for (const char* x : list)
        if (w == x) return true;
    return false;
}

int16_t win(int32_t n) { return whole_window(n); }

// The constant operators ("SADC", "SSBC", "SMLC", "SDVC" on the top grid,
// the "V" words on the two top grids): grids they need.
int32_t constant_depth(const Word& op) { return op[0] == 'V' ? 2 : 1; }

// Adds ("ADC"), subtracts ("SBC"), multiplies by ("MLC") or divides by
// ("DVC") VALUE; a divisor of size TINY or less is used unchanged as the
// factor.
void apply_constant(Statement& s, const Word& op, float value, float tiny) {
    const std::string_view kind = op.view().substr(1, 3);
    if (kind == "SBC") value = -value;
    if (kind == "DVC" && std::fabs(value) > tiny) value = 1.0f / value;
    const bool add = kind == "ADC" || kind == "SBC";
    for (int32_t slot = s.nstk - constant_depth(op) + 1; slot <= s.nstk; ++slot) {
        std::span<float> top = s.slot(slot);
        if (add) {
            GADDC(top, top, value, s.nx, s.ny, 1, win(s.nx), 1, win(s.ny));
        } else {
            GMULTC(top, top, value, s.nx, s.ny, 1, win(s.nx), 1, win(s.ny));
        }
    }
}

// The word lists are ordered tables of rules (control/word_rules.h).
using ListRule = WordRule<Statement, WordOutcome>;

// The first rule that takes the word handles it, and its answer is the
// list's; no rule takes it: NotTaken.
WordOutcome walk(std::span<const ListRule> rules, Statement& s) {
    for (const ListRule& r : rules)
        if (r.takes(s)) return r.handle(s);
    return WordOutcome::NotTaken;
}

FetchStandIn& fetch_stand_in() {
    static FetchStandIn f;
    return f;
}

}  // namespace

void set_fetch_stand_in(FetchStandIn f) { fetch_stand_in() = std::move(f); }

int16_t whole_window(int32_t n) { return int16_t(std::min<int32_t>(n, 32767)); }

bool scratch_room(Statement& s, int32_t n) {
    if (s.nstk + n <= s.slots()) return true;
    std::string text = " ---- NO ROOM ON THE GRID STACK FOR " + s.cword.trimmed() + " ----";
    WTZLVLN(0, text);
    runlog(text);
    return false;
}

void request_field(const Word& code, std::span<float> grid, int32_t nx, int32_t ny,
                   int32_t& ier) {
    if (fetch_stand_in()) {
        ier = fetch_stand_in()(code, grid, ier);
        return;
    }
    GRDGET(code, grid, nx, ny, ier);
}

// ---- early list ---------------------------------------------------------------

namespace {

// Label requests ("LDEF", "LNDF", "LSN" + # ...): at the first time and
// level; then, as word 1 on an empty stack, the statement ends.
WordOutcome label_request(Statement& s) {
    if (s.t == 1 && s.k == 1)
        LBLCMD(s.cword.view().substr(0, 3), std::clamp<int32_t>(s.vals[3], 1, 29));
    if (s.nstk == 0 && s.i == 1) return WordOutcome::EndTail;
    return WordOutcome::Done;
}

// The time and layer operators (either spelling) and the grid operators
// they become for a scalar pair (2 grids) or a vector pair (4 grids).
struct Conversion {
    const char* a;
    const char* b;
    const char* scalar;
    const char* vector;
};
constexpr std::array<Conversion, 4> kConversions{{
    {"TMDF", "LYDF", "SDIF", "VDIF"},
    {"TMSM", "LYSM", "SSUM", "VSUM"},
    {"TMAV", "LYAV", "SAVR", "VAVR"},
    {"TMTN", "TMTN", "STND", "VTND"},
}};

const Conversion* conversion_for(const Word& w) {
    for (const Conversion& c : kConversions)
        if (w == c.a || w == c.b) return &c;
    return nullptr;
}

bool is_operator_to_convert(const Statement& s) { return conversion_for(s.cword) != nullptr; }

// TMDF, LYDF ... become the calculator's or the late list's operator; with
// another depth the word stays. Either way the word goes on to the later
// stages.
WordOutcome convert_operator(Statement& s) {
    const Conversion& c = *conversion_for(s.cword);
    if (s.nstk == 2) s.cword = c.scalar;
    if (s.nstk == 4) s.cword = c.vector;
    return WordOutcome::NotTaken;
}

// "XLTN" becomes the map grid along the section's dominant direction
// ("ALON" when it runs more east-west), "XLNT" the other one; the new word
// goes on to the later stages.
WordOutcome section_direction(Statement& s) {
    const auto& sec = SECTN;
    const bool along_x = std::fabs(sec.XLAT1 - sec.XLAT2) <
                         std::fabs(sec.XLON1 - sec.XLON2) *
                             std::cos((sec.XLAT1 + sec.XLAT2) * 0.0087266434f);
    s.cword = ((s.cword == "XLTN") == along_x) ? "ALON" : "ALAT";
    return WordOutcome::NotTaken;
}

// "CISV": the contour interval is kept across statements.
WordOutcome keep_interval(Statement&) {
    DOITSV.LCISV = true;
    return WordOutcome::Done;
}

// "CINX": the interval is no longer kept, and cleared.
WordOutcome drop_interval(Statement&) {
    DOITSV.LCISV = false;
    PLTSTAT.CINTU = 0.0f;
    return WordOutcome::Done;
}

// "RCLR": the colour saved by "SCLR" comes back.
WordOutcome restore_colour(Statement&) {
    PLTSTAT.ICOLOR = DOITSV.ICLRSV;
    return WordOutcome::Done;
}

// "XWID", "XNRO": a wide or narrow cross section; refused in a section.
WordOutcome section_width(Statement& s) {
    if (s.in_section()) {
        WTZLVMSG(225, s.cword.view(), 1, 1);
        return WordOutcome::EndTail;
    }
    SECTN.IXNARW = (s.cword == "XWID") ? 1 : 0;
    return WordOutcome::Done;
}

// "SCLR": the colour at entry is saved.
WordOutcome save_colour(Statement& s) {
    DOITSV.ICLRSV = s.icolor_entry;
    return WordOutcome::Done;
}

// "DAT" + #, "BOX" + #, "DPOS", "DNEG": the display option of the plot stage.
WordOutcome display_option(Statement& s) {
    s.cdopt = s.cword;
    return WordOutcome::Done;
}

// "DUMP": the grid in the first slot, named by the word to the right. With
// nothing fetched yet (the dump word evaluated before its field, as in
// "HGHT DUMP") the slot holds an earlier statement's grid or nothing: no
// dump is written. In a section the statement's section grid is dumped
// once it is complete (dump_section), not the model grid of each level.
WordOutcome dump_grid(Statement& s) {
    if (s.in_section()) return WordOutcome::Done;
    const std::span<float> g1 = s.slot(1);
    if (s.nstk < 1 || g1.empty()) {
        const std::string text = " ---- DUMP: NO GRID ON THE STACK YET - NOTHING WRITTEN ----";
        WTZLVLN(0, text);
        runlog(text);
        return WordOutcome::Done;
    }
    FILDMP(g1, s.nx, s.ny, s.words.first(std::size_t(s.nw)), s.delims.first(std::size_t(s.nw)),
           s.nw, s.i);
    return WordOutcome::Done;
}

// "LOWD" ... "MXMN": the value-marker option of the plot stage.
WordOutcome value_marker(Statement& s) {
    s.cvopt = s.cword;
    return WordOutcome::Done;
}

// "NCLB": no contour labels.
WordOutcome no_contour_labels(Statement&) {
    PLTSTAT.CINTL = 9.9e31f;
    return WordOutcome::Done;
}

// "NLBL": no labels.
WordOutcome no_labels(Statement& s) {
    s.lblsw = 0;
    return WordOutcome::Done;
}

bool is_word_1(const Statement& s) { return s.i == 1; }

// "CONT" as word 1: the stack (and an ending "&") is handed to the next
// statement, and the pass ends like a failed one.
WordOutcome continue_statement(Statement& s) {
    auto& sv = DOITSV;
    if (s.delim(s.nw) == "&") sv.CDLMCN = "&";
    sv.NSTKCN = s.nstk;
    return WordOutcome::PassLikeFail;
}

// "LAST": the grids of the last plot stage (all of them when the stack is
// empty or in a section).
WordOutcome last_stack(Statement& s) {
    auto& sv = DOITSV;
    if (s.in_section()) sv.LNOTE1 = false;
    if (!LBLIDS.LLBREC) LBLIDS.LBLSTA = true;
    if (s.nstk == 0 || s.in_section()) s.nstk = std::min(sv.NSTKSV, s.capacity());
    s.last_used = true;
    s.last_depth = s.nstk;
    if (s.nstk <= 0) {
        // Nothing kept to take again: said as the plot stage says an empty stack.
        constexpr int16_t kMsgNoGridToPlot = 205;
        WTZLVMSG(kMsgNoGridToPlot, " ", 0, 0);
        return WordOutcome::Fail;
    }
    return WordOutcome::Done;
}

bool has_digit_4(const Statement& s) { return s.cword[3] >= '1' && s.cword[3] <= '9'; }

// "LST" + digit: the grids in slots 1 to # as the previous statement left
// them.
WordOutcome reuse_slots(Statement& s) {
    auto& sv = DOITSV;
    if (s.ierr_entry == 1) {
        s.empty_msg = 206;
        WTZLVMSG(206, " ", 0, 0);
        return WordOutcome::Fail;
    }
    if (s.in_section() && sv.LNOTE1) {
        WTZLVMSG(331, " ", 0, 1);
        sv.LNOTE1 = false;
    }
    const int32_t depth = s.cword[3] - '0';
    if (depth > s.capacity()) {
        stack_room(s, depth - s.nstk, s.cword.view());
        return WordOutcome::Fail;
    }
    s.nstk = depth;
    if (!LBLIDS.LLBREC) LBLIDS.LBLSTA = true;
    s.last_used = true;
    s.last_depth = s.nstk;
    return WordOutcome::Done;
}

// " MAP", "EMAP": a new frame on the map background ("EMAP" ends the
// picture first); as word 1 the statement ends.
WordOutcome map_frame(Statement& s) {
    const bool emap = s.cword == "EMAP";
    if (emap) PLOTS();
    DUMPMP();
    if (s.i != 1) return WordOutcome::Done;
    if (emap && SETUP.CMODE == "CMND") {
        BLZLVLN(0);
        WTZLVMSG(255, " ", 1, 0);
    }
    return WordOutcome::EndResets;
}

// "ANIM", "ANMA", "ANFA" after the first word: the command loop has taken
// them already; here they are no parameter codes and stand for nothing.
WordOutcome animation_marker(Statement&) { return WordOutcome::Done; }

// The early list, tried in this order. Within the list no two rules take
// the same word; the order is significant against the stages after it: the
// whole list runs before the number operands, FLGSET, GCMDS and the late
// list, so its words shadow theirs ("CINX" is also a settings word and
// never reaches FLGSET from here). The two rewriting rules (operator
// conversion, "XLTN"/"XLNT") answer NotTaken: the new word skips the rest
// of this list and goes on to those stages (the late list computes "SDIF",
// "VDIF" ..., and fetches "ALON" and "ALAT").
constexpr auto kEarlyRules = std::to_array<ListRule>({
    {.words = {"LDEF", "LNDF"},
     .prefixes = {"LSN", "LWT", "LLL", "LLN", "LFO", "LMN", "LFD", "LDN", "LFL", "LTM", "LPL"},
     .handle = label_request},
    {.when = is_operator_to_convert, .handle = convert_operator},
    {.words = {"XLTN", "XLNT"}, .handle = section_direction},
    {.words = {"CISV"}, .handle = keep_interval},
    {.words = {"CINX"}, .handle = drop_interval},
    {.words = {"RCLR"}, .handle = restore_colour},
    {.words = {"XWID", "XNRO"}, .handle = section_width},
    {.words = {"SCLR"}, .handle = save_colour},
    {.words = {"DPOS", "DNEG"}, .prefixes = {"DAT", "BOX"}, .handle = display_option},
    {.words = {"DUMP"}, .handle = dump_grid},
    {.words = {"LOWD", "LOWS", "HIID", "HIIS", "MIND", "MINS", "MAXD", "MAXS", "HILO", "MXMN"},
     .handle = value_marker},
    {.words = {"NCLB"}, .handle = no_contour_labels},
    {.words = {"NLBL"}, .handle = no_labels},
    {.words = {"CONT"}, .when = is_word_1, .handle = continue_statement},
    {.words = {"LAST"}, .handle = last_stack},
    {.prefixes = {"LST"}, .when = has_digit_4, .handle = reuse_slots},
    {.words = {" MAP", "EMAP"}, .handle = map_frame},
    {.words = {"ANIM", "ANMA", "ANFA"}, .handle = animation_marker},
});

}  // namespace

WordOutcome early_words(Statement& s) { return walk(kEarlyRules, s); }

// ---- number operands ---------------------------------------------------------------

WordOutcome number_stage(Statement& s) {
    auto& lim = DRWLIM;
    float value = 0.0f;
    const bool number = word_number(s.cword, value);

    if (s.i > 2 && s.word(s.i - 2) == "DIST") {
        float lat = 0.0f;
        if (!number || !word_number(s.word(s.i - 1), lat)) return WordOutcome::NotTaken;
        const WordOutcome out = distance_grid(s, lat, value);
        if (out == WordOutcome::Done) s.nskip = 2;
        return out;
    }

    const Word op = s.word(s.i - 1);
    if (op == "SAVG") {
        CUZLVLN(0);
        WTZLVLN(0, "");
        WTZLVLN(1, ">>>> COMMAND  SAVG  DISABLED - 10/17/93 <<<<");
        s.nskip = 1;
        return WordOutcome::Done;
    }
    if (one_of(op, {"MLTN", "MGTN", "RLTN", "RGTN"})) {
        if (!number) {
            std::string text = " ---- " + op.trimmed() + " NEEDS A NUMBER: " + s.cword.trimmed() + " ----";
            WTZLVLN(0, text);
            runlog(text);
            return WordOutcome::Fail;
        }
        if (!stack_holds(s, 1, op)) return WordOutcome::Fail;
        const int16_t option = op == "MLTN" ? -10 : op == "MGTN" ? 10 : op == "RLTN" ? -1 : 1;
        GRPLAC(s.slot(s.nstk), s.nx, s.ny, 1, win(s.nx), 1, win(s.ny), value, option);
        s.nskip = 1;
        return WordOutcome::Done;
    }
    if (!number) return WordOutcome::NotTaken;

    if (op == "GRTN" || op == "LSTN") {
        if (op == "GRTN") lim.VMN = value == 0.0f ? 0.0f : value + 0.00001f;
        if (op == "LSTN") lim.VMX = value == 0.0f ? 0.0f : value - 0.00001f;
        s.nskip = 1;
        return WordOutcome::Done;
    }
    if (op == "GTNE" || op == "LTNE") {
        if (op == "GTNE") lim.VMN = value;
        if (op == "LTNE") lim.VMX = value;
        s.nskip = 1;
        return WordOutcome::Done;
    }
    if (op == "SLIN") {
        // One contour only, at a whole-numbered value; the statement ends.
        if (value != std::floor(value) || std::fabs(value) > 9999.0f) {
            std::string text = " ---- SLIN NEEDS A WHOLE NUMBER: " + s.cword.trimmed() + " ----";
            WTZLVLN(0, text);
            runlog(text);
            return WordOutcome::Fail;
        }
        DIAGSET.LONECT = true;
        DIAGSET.ONECTV = value;
        s.ierr = 0;
        return WordOutcome::EndNoTail;
    }
    if (one_of(op, {"SADC", "SSBC", "SMLC", "SDVC", "VADC", "VSBC", "VMLC", "VDVC"})) {
        if (!stack_holds(s, constant_depth(op), op)) return WordOutcome::Fail;
        apply_constant(s, op, value, 1e-20f);
        s.nskip = 1;
        return WordOutcome::Done;
    }
    return WordOutcome::NotTaken;
}

// ---- late list -----------------------------------------------------------------------

namespace {

// The step count of a stepping word: the value of its fourth character.
int32_t step_count(const Statement& s) { return s.vals[3]; }

// The levels of the section in use: the cross section's while one is
// defined, else the time section's.
SectionLevels section_levels() {
    const auto& sec = SECTN;
    if (sec.XSDEF) return {XSCOM.XSLVL, sec.IDSPMD > 1};
    if (sec.TSDEF) return {LVLSAV.PLVLSV, sec.IDSPMD > 1};
    return {{}, sec.IDSPMD > 1};
}

// A number typed at the keyboard after a prompt message; false when none.
bool prompt_number(int16_t msgno, float& value) {
    WTZLVMSG(msgno, " ", 0, 0);
    const std::string line = read_console_line(80);
    float v = 0.0f;
    if (io::list_read_text(line, {&v}) != io::kOk) return false;
    value = v;
    return true;
}

// 1/dt of the hour pair, in seconds, or 1 for a pair less than a
// millisecond apart.
float tendency_factor() {
    const float dt = float(FLDSPEC.IFHR2 - FLDSPEC.IFHR1) * 3600.0f;
    return std::fabs(dt) > 0.001f ? 1.0f / dt : 1.0f;
}

// A map grid of the file (latitude, longitude, map factor, ...) into slot
// k+1. A field the file lacks is reported like a failed fetch; "MSG0" has
// its own substitute and is pushed all the same.
WordOutcome map_grid_fetch(Statement& s) {
    const Word w = s.cword;
    if (!stack_room(s, 1, w.view())) return WordOutcome::Fail;
    int32_t n = s.nx * s.ny;
    int32_t st = 0;
    section_map_grid(s.slot(s.nstk + 1), n, w, st);
    if (st != 0 && w != "MSG0") {
        report_not_found(w, " SFC", 0);
        return WordOutcome::Fail;
    }
    ++s.nstk;
    STKLBL.CSTKLB[std::size_t(s.nstk - 1)] = w;
    return WordOutcome::Done;
}

// The words fetched at the surface (" MSL" for "PMSL"); absent there, the
// general fetch of the word itself.
WordOutcome surface_fetch(Statement& s) {
    auto& fs = FLDSPEC;
    const Word w = s.cword;
    const Word code = (w == "PSFC" || w == "PMSL") ? Word("PRES") : w;
    if (!stack_room(s, 1, w.view())) return WordOutcome::Fail;
    const Word level_saved = fs.CLVL;
    const int16_t lvlop_saved = fs.LVLOP;
    fs.LVLOP = 0;
    fs.CLVL = (w == "PMSL") ? " MSL" : " SFC";
    int32_t st = kQuietRequest;
    request_field(code, s.from(s.nstk + 1), s.nx, s.ny, st);
    fs.CLVL = level_saved;
    fs.LVLOP = lvlop_saved;
    if (st != 0) return fetch_word(s, w);
    ++s.nstk;
    STKLBL.CSTKLB[std::size_t(s.nstk - 1)] = w;
    if (w == "LFTB" || w == "LIFT" || w == "LFTX") {
        for (float& v : s.slot(s.nstk))
            if (v > 100.0f && v < 1e25f) v -= 273.16f;
    }
    return WordOutcome::Done;
}

// "LV+" + #, "LV-" + #: the level stepped by # levels; "LS+", "LS-" step
// from the level at the start of the pass.
WordOutcome step_level(Statement& s) {
    auto& fs = FLDSPEC;
    if (s.cword.starts_with("LS")) fs.CLVL = s.start_level;
    int32_t st = 0;
    SETLVL(s.cword[2], step_count(s), fs.CLVL, int16_t(s.k), SECTN.NLEV, section_levels(), st);
    RUNSET.CLVLP = fs.CLVL;
    return WordOutcome::Done;
}

// "LY+" + #, "LY-" + #: the layer from # levels below to # levels above.
WordOutcome layer_around_level(Statement& s) {
    auto& fs = FLDSPEC;
    Word below = fs.CLVL, above = fs.CLVL;
    int32_t st = 0;
    SETLVL('-', step_count(s), below, int16_t(s.k), SECTN.NLEV, section_levels(), st);
    SETLVL('+', step_count(s), above, int16_t(s.k), SECTN.NLEV, section_levels(), st);
    fs.CLVL1 = below;
    fs.CLVL2 = above;
    return WordOutcome::Done;
}

// "LVL0": back to the level at the start of the pass.
WordOutcome level_of_pass(Statement& s) {
    FLDSPEC.CLVL = s.start_level;
    RUNSET.CLVLP = s.start_level;
    return WordOutcome::Done;
}

// "FH+" + #, "FH-" + #: the forecast hour stepped by # times.
WordOutcome step_hour(Statement& s) {
    auto& fs = FLDSPEC;
    int32_t st = 0;
    SETFHR(s.cword[2], step_count(s), fs.IFHR, int16_t(s.t), SECTN.NTIMES, st);
    RUNSET.IFHRP = fs.IFHR;
    return WordOutcome::Done;
}

// "HOUR": the forecast hour as a constant grid, nudged inwards at the
// first and the last time step. In a time section its contours are the
// lines at the section's hours: without an interval of the user's, the
// step of the time list.
WordOutcome hour_grid(Statement& s) {
    if (!stack_room(s, 1, s.cword.view())) return WordOutcome::Fail;
    const int32_t ntim = std::max<int32_t>(1, RUNSET.NTIM);
    if (SECTN.NTIMES != 1 && ntim >= 2 && PLTSTAT.CINTU == 0.0f) {
        const int32_t step = RUNSET.TIM[0] - RUNSET.TIM[1];
        if (step > 0) PLTSTAT.CINTU = float(step);
    }
    float hour = float(FLDSPEC.IFHR);
    if (s.t == 1) hour += 0.002f;
    if (s.t == ntim) hour -= 0.002f;
    ACONST(s.slot(s.nstk + 1), s.nx, s.ny, hour);
    ++s.nstk;
    return WordOutcome::Done;
}

// "SDIF", "VDIF": the difference of two scalars or two vector pairs;
// "STND", "VTND" divide it by the time between the hour pair.
WordOutcome pair_difference(Statement& s) {
    const Word& w = s.cword;
    const bool vector = w[0] == 'V';
    if (!stack_holds(s, vector ? 4 : 2)) return WordOutcome::Fail;
    int32_t st = 0;
    if (vector) {
        VSUMDF(s.g, s.nx, s.ny, s.nstk, -1, 1, win(s.nx), 1, win(s.ny), st, STKLBL.CSTKLB);
    } else {
        SSUMDF(s.g, s.nx, s.ny, s.nstk, -1, 1, win(s.nx), 1, win(s.ny), st, STKLBL.CSTKLB);
    }
    if (st != 0) return WordOutcome::Fail;
    if (w == "VTND" || w == "STND") {
        const float f = tendency_factor();
        for (int32_t slot = s.nstk - (vector ? 1 : 0); slot <= s.nstk; ++slot) {
            std::span<float> top = s.slot(slot);
            GMULTC(top, top, f, s.nx, s.ny, 1, win(s.nx), 1, win(s.ny));
        }
    }
    return WordOutcome::Done;
}

// "FLUX": the vector pair below the top scalar multiplied by it, the flux
// vector (3 grids; DVRG before it gives the flux divergence).
WordOutcome flux_vector(Statement& s) {
    if (!stack_holds(s, 3)) return WordOutcome::Fail;
    int32_t st = 0;
    SVMLDV(s.g, s.nx, s.ny, s.nstk, 1, win(s.nx), 1, win(s.ny), st, STKLBL.CSTKLB);
    return st == 0 ? WordOutcome::Done : WordOutcome::Fail;
}

// The constant operators without an operand ask for the number.
WordOutcome constant_from_keyboard(Statement& s) {
    const Word& w = s.cword;
    if (!stack_holds(s, constant_depth(w))) return WordOutcome::Fail;
    const std::string_view kind = w.view().substr(1, 3);
    const int16_t msgno = kind == "ADC" ? 220 : kind == "SBC" ? 221 : kind == "MLC" ? 222 : 223;
    s.empty_msg = msgno;
    float value = 0.0f;
    prompt_number(msgno, value);  // a failed read leaves 0
    apply_constant(s, w, value, 1e-25f);
    return WordOutcome::Done;
}

// "VTMK": the virtual temperature from the temperature, the pressure and
// the dew point, fetched into the scratch slots above.
WordOutcome virtual_temperature(Statement& s) {
    const Word& w = s.cword;
    if (!stack_room(s, 1, w.view()) || !scratch_room(s, 4)) return WordOutcome::Fail;
    int32_t st = 0;
    request_field("TEMP", s.from(s.nstk + 2), s.nx, s.ny, st);
    if (st != 0) return WordOutcome::Fail;
    request_field("PRES", s.from(s.nstk + 3), s.nx, s.ny, st);
    if (st != 0) return WordOutcome::Fail;
    request_field("DWPT", s.from(s.nstk + 4), s.nx, s.ny, st);
    if (st != 0) return WordOutcome::Fail;
    CALCVTEMP(s.slot(s.nstk + 1), s.slot(s.nstk + 2), s.slot(s.nstk + 3), s.nx, s.ny, st,
              s.slot(s.nstk + 4));
    ++s.nstk;
    STKLBL.CSTKLB[std::size_t(s.nstk - 1)] = w;
    return WordOutcome::Done;
}

// "THTE", "THTS": the equivalent potential temperature (saturated for
// "THTS") at the current request, in the new top slot with the scratch
// slots above it.
WordOutcome equivalent_potential_temperature(Statement& s) {
    const Word& w = s.cword;
    if (!stack_room(s, 1, w.view()) || !scratch_room(s, 5)) return WordOutcome::Fail;
    int32_t st = 0;
    THETAE(s.g, s.nx, s.ny, s.nstk + 1, w == "THTS" ? 2 : 1, st);
    if (st != 0) {
        // Its inputs are asked for quietly: the word says it was not found.
        report_not_found(w, FLDSPEC.CLVL, FLDSPEC.IFHR);
        return WordOutcome::Fail;
    }
    ++s.nstk;
    STKLBL.CSTKLB[std::size_t(s.nstk - 1)] = w;
    return WordOutcome::Done;
}

// "TTHE": the temperature that the equivalent potential temperature of the
// layer's first level has at the pressure of its second level.
WordOutcome temperature_on_theta_e(Statement& s) {
    auto& fs = FLDSPEC;
    const Word& w = s.cword;
    if (!stack_room(s, 1, w.view()) || !scratch_room(s, 5)) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    const int16_t lvlop_saved = fs.LVLOP;
    int32_t st = 0;
    fs.LVLOP = 2;
    request_field("PRES", s.from(k + 1), s.nx, s.ny, st);
    if (st == 0) {
        fs.LVLOP = 1;
        THETAE(s.g, s.nx, s.ny, k + 2, 1, st);
        if (st != 0) report_not_found(w, fs.CLVL1, fs.IFHR);  // THETAE asks quietly
    }
    fs.LVLOP = lvlop_saved;
    if (st != 0) return WordOutcome::Fail;
    TMPTHE(s.slot(k + 2), s.slot(k + 1), s.nx, s.ny, s.slot(k + 1));
    s.nstk = k + 1;
    STKLBL.CSTKLB[std::size_t(s.nstk - 1)] = w;
    return WordOutcome::Done;
}

// "THCK": the height difference of the layer; absent, the general fetch of
// "THCK".
WordOutcome thickness(Statement& s) {
    auto& fs = FLDSPEC;
    const Word& w = s.cword;
    if (!stack_room(s, 1, w.view())) return WordOutcome::Fail;
    const int16_t lvlop_saved = fs.LVLOP;
    fs.LVLOP = 4;
    int32_t st = kQuietRequest;
    request_field("HGHT", s.from(s.nstk + 1), s.nx, s.ny, st);
    fs.LVLOP = lvlop_saved;
    if (st != 0) return fetch_word(s, w);
    ++s.nstk;
    STKLBL.CSTKLB[std::size_t(s.nstk - 1)] = w;
    return WordOutcome::Done;
}

// "WAIT": the statement ends at once.
WordOutcome end_at_once(Statement&) { return WordOutcome::EndNoTail; }

// File words ("FIL" + n, "FI+" + n, "FI-" + n, "SFIL"): another opened grid
// file becomes the active one. A grid change under a section starts the
// statement again as a section; any other status ends it with the resets;
// a one-word statement ends at once.
WordOutcome file_switch(Statement& s) {
    switch_grid_file(s.cword, s.from(s.nstk + 1), s.ierr);
    if (s.ierr == 99 && s.in_section()) return WordOutcome::Restart;
    if (s.ierr != 0) return WordOutcome::EndResets;
    return s.nw == 1 ? WordOutcome::EndNoTail : WordOutcome::Done;
}

// The late list, tried in this order. No two rules take the same word
// today; the order is kept as it is, with two rules whose place matters:
// the wind words (interpreter_wind_words.cpp) take the section components
// only while a cross section has been drawn, and otherwise pass them on
// down the list (nothing below names them, so they reach the general
// fetch); the file words come first.
constexpr auto kLateRules = std::to_array<ListRule>({
    {.words = {"SFIL"}, .prefixes = {"FI+", "FI-", "FIL"}, .handle = file_switch},
    {.prefixes = {"LV+", "LV-", "LS+", "LS-"}, .handle = step_level},
    {.prefixes = {"LY+", "LY-"}, .handle = layer_around_level},
    {.words = {"LVL0"}, .handle = level_of_pass},
    {.prefixes = {"FH+", "FH-"}, .handle = step_hour},
    {.words = {"HOUR"}, .handle = hour_grid},
    {.when = is_wind_word, .handle = wind_words},
    {.words = {"VDIF", "VTND", "SDIF", "STND"}, .handle = pair_difference},
    {.words = {"FLUX"}, .handle = flux_vector},
    {.words = {"SADC", "SSBC", "VADC", "VSBC", "SMLC", "SDVC", "VMLC", "VDVC"},
     .handle = constant_from_keyboard},
    {.words = {"VTMK"}, .handle = virtual_temperature},
    {.words = {"THTE", "THTS"}, .handle = equivalent_potential_temperature},
    {.words = {"TTHE"}, .handle = temperature_on_theta_e},
    {.words = {"PSFC", "CPC0", "CRAN", "CPEL", "CZRN", "LFTB", "PMSL", "PWAT", "LIFT", "LFTX"},
     .prefixes = {"LPC", "CPC", "TPC"},
     .handle = surface_fetch},
    {.words = {"THCK"}, .handle = thickness},
    {.words = {"WAIT"}, .handle = end_at_once},
    {.words = {"GRDY", "GRDX", "DMAP", "FFFF", "MSG1", "MSG0", "ALON", "EDIR", "ALAT"},
     .handle = map_grid_fetch},
});

}  // namespace

WordOutcome late_words(Statement& s) { return walk(kLateRules, s); }

// ---- the general fetch ----------------------------------------------------------------

WordOutcome fetch_word(Statement& s, const Word& code) {
    if (!stack_room(s, 1, code.view())) return WordOutcome::Fail;
    int32_t st = 0;
    request_field(code, s.from(s.nstk + 1), s.nx, s.ny, st);
    if (st != 0) return WordOutcome::Fail;
    ++s.nstk;
    STKLBL.CSTKLB[std::size_t(s.nstk - 1)] = s.cword;
    return WordOutcome::Done;
}

}  // namespace zlv
