// The wind, kinematic and dynamic words of DOIT's late list and the
// distance grid of "DIST".
//
// Notation as in interpreter_words.cpp: k = s.nstk before the word, slot
// k+1 the first free slot; a vector pair is u in slot k-1, v in slot k. The
// spacing grid "DMAP" and the other map grids go into scratch slots above
// the top, which are not named. Every word checks the grids it needs and
// the scratch slots it uses before it changes anything.
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "common/blocks.h"
#include "common/constants.h"
#include "common/grid_stack.h"
#include "control/interpreter.h"
#include "control/interpreter_internal.h"
#include "control/word_rules.h"
#include "diagnostics/grid_operators.h"
#include "diagnostics/kinematics.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/wind_operators.h"
#include "fields/display_state.h"
#include "fields/dynamic_fields.h"
#include "fields/field_request.h"
#include "fields/layer_winds.h"
#include "fields/potential_vorticity.h"
#include "gridfile/level_order.h"
#include "gridfile/map_aux_grids.h"
#include "sections/section_grid.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

namespace {

using ListRule = WordRule<Statement, WordOutcome>;

int16_t wx(const Statement& s) { return whole_window(s.nx); }
int16_t wy(const Statement& s) { return whole_window(s.ny); }

// A map grid of the file into slot n; its status is not acted on (a file
// without it leaves the slot as it was, as for the other map-grid users).
void map_grid(Statement& s, const char* code, int32_t n) {
    int32_t count = s.nx * s.ny;
    int32_t st = 0;
    section_map_grid(s.slot(n), count, code, st);
}

// The spacing grid "DMAP" into slot n, with the working grid's length.
GridSpacing spacing_grid(Statement& s, int32_t n) {
    map_grid(s, "DMAP", n);
    return grid_spacing(s.slot(n));
}

// The word needs `grids` grids on the stack and `scratch` slots above it.
bool needs(Statement& s, int32_t grids, int32_t scratch) {
    return stack_holds(s, grids) && scratch_room(s, scratch);
}

void name_top(Statement& s, const Word& name) {
    if (s.nstk >= 1 && s.nstk <= kStackLabels) STKLBL.CSTKLB[std::size_t(s.nstk - 1)] = name;
}

// ---- derivatives and kinematics ---------------------------------------------

// "DSDX", "DSDY": the top grid's derivative along x or y.
void derivative_of(Statement& s, int32_t slot, bool along_x, const GridSpacing& d) {
    const int32_t k = s.nstk;
    if (along_x)
        DDX(s.slot(slot), s.slot(k + 1), d, s.nx, s.ny, 1, wx(s), 1, wy(s));
    else
        DDY(s.slot(slot), s.slot(k + 1), d, s.nx, s.ny, 1, wx(s), 1, wy(s));
    SGRCPY(s.slot(k + 1), s.slot(slot), s.nx, s.ny);
}

WordOutcome scalar_derivative(Statement& s) {
    if (!needs(s, 1, 2)) return WordOutcome::Fail;
    const GridSpacing d = spacing_grid(s, s.nstk + 2);
    derivative_of(s, s.nstk, s.cword == "DSDX", d);
    return WordOutcome::Done;
}

// "DVDX", "DVDY": both components of the vector on top differentiated.
WordOutcome vector_derivative(Statement& s) {
    if (!needs(s, 2, 2)) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    const bool along_x = s.cword == "DVDX";
    const GridSpacing d = spacing_grid(s, k + 2);
    derivative_of(s, k, along_x, d);
    SGRSWP(s.slot(k - 1), s.slot(k), s.nx, s.ny);
    derivative_of(s, k, along_x, d);
    SGRSWP(s.slot(k - 1), s.slot(k), s.nx, s.ny);
    return WordOutcome::Done;
}

// "GRAD": the top grid becomes its x derivative, the y derivative above it.
WordOutcome gradient(Statement& s) {
    if (!needs(s, 1, 3)) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    const GridSpacing d = spacing_grid(s, k + 3);
    int32_t st = 0;
    GRAD(s.from(k), s.nx, s.ny, s.nstk, d, 1, wx(s), 1, wy(s), st);
    return st == 0 ? WordOutcome::Done : WordOutcome::Fail;
}

// "ADVT": the advection of the top scalar by the vector below it.
WordOutcome advection(Statement& s) {
    if (!needs(s, 3, 2)) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    const GridSpacing d = spacing_grid(s, k + 2);
    int32_t st = 0;
    ADVECT(s.g, s.nx, s.ny, d, s.nstk, 1, wx(s), 1, wy(s), st, STKLBL.CSTKLB);
    return st == 0 ? WordOutcome::Done : WordOutcome::Fail;
}

// "SHDF", "RVRT", "DVRG", "STDF": shearing deformation, relative vorticity,
// divergence and stretching deformation of the vector on top.
WordOutcome kinematics(Statement& s) {
    if (!needs(s, 2, 2)) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    const GridSpacing d = spacing_grid(s, k + 2);
    int32_t st = 0;
    KNMTCS(s.g, s.nx, s.ny, d, s.nstk, 1, wx(s), 1, wy(s), s.cword, st);
    return st == 0 ? WordOutcome::Done : WordOutcome::Fail;
}

// "DFCP": the vector on top replaced by its axis of dilatation, a vector
// whose length is the total deformation (interior points; the border is
// missing).
WordOutcome dilatation_axis(Statement& s) {
    if (!needs(s, 2, 4)) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    CALGRIDINT(spacing_grid(s, k + 2), s.slot(k + 2), s.slot(k + 3), s.nx, s.ny);
    G2G13(s.slot(k - 1), s.slot(k), s.slot(k + 4), s.slot(k + 2), s.slot(k + 3), s.nx, s.ny,
          s.slot(k + 1));
    SGRCPY(s.slot(k + 1), s.slot(k - 1), s.nx, s.ny);
    SGRCPY(s.slot(k + 4), s.slot(k), s.nx, s.ny);
    return WordOutcome::Done;
}

// ---- winds ------------------------------------------------------------------

// The geostrophic wind of the top grid (heights), with the spacing and the
// Coriolis grids fetched two and three slots above the vector it makes.
WordOutcome geostrophic_of_top(Statement& s) {
    const int32_t k = s.nstk;
    const GridSpacing d = spacing_grid(s, k + 3);
    map_grid(s, "FFFF", k + 4);
    int32_t st = 0;
    WGEOSX(s.g, s.nx, s.ny, s.nstk, d, s.slot(k + 4), 1, wx(s), 1, wy(s), st, STKLBL.CSTKLB);
    return st == 0 ? WordOutcome::Done : WordOutcome::Fail;
}

// The height of the request ("HGHT", else "PSYM") into the first free slot.
bool fetch_height(Statement& s) {
    int32_t st = kQuietRequest;
    request_field("HGHT", s.from(s.nstk + 1), s.nx, s.ny, st);
    if (st != 0) {
        st = 0;
        request_field("PSYM", s.from(s.nstk + 1), s.nx, s.ny, st);
        if (st != 0) return false;
    }
    ++s.nstk;
    name_top(s, "HGHT");
    return true;
}

// "GEOS": the geostrophic wind of the height field; "TWND" the same of the
// layer's height difference (the thermal wind).
WordOutcome geostrophic_wind(Statement& s) {
    if (!stack_room(s, 2, s.cword.view()) || !scratch_room(s, 5)) return WordOutcome::Fail;
    auto& fs = FLDSPEC;
    const int16_t lvlop_saved = fs.LVLOP;
    if (s.cword == "TWND") fs.LVLOP = 4;
    const bool got = fetch_height(s);
    fs.LVLOP = lvlop_saved;
    if (!got) return WordOutcome::Fail;
    return geostrophic_of_top(s);
}

// "WGEO": the geostrophic wind of the grid already on top.
WordOutcome geostrophic_of_stack(Statement& s) {
    if (!stack_holds(s, 1) || !stack_room(s, 1, s.cword.view()) || !scratch_room(s, 4))
        return WordOutcome::Fail;
    return geostrophic_of_top(s);
}

// "WIND": the stored wind of the request.
WordOutcome stored_wind(Statement& s) {
    if (!stack_room(s, 2, s.cword.view())) return WordOutcome::Fail;
    int32_t st = 0;
    WIND(
        s.g, s.nx, s.ny, s.nstk, 1, wx(s), 1, wy(s), st,
        [](const Word& name, std::span<float> grid, int32_t nx, int32_t ny, int32_t& ier) {
            request_field(name, grid, nx, ny, ier);
        },
        STKLBL.CSTKLB);
    return st == 0 ? WordOutcome::Done : WordOutcome::Fail;
}

// "DDFF": the vector on top becomes one grid of direction and speed codes
// (shown as values below the point); "DRCT", "DDDD": the direction alone.
WordOutcome direction_speed(Statement& s) {
    if (!needs(s, 2, 2)) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    auto u = s.slot(k - 1), v = s.slot(k);
    GMGNTD(u, v, s.slot(k + 1), s.nx, s.ny, 1, wx(s), 1, wy(s));
    map_grid(s, "EDIR", k + 2);
    GDRCTN(u, v, s.slot(k + 2), u, s.nx, s.ny, 1, wx(s), 1, wy(s));
    F2DDFF(s.slot(k + 1), u, u, s.nx, s.ny, 1, s.nx, 1, s.ny);
    --s.nstk;
    s.cdopt = "DATB";
    return WordOutcome::Done;
}

WordOutcome direction(Statement& s) {
    if (!needs(s, 2, 1)) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    auto u = s.slot(k - 1), v = s.slot(k);
    map_grid(s, "EDIR", k + 1);
    GDRCTN(u, v, s.slot(k + 1), u, s.nx, s.ny, 1, wx(s), 1, wy(s));
    --s.nstk;
    name_top(s, s.cword);
    if (s.cword == "DDDD") s.cdopt = "DATB";
    return WordOutcome::Done;
}

// ---- frontogenesis, isallobaric and inertial-advective winds, Jacobian, Q-vectors --

// The fields come through the interpreter's fetch (GRDGET, or the tests'
// stand-in), the map grids from the file.
const DynamicSources& interpreter_sources() {
    static const DynamicSources src{
        [](const Word& name, std::span<float> grid, int32_t nx, int32_t ny, int32_t& ier) {
            request_field(name, grid, nx, ny, ier);
        },
        [](std::span<float> grid, int32_t& n, const Word& name, int32_t& ier) {
            MPFLTN(grid, n, name, ier);
        }};
    return src;
}

// "FRTG": the frontogenesis of the potential temperature by the wind on
// top replaces it (in the u slot, keeping its name).
WordOutcome frontogenesis(Statement& s) {
    if (!stack_holds(s, 2)) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    int32_t st = 0;
    CALCFRTG(s.slot(k - 1), s.slot(k), s.slot(k - 1), s.from(k), s.nx, s.ny, {}, k, st,
             interpreter_sources());
    if (st != 0) return WordOutcome::Fail;
    s.nstk = k - 1;
    return WordOutcome::Done;
}

// "ISAL", "INAD": the isallobaric and the inertial-advective wind of the
// hour pair pushed as a vector.
WordOutcome hour_pair_wind(Statement& s) {
    if (!stack_room(s, 2, s.cword.view())) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    s.nstk = k + 1;
    int32_t st = 0;
    if (s.cword == "ISAL")
        CALCISAL(s.g, s.nx, s.ny, s.nstk, st, interpreter_sources());
    else
        CALCINAD(s.g, s.nx, s.ny, s.nstk, st, interpreter_sources());
    if (st != 0) {
        s.nstk = k;
        return WordOutcome::Fail;
    }
    return WordOutcome::Done;
}

// "JCBN": the Jacobian of the two top grids replaces them.
WordOutcome jacobian(Statement& s) {
    if (!stack_holds(s, 2)) return WordOutcome::Fail;
    int32_t st = 0;
    CALCJCBN(s.g, s.nx, s.ny, s.nstk, st, interpreter_sources());
    return st == 0 ? WordOutcome::Done : WordOutcome::Fail;
}

bool ends_in_vct(const Statement& s) { return s.cword.view().substr(1, 3) == "VCT"; }

// "QVCT" (geostrophic wind of the heights), "FVCT" (stored wind), other
// "?VCT" words with the wind of the last one: the Q-vector pushed.
WordOutcome q_vectors(Statement& s) {
    auto& sv = DOITSV;
    if (s.cword == "QVCT") sv.OPT = 2;
    if (s.cword == "FVCT") sv.OPT = 1;
    if (!stack_room(s, 2, s.cword.view())) return WordOutcome::Fail;
    int32_t st = 0;
    QFVECTOR(s.g, s.nx, s.ny, sv.OPT, s.nstk, {}, {}, st, interpreter_sources());
    if (st != 0) {
        if (st == kDynNoWindChoice) {
            const std::string text =
                " ---- " + s.cword.trimmed() + ": NO WIND CHOSEN YET - USE QVCT OR FVCT ----";
            WTZLVLN(0, text);
            runlog(text);
        }
        return WordOutcome::Fail;
    }
    s.nstk += 2;
    return WordOutcome::Done;
}

// ---- the distance grid --------------------------------------------------------

// "DIST" alone: the distance from the left end of the cross section.
WordOutcome distance_from_section(Statement& s) {
    return distance_grid(s, SECTN.XLAT1, SECTN.XLON1);
}

// ---- components along a cross section -------------------------------------------

// A cross section has been drawn (its length is known).
bool section_drawn(const Statement&) { return SECTN.XSLEN >= 1e-25f; }

// "XREL", "EREL", "TANG", "VTNG", "NORM", "VNRM", "VCR" + #: the vector on
// top in the frame of the last cross section, u along it, v across it.
WordOutcome section_components(Statement& s) {
    const Word& w = s.cword;
    if (s.nstk < 2) {
        const char* text = (w == "XREL" || w == "EREL")
                               ? "  ----------  TOO FEW ARRAY FOR XREL ----------"
                           : (w == "NORM" || w == "VNRM")
                               ? "  ------   TOO FEW ARRAY FOR NORM/VNRM  ------ "
                               : "  ------  TOO FEW ARRAY FOR TANG/VTNG  ------  ";
        WTZLVLN(0, text);
        runlog(text);
        return WordOutcome::Fail;
    }
    if (w == "EREL") return WordOutcome::Done;
    const auto& e = SECTN.XSEND;
    const int32_t k = s.nstk;
    auto u = s.slot(k - 1), v = s.slot(k);
    ROTATE(u, v, s.nx, s.ny, e[0], e[1], e[2], e[3]);
    if (w.starts_with("VCR")) {
        // The circulation in the section: the along component with the
        // vertical motion in its place, scaled to the picture's level
        // spacing (VCR + digit: that many times more); a missing vertical
        // motion stays missing.
        int32_t ier = 0;
        // The request gets the slots from v's up: a fetch may need room
        // above its result.
        request_field(Word("VVEL"), s.from(k), s.nx, s.ny, ier);
        if (ier != 0) ACONST(v, s.nx, s.ny, kMissingField);
        const float f = (w[3] >= '1' && w[3] <= '9') ? float(w[3] - '0') : 1.0f;
        const float len = SECTN.XSLEN == -9999.0f ? 9999.0f : SECTN.XSLEN;
        const float scale = -(f * len * VV2CMS(s.k, RUNSET.PLVL, RUNSET.NPLVL) / 1300.0f);
        for (float& x : v.first(std::size_t(s.nx) * std::size_t(s.ny)))
            if (x < kMissingFieldTest) x *= scale;
        return WordOutcome::Done;
    }
    if (w == "VTNG") ACONST(v, s.nx, s.ny, 0.0f);
    if (w == "VNRM") ACONST(u, s.nx, s.ny, 0.0f);
    if (w == "TANG") --s.nstk;
    if (w == "NORM") {
        SGRCPY(v, u, s.nx, s.ny);
        --s.nstk;
    }
    return WordOutcome::Done;
}

// ---- stability ---------------------------------------------------------------------

// "STAB": the static stability -dTheta/dp of the layer; "IMAS" its
// inverse, the isentropic mass (values of the stability near 0 kept off 0).
WordOutcome stability(Statement& s) {
    if (!stack_room(s, 2, s.cword.view())) return WordOutcome::Fail;
    auto& fs = FLDSPEC;
    const int16_t lvlop_saved = fs.LVLOP;
    fs.LVLOP = 4;
    const int32_t k = s.nstk;
    int32_t st = 0;
    request_field("PRES", s.from(k + 1), s.nx, s.ny, st);
    if (st == 0) {
        GMULTC(s.slot(k + 1), s.slot(k + 1), -1.0f, s.nx, s.ny, 1, wx(s), 1, wy(s));
        request_field("THTA", s.from(k + 2), s.nx, s.ny, st);
    }
    fs.LVLOP = lvlop_saved;
    if (st != 0) return WordOutcome::Fail;
    s.nstk = k + 2;
    SMLTDV(s.g, s.nx, s.ny, s.nstk, -1, 1, wx(s), 1, wy(s), st, STKLBL.CSTKLB);
    if (st != 0) return WordOutcome::Fail;
    name_top(s, s.cword);
    if (s.cword == "IMAS") {
        auto top = s.slot(s.nstk);
        GADDC(top, top, -0.01f, s.nx, s.ny, 1, wx(s), 1, wy(s));
        ZEROPM(top, s.nx, s.ny, 1, wx(s), 1, wy(s), -1);
        GADDC(top, top, 0.01f, s.nx, s.ny, 1, wx(s), 1, wy(s));
        GMATH(top, top, "INVS", s.nx, s.ny, 1, wx(s), 1, wy(s));
    }
    return WordOutcome::Done;
}

// ---- potential vorticity and layer winds -----------------------------------------

// The note of a layer word refused on the current layer, on console text
// line 0 (blanked first) and in the run log; the statement goes on.
WordOutcome refused_on_these_layers(const std::string& text) {
    BLZLVLN(0);
    WTZLVLN(0, text);
    runlog(text);
    return WordOutcome::Done;
}

// The potential vorticity just worked out into the new top slot: named,
// or, where an input was absent at the hour (STATUS not 0), the word is
// not found there and the slot is given up.
WordOutcome layer_pv_pushed(Statement& s, int32_t status) {
    if (status != 0) {
        --s.nstk;
        report_not_found(s.cword, FLDSPEC.CLVL, FLDSPEC.IFHR);
        return WordOutcome::Fail;
    }
    name_top(s, s.cword);
    return WordOutcome::Done;
}

// A layer of no depth (its two levels the same) has no potential
// vorticity: said on the top row and in the run log, the word refused.
bool layer_has_depth() {
    constexpr int16_t kMsgSameLevels = 70;  // "THE BOTTOM AND TOP LEVEL OF A LAYER MUST DIFFER"
    if (FLDSPEC.CLVL1 != FLDSPEC.CLVL2) return true;
    WTZLVMSG(kMsgSameLevels, " ", 0, 0);
    runlog(" " + message_text(kMsgSameLevels));
    return false;
}

bool pressure_layer_code(const Word& c) {
    int32_t hpa = 0;
    return pressure_of_level(c, hpa);
}

// "PVTA", "PVTE", "PVTS", "PVAA", "PVEA", "PVSA": the layer's potential
// vorticity (PVU) or its advection pushed; refused (and the statement goes
// on) unless the level and the layer are pressure levels.
WordOutcome isobaric_pv(Statement& s) {
    const auto& fs = FLDSPEC;
    if (fs.CLVL[0] == 'H' || fs.CLVL[0] == 'I' || !pressure_layer_code(fs.CLVL1) ||
        !pressure_layer_code(fs.CLVL2)) {
        return refused_on_these_layers(
            "UNABLE TO CALCULATE ISOBARIC POTENTIAL VORTICITY ON  NON-PRESSURE LAYERS");
    }
    if (!layer_has_depth() || !stack_room(s, 1, s.cword.view()) || !scratch_room(s, 6))
        return WordOutcome::Fail;
    ++s.nstk;
    return layer_pv_pushed(s, CALCPV(s.g, s.nstk, s.nx, s.ny, s.cword, interpreter_sources()));
}

// "IPVO", "IPVA": the same for the layer between two isentropic surfaces.
WordOutcome isentropic_pv(Statement& s) {
    const auto& fs = FLDSPEC;
    if (fs.CLVL[0] != 'I' || fs.CLVL1[0] != 'I' || fs.CLVL2[0] != 'I') {
        return refused_on_these_layers(
            "UNABLE TO CALCULATE ISENTROPIC POTENTIAL VORTICITY ON  NON-ISENTROPIC LAYERS");
    }
    if (!layer_has_depth() || !stack_room(s, 1, s.cword.view()) || !scratch_room(s, 6))
        return WordOutcome::Fail;
    ++s.nstk;
    return layer_pv_pushed(
        s, CALCIPV(s.g, s.nx, s.ny, s.nstk, fs.CLVL1, fs.CLVL2, s.cword, interpreter_sources()));
}

// The layer wind words: one grid, or a vector pair for the words below.
bool layer_wind_pair(const Word& w) {
    return w == "SRWL" || w == "SRWR" || w == "TSHR" || w == "LMSS" || w == "WAVG" || w == "RMSS";
}

constexpr std::array<std::string_view, 23> kLayerWindWords = {
    "TCSH", "SRHL", "SRHR", "LMDR", "LMSP", "LMSV", "LMSU", "RMDR", "RMSP", "RMSV", "RMSU", "VSHR",
    "USHR", "BLKS", "VAVG", "BRSH", "UAVG", "SRWL", "SRWR", "TSHR", "LMSS", "WAVG", "RMSS"};

bool is_layer_wind_word(const Statement& s) {
    for (std::string_view w : kLayerWindWords)
        if (s.cword == w) return true;
    return false;
}

WordOutcome layer_winds(Statement& s) {
    const int32_t grids = layer_wind_pair(s.cword) ? 2 : 1;
    if (!stack_room(s, grids, s.cword.view()) || !scratch_room(s, grids + 2))
        return WordOutcome::Fail;
    int32_t st = 0;  // points without a result hold the missing value
    GETSHEAR(s.cword, s.g, s.nstk + 1, grids, FLDSPEC.CLVL1, FLDSPEC.CLVL2, s.nx, s.ny, st);
    if (st != 0) {
        // No wind anywhere in the sounding: the word was not found at the hour.
        report_not_found(s.cword, FLDSPEC.CLVL, FLDSPEC.IFHR);
        return WordOutcome::Fail;
    }
    s.nstk += grids;
    name_top(s, s.cword);
    return WordOutcome::Done;
}

// The words of this file, in the order of the late list.
constexpr auto kWindRules = std::to_array<ListRule>({
    {.words = {"ISAL", "INAD"}, .handle = hour_pair_wind},
    {.words = {"JCBN"}, .handle = jacobian},
    {.words = {"FRTG"}, .handle = frontogenesis},
    {.when = ends_in_vct, .handle = q_vectors},
    {.words = {"GEOS", "TWND"}, .handle = geostrophic_wind},
    {.words = {"WGEO"}, .handle = geostrophic_of_stack},
    {.words = {"DDFF"}, .handle = direction_speed},
    {.words = {"DRCT", "DDDD"}, .handle = direction},
    {.words = {"WIND"}, .handle = stored_wind},
    {.words = {"ADVT"}, .handle = advection},
    {.words = {"SHDF", "RVRT", "DVRG", "STDF"}, .handle = kinematics},
    {.words = {"DFCP"}, .handle = dilatation_axis},
    {.words = {"GRAD"}, .handle = gradient},
    {.words = {"DSDX", "DSDY"}, .handle = scalar_derivative},
    {.words = {"DVDX", "DVDY"}, .handle = vector_derivative},
    {.words = {"STAB", "IMAS"}, .handle = stability},
    {.words = {"PVTA", "PVTE", "PVTS", "PVAA", "PVEA", "PVSA"}, .handle = isobaric_pv},
    {.words = {"IPVO", "IPVA"}, .handle = isentropic_pv},
    {.when = is_layer_wind_word, .handle = layer_winds},
    {.words = {"XREL", "EREL", "TANG", "VTNG", "NORM", "VNRM"},
     .prefixes = {"VCR"},
     .when = section_drawn,
     .handle = section_components},
    {.words = {"DIST"}, .handle = distance_from_section},
});

}  // namespace

bool is_wind_word(const Statement& s) {
    for (const ListRule& r : kWindRules)
        if (r.takes(s)) return true;
    return false;
}

WordOutcome wind_words(Statement& s) {
    for (const ListRule& r : kWindRules)
        if (r.takes(s)) return r.handle(s);
    return WordOutcome::NotTaken;
}

WordOutcome distance_grid(Statement& s, float lat, float lon) {
    if (!stack_room(s, 1, s.cword.view()) || !scratch_room(s, 3)) return WordOutcome::Fail;
    const int32_t k = s.nstk;
    map_grid(s, "ALAT", k + 2);
    map_grid(s, "ALON", k + 3);
    // HDIST leaves the reference point itself unwritten: its distance is 0.
    ACONST(s.slot(k + 1), s.nx, s.ny, 0.0f);
    HDIST(s.slot(k + 2), s.slot(k + 3), s.nx, s.ny, lat, lon, s.slot(k + 1));
    ++s.nstk;
    name_top(s, "DIST");
    return WordOutcome::Done;
}

}  // namespace zlv
