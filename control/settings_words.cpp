// FLGSET: the settings words. The interpreter offers it every word of a
// statement that its own early lists did not take, from the last word to
// the first; FLGSET answers with a CMDSTAT and the number of operand words
// to the left that the word used.
//
// A level or hour given by a word is staged (CLVLST, IFHRST) and written
// into FLDSPEC when the call returns, so that the grids evaluated later in
// the statement (the words to the left) are requested for it.
//
// The word tests run in a fixed order (the table kWordRules: the first
// rule that takes the word handles it); the order matters, e.g. the limit
// words come before the level words, so "L500" is a highest value and
// never a level.
//
// Blocks: FLDSPEC, RUNSET (CLVLP, IFHRP, IFHR0), SECTN (NLEV, NTIMES,
// ALLLVL, ALLTIM), DIAGSET, VERTAG (ISTATL), MODEFLG (CMDON), PLTSTAT,
// DRWLIM, CLRSTY (LSTYLE, ISGN).
#include "control/settings_words.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/settings_words_internal.h"
#include "control/word_rules.h"
#include "fields/display_state.h"
#include "gridfile/field_listing.h"
#include "gridfile/level_hour_lists.h"
#include "platform/listio.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/grid_values.h"
#include "support/help.h"
#include "support/plot_lists.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace settings {

State& state() {
    static State s;
    return s;
}


namespace {

constexpr float kNoLowest = -9.0e31f;
constexpr float kNoHighest = 9.0e31f;

// Word tables: each word with the value it sets.
template <typename T>
struct Entry {
    const char* word;
    T value;
};

template <typename T, std::size_t N>
const T* lookup(const std::array<Entry<T>, N>& table, const Word& w) {
    for (const auto& e : table)
        if (w == e.word) return &e.value;
    return nullptr;
}

constexpr std::array<Entry<int32_t>, 4> kParcels{{
    {"MUSI", 0}, {"SBSI", 1}, {"MLSI", 2}, {"USSI", 3}}};  // most unstable .. user level
constexpr std::array<Entry<int16_t>, 3> kVectorStyles{{
    {"AROW", 0}, {"BARB", 1}, {"STRM", 2}}};
constexpr std::array<Entry<int16_t>, 5> kLineStyles{{
    {"LINE", 0}, {"DASH", 1}, {"DOTS", 2}, {"DDSH", 3}, {"LDSH", 4}}};
// Level operators: 1 level 1, 2 level 2, 3 layer mean, 4 difference, 5 sum.
constexpr std::array<Entry<int16_t>, 8> kLevelOps{{
    {"LAVE", 3}, {"LSUM", 5}, {"LADD", 5}, {"LVL1", 1},
    {"LYR1", 1}, {"LVL2", 2}, {"LYR2", 2}, {"LDIF", 4}}};
// Time operators: 1 hour 1, 2 hour 2, 3 mean, 4 difference, 5 tendency per second, 6 sum.
constexpr std::array<Entry<int16_t>, 6> kTimeOps{{
    {"FHR1", 1}, {"FHR2", 2}, {"TAVE", 3}, {"TDIF", 4}, {"TTND", 5}, {"TTOT", 6}}};

// An hour word or number that INTFHR reads with status 0 or 1.
bool hour_operand(const Word& w, int16_t& hour) {
    int32_t st = 999;
    INTFHR(w, hour, st);
    return st == 0 || st == 1;
}

bool alnum_value(int16_t k) { return k >= 0 && k <= 35; }

// ---- the word tests ----------------------------------------------------------
// Each handler answers whether it took the word; a taken word has the
// status 1000 unless the handler says otherwise.

bool parcel_virtual_temperature(Call&) { return DIAGSET.LVTMP = true; }

bool is_parcel_word(const Call& c) { return lookup(kParcels, c.cword) != nullptr; }
bool parcel_choice(Call& c) { return (DIAGSET.IPARCL = *lookup(kParcels, c.cword)), true; }

// "XLVL", "THRS": a level or hour list read from the user file named by
// word 2.
bool user_list(Call& c) {
    user_list_word(c, c.cword == "XLVL");
    return true;
}

// "ULVL", "UTIM": preset lists. Nothing is read, so nothing is reported.
bool preset_list(Call& c) {
    (c.cword == "ULVL" ? RUNSET.ILVSRC : RUNSET.ITMSRC) = 1;
    state().list_status = 0;
    c.status = 999;
    return true;
}

// "HLPC": the help text, then the fields of the open file.
bool help_fields(Call& c) {
    HELPX("HLPC.DAT");
    // Work space in the slot above the stack.
    const int64_t at = int64_t(c.nstk) * int64_t(c.nx) * int64_t(c.ny);
    int32_t ier = 0;
    if (at >= 0 && at < int64_t(c.g.size())) MGRDLST(c.g.subspan(std::size_t(at)), ier);
    c.status = 999;
    return true;
}

// "STON", "STOF": the statistics label line on or off.
bool statistics_line(Call& c) { return (VERTAG.ISTATL = (c.cword == "STON") ? 1 : 0), true; }

bool all_levels(Call&) { return SECTN.ALLLVL = true; }
bool all_times(Call&) { return SECTN.ALLTIM = true; }
bool commands_on(Call&) { return MODEFLG.CMDON = true; }

// "CINH" is a parameter code, not a settings word: taken with status 0 so
// that no later test sees it.
bool parameter_code(Call& c) {
    c.status = 0;
    return true;
}

bool drop_interval(Call&) { return (PLTSTAT.CINTU = 0.0f), true; }
bool no_highest(Call&) { return (DRWLIM.VMX = kNoHighest), true; }
bool no_lowest(Call&) { return (DRWLIM.VMN = kNoLowest), true; }

bool is_vector_style(const Call& c) { return lookup(kVectorStyles, c.cword) != nullptr; }
bool vector_style(Call& c) { return (PLTSTAT.IVSTYL = *lookup(kVectorStyles, c.cword)), true; }

// "OLAY": acted on as word 1 by the interpreter.
bool overlay(Call&) { return true; }

bool is_line_style(const Call& c) { return lookup(kLineStyles, c.cword) != nullptr; }
bool line_style(Call& c) { return (CLRSTY.LSTYLE = *lookup(kLineStyles, c.cword)), true; }

// "PMNS", "PPLS": the plus sign of positive plotted numbers off or on.
bool plus_sign(Call& c) { return (CLRSTY.ISGN = (c.cword == "PPLS") ? 1 : 0), true; }

bool erase_window(Call&) {
    CLRSCRN();
    return true;
}

bool black_and_white(Call& c) {
    BLKWHT();
    c.status = 999;
    return true;
}

// Kept level and layer; nothing kept yet leaves the request as it is.
bool keep_level(Call& c) { return (state().kept_level = c.clvlst), true; }
bool restore_level(Call& c) {
    if (!state().kept_level.blank()) c.clvlst = state().kept_level;
    return true;
}
bool keep_layer(Call&) { return (state().kept_layer = {FLDSPEC.CLVL1, FLDSPEC.CLVL2}), true; }
bool restore_layer(Call&) {
    const auto& kept = state().kept_layer;
    if (!kept[0].blank() || !kept[1].blank()) {
        FLDSPEC.CLVL1 = kept[0];
        FLDSPEC.CLVL2 = kept[1];
    }
    return true;
}

bool is_level_operator(const Call& c) { return lookup(kLevelOps, c.cword) != nullptr; }
bool level_operator(Call& c) { return (FLDSPEC.LVLOP = *lookup(kLevelOps, c.cword)), true; }

bool ask_interval(Call& c) {
    interval_prompt(c);
    return true;
}

// ---- words that take the word(s) to their right as operands ----
// Word I is the operand; the word that takes it is word I-1 (or I-2).

Word before(const Call& c, int32_t n) { return c.word(c.i - n); }

bool after_smoothing_word(const Call& c) {
    const Word p = before(c, 1);
    return p == "CNSM" || p == "KSMO";
}
// The smoothing passes: the nearest whole number, at least 1 (unchanged
// when the operand is not a number).
bool smoothing_passes(Call& c) {
    float v = 0.0f;
    if (io::read_f(c.cword.view(), 0, v) && std::isfinite(v) && std::fabs(v) < 1.0e9f)
        PLTSTAT.NSMTH = std::max<int32_t>(1, int32_t(std::lround(v)));
    c.took_operands(1);
    return true;
}

bool after_hour_word(const Call& c) {
    const Word p = before(c, 1);
    int16_t h = 0;
    return (p == "SFHR" || p == "FHOR") && hour_operand(c.cword, h);
}
bool hour_operand_taken(Call& c) {
    int16_t h = 0;
    hour_operand(c.cword, h);
    c.ifhrst = h;
    FLDSPEC.TIMOP = 0;
    c.took_operands(1);
    return true;
}

bool after_hour_pair_word(const Call& c) {
    const Word p2 = before(c, 2);
    int16_t h1 = 0, h2 = 0;
    return (p2 == "SFHS" || p2 == "FHRS") && hour_operand(before(c, 1), h1) &&
           hour_operand(c.cword, h2);
}
bool hour_pair_taken(Call& c) {
    int16_t h1 = 0, h2 = 0;
    hour_operand(before(c, 1), h1);
    hour_operand(c.cword, h2);
    FLDSPEC.IFHR1 = h1;
    FLDSPEC.IFHR2 = h2;
    c.took_operands(2);
    return true;
}

bool after_level_word(const Call& c) { return before(c, 1) == "SLVL"; }
bool level_operand(Call& c) {
    c.clvlst = surface_alias(c.cword);
    FLDSPEC.LVLOP = 0;
    c.took_operands(1);
    return true;
}

bool after_layer_word(const Call& c) {
    const Word p2 = before(c, 2);
    return p2 == "SLYR" || p2 == "LAYR";
}
bool layer_operands(Call& c) {
    FLDSPEC.CLVL1 = surface_alias(before(c, 1));
    FLDSPEC.CLVL2 = surface_alias(c.cword);
    c.took_operands(2);
    return true;
}

bool names_level(const Call& c) { return is_level_word(c.cword) || c.cword == "0000"; }
bool level_word(Call& c) { return (c.clvlst = surface_alias(c.cword)), true; }

// ---- prompts: the word without its operands ----

bool is_word_1(const Call& c) { return c.i == 1; }

bool ask_level(Call& c) {
    level_prompt(c);
    return true;
}
bool ask_layer(Call& c) {
    layer_prompt(c);
    return true;
}
bool ask_hour(Call& c) {
    hour_prompt(c);
    return true;
}
bool ask_hour_pair(Call& c) {
    hour_pair_prompt(c);
    return true;
}

bool is_time_operator(const Call& c) { return lookup(kTimeOps, c.cword) != nullptr; }
bool time_operator(Call& c) { return (FLDSPEC.TIMOP = *lookup(kTimeOps, c.cword)), true; }

bool plain_level(Call&) { return (FLDSPEC.LVLOP = 0), true; }

// Only a word written as an hour (INTFHR status 0): a bare number is no
// hour.
bool is_hour_word(const Call& c) {
    int16_t h = 0;
    int32_t st = 999;
    INTFHR(c.cword, h, st);
    return st == 0;
}
bool hour_word(Call& c) {
    int16_t h = 0;
    int32_t st = 999;
    INTFHR(c.cword, h, st);
    c.ifhrst = h;
    RUNSET.IFHR0 = h;
    FLDSPEC.TIMOP = 0;
    return true;
}

bool has_alnum_4(const Call& c) { return alnum_value(c.kv[3]); }

// "CLR" + #: the next plot's colour; "BKG" + #: the background colour.
bool colour_number(Call& c) {
    CLRNUM(int16_t(std::clamp<int>(c.kv[3], 1, 35)));
    if (PLTSTAT.ICOLOR > 1) --PLTSTAT.ICOLOR;
    return true;
}
bool background_colour(Call& c) {
    SETCOLR(int16_t(-std::clamp<int>(c.kv[3], 1, 16)));
    if (PLTSTAT.ICOLOR > 1) --PLTSTAT.ICOLOR;
    return true;
}

using SettingsRule = WordRule<Call, bool>;

// The word tests, tried in this order; a rule takes the word when it names
// it and its handler answers true. The word groups (shear, limit, wait,
// format and page words) name any word and test it themselves, answering
// false to pass it on. The order is significant:
// - the limit words come before the level words, so "L500" is a highest
//   value and never a level;
// - "CINH" is taken (with status 0) before the limit words would read it
//   as a malformed interval ("CI" + "N" + a non-digit) and clear CINTU;
// - the operand rules (word I after "SLVL", "SFHR" ...) come before the
//   level and hour words, so that an operand such as " 500" or "F24" is
//   taken with the word to its left (which it then skips), not alone.
constexpr auto kWordRules = std::to_array<SettingsRule>({
    {.words = {"VTMP"}, .handle = parcel_virtual_temperature},
    {.when = is_parcel_word, .handle = parcel_choice},
    {.handle = shear_word},
    {.words = {"XLVL", "THRS"}, .handle = user_list},
    {.words = {"ULVL", "UTIM"}, .handle = preset_list},
    {.words = {"HLPC"}, .handle = help_fields},
    {.words = {"STON", "STOF"}, .handle = statistics_line},
    {.words = {"ALVL"}, .handle = all_levels},
    {.words = {"ATIM"}, .handle = all_times},
    {.words = {"PMSV"}, .handle = commands_on},
    {.words = {"CINH"}, .handle = parameter_code},
    {.words = {"CINX"}, .handle = drop_interval},
    {.words = {"LTXX"}, .handle = no_highest},
    {.words = {"GTXX"}, .handle = no_lowest},
    {.handle = limit_words},
    {.handle = wait_word},
    {.handle = format_words},
    {.when = is_vector_style, .handle = vector_style},
    {.words = {"OLAY"}, .handle = overlay},
    {.when = is_line_style, .handle = line_style},
    {.words = {"PMNS", "PPLS"}, .handle = plus_sign},
    {.handle = page_words},
    {.words = {"ERAS"}, .handle = erase_window},
    {.words = {"BKWT"}, .handle = black_and_white},
    {.words = {"SVLV"}, .handle = keep_level},
    {.words = {"RSLV"}, .handle = restore_level},
    {.words = {"SVLY"}, .handle = keep_layer},
    {.words = {"RSLY"}, .handle = restore_layer},
    {.when = is_level_operator, .handle = level_operator},
    {.words = {"CINT"}, .handle = ask_interval},
    // operands
    {.when = after_smoothing_word, .handle = smoothing_passes},
    {.when = after_hour_word, .handle = hour_operand_taken},
    {.when = after_hour_pair_word, .handle = hour_pair_taken},
    {.when = after_level_word, .handle = level_operand},
    {.when = after_layer_word, .handle = layer_operands},
    {.when = names_level, .handle = level_word},
    // prompts
    {.words = {"SLVL"}, .when = is_word_1, .handle = ask_level},
    {.words = {"SLYR"}, .when = is_word_1, .handle = ask_layer},
    {.words = {"SFHR"}, .when = is_word_1, .handle = ask_hour},
    {.words = {"FHOR"}, .handle = ask_hour},
    {.words = {"SFHS"}, .when = is_word_1, .handle = ask_hour_pair},
    {.words = {"FHRS"}, .handle = ask_hour_pair},
    {.when = is_time_operator, .handle = time_operator},
    {.words = {"LEVL"}, .handle = plain_level},
    {.when = is_hour_word, .handle = hour_word},
    {.prefixes = {"CLR"}, .when = has_alnum_4, .handle = colour_number},
    {.prefixes = {"BKG"}, .when = has_alnum_4, .handle = background_colour},
});

// The tests on the current word, in order. True when a test took it.
bool word_tests(Call& c) {
    c.status = 1000;  // the usual answer of a taken word
    for (const SettingsRule& r : kWordRules)
        if (r.takes(c) && r.handle(c)) return true;
    c.status = 0;
    return false;
}

// The staged level and hour reach the field request.
void stage(const Call& c) {
    auto& fs = FLDSPEC;
    auto& rs = RUNSET;
    rs.CLVLP = c.clvlst;
    rs.IFHRP = c.ifhrst;
    if (SECTN.NTIMES == 1) {
        fs.IFHR = c.ifhrst;
        if (SECTN.NLEV == 1) fs.CLVL = c.clvlst;
    }
    rs.IFHR0 = fs.IFHR;
}

}  // namespace

}  // namespace settings

void reset_flgset_state() { settings::state() = settings::State{}; }

void FLGSET(std::span<float> g, int32_t nx, int32_t ny, int32_t nstk,
            std::span<const Word> words, std::span<const Delim> delims, int32_t i,
            int32_t& nskip, int32_t& cmdstat) {
    using namespace settings;
    trace("FLGSET", "start");
    Call c;
    c.g = g;
    c.nx = nx;
    c.ny = ny;
    c.nstk = nstk;
    c.words = words;
    c.delims = delims;
    c.i = i;
    nskip = 0;
    cmdstat = 0;

    if (!read_level_names(c)) {
        cmdstat = c.status;
        trace("FLGSET", "end");
        return;
    }

    SECTN.ALLLVL = false;
    SECTN.ALLTIM = false;
    c.clvlst = FLDSPEC.CLVL;
    c.ifhrst = FLDSPEC.IFHR;
    c.cword = c.word(i);
    CCHSUB(c.cword, c.ch, c.kv);

    if (!statement_words(c)) word_tests(c);

    nskip = c.nskip;
    cmdstat = c.status;
    if (cmdstat != 0 && cmdstat != 900) stage(c);
    trace("FLGSET", "end");
}

}  // namespace zlv
