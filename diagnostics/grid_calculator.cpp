// The grid-stack calculator GCMDS: each word is checked against the stack
// depth and the room in the work array, then handed to the grid operators.
#include "diagnostics/grid_calculator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/constants.h"
#include "common/grid_stack.h"
#include "diagnostics/grid_operators.h"
#include "diagnostics/grid_statistics.h"
#include "gridfile/field_listing.h"
#include "gridfile/file_switch.h"
#include "gridfile/level_hour_lists.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

// What lookup makes of a word and what the switch in GCMDS acts on. Several words can share one
// operation: the sign or factor in Entry then tells them apart, as for VMLT and VDVD, or the word
// itself is read again further on, as for Stat, Smooth and Math.
enum class Op {
    ListFiles, ListFields, Zero, Stat, ZeroPm, Smooth, MaxMin, Inv1, Quad, Magn, Math,
    UComp, VComp, SCopy, SSwap, VCopy, VSwap, VSum, VAvr, SSum, SAvr, VMltDv, SMltDv,
    Dot, Cross, Rate,
};

// One entry of the vocabulary: the operation, the grids it needs, the grids
// it adds to the stack and the scratch slots it uses above the new top.
struct Entry {
    Op op;
    // GCMDS refuses the word before anything is changed when NSTK is smaller than this.
    int32_t need = 0;
    // Only growth is entered here. Words that use up grids lower NSTK in the switch or in the
    // operator they call, so 0 does not mean that the depth stays the same.
    int32_t push = 0;
    // Counted on top of the depth after the push. QUAD keeps 0 here because its number depends on
    // the depth, which GCMDS works out.
    int32_t scratch = 0;
    int16_t sign = 1;     // sign or mode argument of the operator
    float factor = 0.0f;  // the rate words' scale
};

bool is_one_of(const Word& w, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view s) { return w == s; });
}

// The dispatch table in its order: the first entry that matches decides.
std::optional<Entry> lookup(const Word& w) {
    if (is_one_of(w, {"LFIL", "FILS"})) return Entry{Op::ListFiles};
    if (is_one_of(w, {"LIST", "L   ", "   L"})) return Entry{Op::ListFields};
    if (w == "ZERO") return Entry{Op::Zero, 0, 1};
    if (is_one_of(w, {"GMAX", "GMIN", "GMEN", "GSDV"})) return Entry{Op::Stat, 1};
    if (w == "ZPOS") return Entry{Op::ZeroPm, 1, 0, 0, 1};
    if (w == "ZNEG") return Entry{Op::ZeroPm, 1, 0, 0, -1};
    // Only three characters are tested, so the fourth is free to carry the weight and the number
    // of passes that smooth_word reads: SMT5 and VSM3 both match here.
    const std::string_view head = w.view().substr(0, 3);
    if (head == "SMT" || head == "VSM" || w == "SMOO") {
        return Entry{Op::Smooth, w[0] == 'V' ? 2 : 1, 0, 1};
    }
    if (w == "SMAX") return Entry{Op::MaxMin, 2, 0, 0, 1};
    if (w == "SMIN") return Entry{Op::MaxMin, 2, 0, 0, -1};
    if (w == "INV1") return Entry{Op::Inv1, 1};
    if (w == "QUAD") return Entry{Op::Quad, 1};
    if (w == "MAGN") return Entry{Op::Magn, 2};
    // The word goes on to GMATH as the function name, so a word added here must also be in
    // kMathNames; a name GMATH does not know turns the grid into missing values.
    if (is_one_of(w, {"EXPP", "EX10", "INVS", "SQRT", "LG10", "ABSV", "ASIN", "ACOS", "COSN",
                      "SINE", "TNGT", "ATAN", "ALOG"}))
        return Entry{Op::Math, 1};
    if (is_one_of(w, {"UCMP", "XCMP"})) return Entry{Op::UComp, 2};
    if (is_one_of(w, {"VCMP", "YCMP"})) return Entry{Op::VComp, 2};
    if (w == "SCPY") return Entry{Op::SCopy, 1, 1};
    if (w == "SSWP") return Entry{Op::SSwap, 2};
    if (w == "VCPY") return Entry{Op::VCopy, 2, 2};
    if (w == "VSWP") return Entry{Op::VSwap, 4};
    if (w == "VSUM") return Entry{Op::VSum, 4};
    if (w == "VAVR") return Entry{Op::VAvr, 4};
    if (w == "SSUM") return Entry{Op::SSum, 2};
    if (w == "SAVR") return Entry{Op::SAvr, 2};
    if (w == "VMLT") return Entry{Op::VMltDv, 4, 0, 0, 1};
    if (w == "VDVD") return Entry{Op::VMltDv, 4, 0, 0, -1};
    if (w == "SMLT") return Entry{Op::SMltDv, 2, 0, 0, 1};
    if (w == "SDVD") return Entry{Op::SMltDv, 2, 0, 0, -1};
    if (w == "DOTP") return Entry{Op::Dot, 4};
    if (w == "CRSP") return Entry{Op::Cross, 4};
    if (is_one_of(w, {"HRLY", "PRHR"})) return Entry{Op::Rate, 1, 0, 0, 1, 3600.0f};
    if (is_one_of(w, {"DALY", "PRDY"})) return Entry{Op::Rate, 1, 0, 0, 1, 86400.0f};
    // GCMDS then returns kCalcNotMine with nothing changed or printed.
    return std::nullopt;
}

// A refused word: one line on the top text row and in the run log.
void refuse(const Word& cmd, std::string_view why) {
    // The screen and the run log get the same text, for example " SMLT: TOO FEW GRIDS ON THE STACK
    // - NEEDS 2, HAS 1".
    std::string line(" ");
    line += cmd.trimmed();
    line += ": ";
    line += why;
    runlog(line);
    WTZLVMSG(0, line, 0, 0);
}

std::string dims(int32_t nx, int32_t ny) {
    std::string s = std::to_string(nx);
    s += " X ";
    s += std::to_string(ny);
    return s;
}

// The calculator's smoothing: weight and passes from the fourth character.
void smooth_word(std::span<float> g, int32_t nx, int32_t ny, int32_t nstk, const Word& cmd,
                 int16_t ii, int16_t jj) {
    std::array<char, 4> ch{};
    std::array<int16_t, 4> vals{};
    CCHSUB(cmd, ch, vals);
    // The weight 0.1 goes with the letter O in the fourth place, as in SMOO; a word such as SMT5
    // gets 0.25.
    const float weight = ch[3] == 'O' ? 0.1f : 0.25f;
    // A number outside 2 to 9 falls back to one pass, so the word smooths at least once.
    const int passes = vals[3] >= 2 && vals[3] <= 9 ? vals[3] : 1;
    std::span<float> top = slot_span(g, nx, ny, nstk);
    // The work slot lies above the top of the stack and is shared by both components in turn; its
    // room was checked in GCMDS through Entry::scratch.
    std::span<float> work = slot_span(g, nx, ny, nstk + 1);
    const bool vector = ch[0] == 'V';
    std::span<float> second = vector ? slot_span(g, nx, ny, nstk - 1) : std::span<float>{};
    for (int p = 0; p < passes; ++p) {
        if (vector) SMOOTH(second, work, nx, ny, 1, ii, 1, jj, weight);
        SMOOTH(top, work, nx, ny, 1, ii, 1, jj, weight);
    }
}

// "GMAX", "GMIN", "GMEN", "GSDV": false when no statistic can be formed.
bool statistic_word(std::span<float> top, int32_t nx, int32_t ny, const Word& cmd) {
    // The statistic replaces the grid it was taken from: ACONST fills the top slot with it and the
    // depth stays the same. After a refusal ACONST is not reached.
    int32_t nmiss = 0;
    int32_t status = 0;
    float gmin = 0.0f, gmax = 0.0f, gmean = 0.0f, gsdev = 0.0f;
    GDSTAT(top, nx, ny, 9.8e29f, nmiss, gmin, gmax, gmean, gsdev, status);
    if (status == 999) {
        refuse(cmd, "FEWER THAN TWO VALID VALUES - NO STATISTIC");
        return false;
    }
    // Status 998 stops GSDV only; the maximum, minimum and mean of a flat field are still handed
    // out.
    if (status == 998 && cmd == "GSDV") {
        refuse(cmd, "FLAT FIELD - NO STANDARD DEVIATION");
        return false;
    }
    float value = gsdev;
    if (cmd == "GMAX") value = gmax;
    if (cmd == "GMIN") value = gmin;
    if (cmd == "GMEN") value = gmean;
    ACONST(top, nx, ny, value);
    return true;
}

}  // namespace

// The listings leave early; every other word passes the depth and room checks before the switch
// runs. The cases rely on those checks: slot(nstk - 3) exists only because the entry asked for
// four grids. NSTK is changed either in the case itself or by an operator that takes it by
// reference, so it must not be adjusted twice.
void GCMDS(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, const Word& cmd, int32_t& ier,
           StackNames names) {
    ier = kCalcNotMine;
    const std::optional<Entry> found = lookup(cmd);
    if (!found) return;
    const Entry e = *found;

    // Both listings come before the depth and room checks, since they work without any grid on the
    // stack.
    if (e.op == Op::ListFiles) {
        LSTFIL();
        ier = kCalcListing;
        return;
    }
    // A dimension of zero or less gives n = 0, which the divisions and checks below take as no
    // grid.
    const std::size_t n = nx > 0 && ny > 0 ? std::size_t(nx) * std::size_t(ny) : 0;
    if (e.op == Op::ListFields) {
        // The listing's work arrays start at the first value of slot NSTK+1.
        const std::size_t start = n * std::size_t(std::max<int32_t>(nstk, 0));
        int32_t status = 0;
        // With n = 100 and three grids the listing starts at value 300, above the grids in use.
        // When the stack fills G it gets an empty span instead of one that starts past the end.
        MGRDLST(start < g.size() ? g.subspan(start) : std::span<float>{}, status);
        ier = kCalcListing;
        return;
    }

    // Depth and room checks: nothing is changed when either fails.
    if (nstk < e.need) {
        std::string why("TOO FEW GRIDS ON THE STACK - NEEDS ");
        why += std::to_string(e.need);
        why += ", HAS ";
        why += std::to_string(std::max<int32_t>(nstk, 0));
        refuse(cmd, why);
        ier = kCalcTooFew;
        return;
    }
    // Whole slots only: 1000 values hold three grids of 300 points.
    const std::size_t slots = n == 0 ? 0 : g.size() / n;
    int32_t scratch = e.scratch;
    if (e.op == Op::Quad) scratch = nstk <= 1 ? 1 : 2;
    const int32_t depth_after = nstk + e.push;
    if (n == 0) {
        std::string why("NO GRID - DIMENSIONS ");
        why += dims(nx, ny);
        refuse(cmd, why);
        ier = kCalcTooFew;
        return;
    }
    // A push may not go past the 20 named slots; every word needs its
    // slots and scratch slots inside the work array.
    if (std::size_t(depth_after + scratch) > slots || (e.push > 0 && depth_after > kStackLabels)) {
        std::string why("GRID STACK FULL - ");
        why += std::to_string(nstk);
        why += " GRIDS OF ";
        why += dims(nx, ny);
        refuse(cmd, why);
        ier = kCalcTooFew;
        return;
    }

    // The window bounds are int16_t; a longer side is cut to 32767 rather than wrapping to a
    // negative bound.
    const int16_t ii = int16_t(std::min<int32_t>(nx, INT16_MAX));
    const int16_t jj = int16_t(std::min<int32_t>(ny, INT16_MAX));
    auto slot = [&](int32_t k) { return slot_span(g, nx, ny, k); };
    // Not read after the calls: the depth and room checks above already rule out the cases in
    // which the stack operators give up.
    int32_t status = 0;
    ier = kCalcDone;

    switch (e.op) {
        case Op::ListFiles:
        case Op::ListFields:
            break;
        case Op::Zero:
            ACONST(slot(nstk + 1), nx, ny, 0.0f);
            nstk += 1;
            break;
        case Op::Stat:
            if (!statistic_word(slot(nstk), nx, ny, cmd)) ier = kCalcTooFew;
            break;
        case Op::ZeroPm:
            ZEROPM(slot(nstk), nx, ny, 1, ii, 1, jj, e.sign);
            break;
        case Op::Smooth:
            smooth_word(g, nx, ny, nstk, cmd, ii, jj);
            break;
        case Op::MaxMin:
            // The lower grid receives the larger or smaller values, so dropping the top one leaves
            // the result on top.
            MAXMIN(slot(nstk - 1), slot(nstk), nx, ny, 1, ii, 1, jj, e.sign);
            nstk -= 1;
            break;
        // The reciprocal limited to the range -1 to 1: 4 gives 0.25, 0.25 gives 4 and then 1, -0.5
        // gives -2 and then -1.
        case Op::Inv1: {
            std::span<float> top = slot(nstk);
            GMATH(top, top, Word("INVS"), nx, ny, 1, ii, 1, jj);
            GRPLAC(top, nx, ny, 1, ii, 1, jj, 1.0f, 1);
            GRPLAC(top, nx, ny, 1, ii, 1, jj, -1.0f, -1);
            break;
        }
        case Op::Quad:
            // The span runs from the top grid to the end of G, so the scratch slots above the top
            // are within it.
            QUAD(g.subspan(std::size_t(nstk - 1) * n), nx, ny, nstk);
            break;
        case Op::Magn:
            GMGNTD(slot(nstk - 1), slot(nstk), slot(nstk - 1), nx, ny, 1, ii, 1, jj);
            nstk -= 1;
            break;
        case Op::Math:
            GMATH(slot(nstk), slot(nstk), cmd, nx, ny, 1, ii, 1, jj);
            break;
        case Op::UComp:
            // UVCOMP lowers NSTK itself, so the case must not.
            UVCOMP(g, nx, ny, nstk, 1);
            break;
        case Op::VComp:
            UVCOMP(g, nx, ny, nstk, 2);
            break;
        case Op::SCopy:
            SGRCPY(slot(nstk), slot(nstk + 1), nx, ny);
            nstk += 1;
            break;
        case Op::SSwap:
            SGRSWP(slot(nstk - 1), slot(nstk), nx, ny);
            break;
        case Op::VCopy:
            VGRCPY(slot(nstk - 1), slot(nstk), slot(nstk + 1), slot(nstk + 2), nx, ny);
            nstk += 2;
            break;
        case Op::VSwap:
            VGRSWP(slot(nstk - 3), slot(nstk - 2), slot(nstk - 1), slot(nstk), nx, ny);
            break;
        case Op::VSum:
        case Op::VAvr:
            VSUMDF(g, nx, ny, nstk, 1, 1, ii, 1, jj, status, names);
            if (e.op == Op::VAvr) {
                // VSUMDF has already lowered NSTK by 2, so these two slots are the summed pair.
                // Missing points stay missing, because GMULTC tests for them before it scales.
                GMULTC(slot(nstk - 1), slot(nstk - 1), 0.5f, nx, ny, 1, ii, 1, jj);
                GMULTC(slot(nstk), slot(nstk), 0.5f, nx, ny, 1, ii, 1, jj);
            }
            break;
        case Op::SSum:
        case Op::SAvr:
            SSUMDF(g, nx, ny, nstk, 1, 1, ii, 1, jj, status, names);
            // NSTK now names the sum: 10 and 20 give 30, then 15.
            if (e.op == Op::SAvr) GMULTC(slot(nstk), slot(nstk), 0.5f, nx, ny, 1, ii, 1, jj);
            break;
        case Op::VMltDv: VMLTDV(g, nx, ny, nstk, e.sign, 1, ii, 1, jj, status, names); break;
        case Op::SMltDv: SMLTDV(g, nx, ny, nstk, e.sign, 1, ii, 1, jj, status, names); break;
        case Op::Dot:
            // The four grids must start the span, so it begins at slot NSTK-3, the u of the lower
            // pair. The result lands in that slot and VDOTPR lowers NSTK by 3 to point at it.
            VDOTPR(g.subspan(std::size_t(nstk - 4) * n), nx, ny, nstk, 1, ii, 1, jj, status);
            break;
        case Op::Cross:
            VCRSPR(g.subspan(std::size_t(nstk - 4) * n), nx, ny, nstk, 1, ii, 1, jj, status);
            break;
        case Op::Rate:
            // A rate of a vector scales both components: with two or more
            // grids the one below the top is scaled as well.
            GMULTC(slot(nstk), slot(nstk), e.factor, nx, ny, 1, ii, 1, jj);
            if (nstk >= 2)
                GMULTC(slot(nstk - 1), slot(nstk - 1), e.factor, nx, ny, 1, ii, 1, jj);
            break;
    }
}

}  // namespace zlv
