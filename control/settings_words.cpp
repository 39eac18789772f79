// FLGSET: the settings words. The interpreter offers it every word of a
// statement that its own early lists did not take, from the last word to
// the first; FLGSET answers with a CMDSTAT and the number of operand words
// to the left that the word used.
//
// A level or hour given by a word is staged (CLVLST, IFHRST) and written
// into FLDSPEC when the call returns, so that the grids evaluated later in
// the statement (the words to the left) are requested for it.
//
// The word tests run in a fixed order (the first that matches takes the
// word); the order matters, e.g. the limit words come before the level
// words, so "L500" is a highest value and never a level.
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
#include "control/stand_ins.h"
#include "gridfile/level_hour_lists.h"
#include "platform/listio.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/grid_values.h"
#include "support/plot_lists.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace settings {

State& state() {
    static State s;
    return s;
}

bool stand_in_missing(Call& c, const Word& word) {
    const std::string routine = take_missing_routine();
    if (routine.empty()) return false;
    runlog(" SETTINGS WORD " + word.trimmed() + " NOT DONE: " + routine + " NOT BUILT YET");
    c.status = 900;
    return true;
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

// The tests on the current word, in order. True when a test took it.
bool word_tests(Call& c) {
    auto& fs = FLDSPEC;
    auto& ps = PLTSTAT;
    auto& diag = DIAGSET;
    auto& st = state();
    const Word& w = c.cword;
    const Word prev = c.word(c.i - 1);
    const Word prev2 = c.word(c.i - 2);
    c.status = 1000;  // the usual answer of a taken word

    if (w == "VTMP") return diag.LVTMP = true;
    if (const auto* p = lookup(kParcels, w)) return (diag.IPARCL = *p), true;
    if (shear_word(c)) return true;
    if (w == "XLVL" || w == "THRS") {
        user_list_word(c, w == "XLVL");
        return true;
    }
    if (w == "ULVL" || w == "UTIM") {
        // Preset lists: nothing is read, so nothing is reported.
        (w == "ULVL" ? RUNSET.ILVSRC : RUNSET.ITMSRC) = 1;
        st.list_status = 0;
        c.status = 999;
        return true;
    }
    if (w == "HLPC") {
        HELPX("HLPC.DAT");
        if (stand_in_missing(c, w)) return true;
        // Work space in the slot above the stack.
        const int64_t at = int64_t(c.nstk) * int64_t(c.nx) * int64_t(c.ny);
        int32_t ier = 0;
        if (at >= 0 && at < int64_t(c.g.size())) MGRDLST(c.g.subspan(std::size_t(at)), ier);
        c.status = 999;
        return true;
    }
    if (w == "STON" || w == "STOF") return (VERTAG.ISTATL = (w == "STON") ? 1 : 0), true;
    if (w == "ALVL") return SECTN.ALLLVL = true;
    if (w == "ATIM") return SECTN.ALLTIM = true;
    if (w == "PMSV") return MODEFLG.CMDON = true;
    if (w == "CINH") {
        c.status = 0;  // a parameter code, not a settings word
        return true;
    }
    if (w == "CINX") return (ps.CINTU = 0.0f), true;
    if (w == "LTXX") return (DRWLIM.VMX = kNoHighest), true;
    if (w == "GTXX") return (DRWLIM.VMN = kNoLowest), true;
    if (limit_words(c)) return true;
    if (wait_word(c)) return true;
    if (format_words(c)) return true;
    if (const auto* p = lookup(kVectorStyles, w)) return (ps.IVSTYL = *p), true;
    if (w == "OLAY") return true;  // acted on as word 1 by the interpreter
    if (const auto* p = lookup(kLineStyles, w)) return (CLRSTY.LSTYLE = *p), true;
    if (w == "PMNS" || w == "PPLS") return (CLRSTY.ISGN = (w == "PPLS") ? 1 : 0), true;
    if (page_words(c)) return true;
    if (w == "ERAS") {
        CLRSCRN();
        stand_in_missing(c, w);
        return true;
    }
    if (w == "BKWT") {
        BLKWHT();
        if (!stand_in_missing(c, w)) c.status = 999;
        return true;
    }
    // Kept level and layer; nothing kept yet leaves the request as it is.
    if (w == "SVLV") return (st.kept_level = c.clvlst), true;
    if (w == "RSLV") {
        if (!st.kept_level.blank()) c.clvlst = st.kept_level;
        return true;
    }
    if (w == "SVLY") return (st.kept_layer = {fs.CLVL1, fs.CLVL2}), true;
    if (w == "RSLY") {
        if (!st.kept_layer[0].blank() || !st.kept_layer[1].blank()) {
            fs.CLVL1 = st.kept_layer[0];
            fs.CLVL2 = st.kept_layer[1];
        }
        return true;
    }
    if (const auto* p = lookup(kLevelOps, w)) return (fs.LVLOP = *p), true;
    if (w == "CINT") {
        interval_prompt(c);
        return true;
    }

    // ---- words that take the word(s) to their right as operands ----
    if (prev == "CNSM" || prev == "KSMO") {
        float v = 0.0f;
        if (io::read_f(w.view(), 0, v) && std::isfinite(v) && std::fabs(v) < 1.0e9f)
            ps.NSMTH = std::max<int32_t>(1, int32_t(std::lround(v)));
        c.took_operands(1);
        return true;
    }
    int16_t h = 0;
    if ((prev == "SFHR" || prev == "FHOR") && hour_operand(w, h)) {
        c.ifhrst = h;
        fs.TIMOP = 0;
        c.took_operands(1);
        return true;
    }
    int16_t h1 = 0;
    if ((prev2 == "SFHS" || prev2 == "FHRS") && hour_operand(prev, h1) && hour_operand(w, h)) {
        fs.IFHR1 = h1;
        fs.IFHR2 = h;
        c.took_operands(2);
        return true;
    }
    if (prev == "SLVL") {
        c.clvlst = surface_alias(w);
        fs.LVLOP = 0;
        c.took_operands(1);
        return true;
    }
    if (prev2 == "SLYR" || prev2 == "LAYR") {
        fs.CLVL1 = surface_alias(prev);
        fs.CLVL2 = surface_alias(w);
        c.took_operands(2);
        return true;
    }
    if (is_level_word(w) || w == "0000") return (c.clvlst = surface_alias(w)), true;

    // ---- prompts: the word without its operands ----
    if (c.i == 1 && w == "SLVL") {
        level_prompt(c);
        return true;
    }
    if (c.i == 1 && w == "SLYR") {
        layer_prompt(c);
        return true;
    }
    if ((c.i == 1 && w == "SFHR") || w == "FHOR") {
        hour_prompt(c);
        return true;
    }
    if ((c.i == 1 && w == "SFHS") || w == "FHRS") {
        hour_pair_prompt(c);
        return true;
    }

    if (const auto* p = lookup(kTimeOps, w)) return (fs.TIMOP = *p), true;
    if (w == "LEVL") return (fs.LVLOP = 0), true;
    {
        int32_t hst = 999;
        INTFHR(w, h, hst);
        if (hst == 0) {
            // Only a word written as an hour: a bare number is no hour.
            c.ifhrst = h;
            RUNSET.IFHR0 = h;
            fs.TIMOP = 0;
            return true;
        }
    }
    if (w.starts_with("CLR") && alnum_value(c.kv[3])) {
        CLRNUM(int16_t(std::clamp<int>(c.kv[3], 1, 35)));
        if (stand_in_missing(c, w)) return true;
        if (ps.ICOLOR > 1) --ps.ICOLOR;
        return true;
    }
    if (w.starts_with("BKG") && alnum_value(c.kv[3])) {
        SETCOLR(int16_t(-std::clamp<int>(c.kv[3], 1, 16)));
        if (stand_in_missing(c, w)) return true;
        if (ps.ICOLOR > 1) --ps.ICOLOR;
        return true;
    }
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
    (void)take_missing_routine();  // a note left by an earlier caller is not ours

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
