// Saturated adiabats and wet-bulb quantities. Sources:
//   Stipanuk (1973), "Algorithms for generating a Skew-T, log p diagram and
//     computing selected meteorological quantities", ECOM-5515: OS, TSA, TW,
//     OW (kappa 0.286, offset 273.16, 2.6518986 = L/cp / 1000 in K kg/g).
//     These adiabats run a few tenths of a kelvin colder than a numerically
//     integrated pseudo-adiabat between 1000 and 500 hPa.
//   Wobus polynomial (as in SHARP, Hart and Korotky 1991) for WOBUS and
//     THW, with the condensation-temperature fit in Celsius.
//   The psychrometric equation with the coefficient 0.0006355 per K of a
//     ventilated wet bulb (MYTW).
//   The pseudo-adiabatic lapse rate, e.g. Bakhshaii and Stull (2013), J.
//     Appl. Meteor. Climatol. 52, with Sonntag (1990) vapour pressure, in
//     SI units inside (PMALRRHS).
#include "diagnostics/thermo_adiabats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "common/constants.h"
#include "diagnostics/bounded_math.h"
#include "diagnostics/float_memo.h"
#include "diagnostics/thermo_checks.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/thermo_moist.h"

namespace zlv {
namespace {

using thermo::bad_positive;
using thermo::missing;
using thermo::result;

constexpr double kC16 = kCelsiusToKelvinTheta;  // 273.16
constexpr double kC15 = kCelsiusToKelvin;       // 273.15
constexpr double kLcp = 2.6518986;              // L/cp / 1000, K kg/g
constexpr double kEpsStipanuk = 622.0;
constexpr float kTmstFailed = -9999.0f;

// TSA: start 253.16 K, first step 60 K, 12 halvings (last step 0.03 K).
constexpr double kTsaStart = 253.16, kTsaSpan = 120.0, kTsaTiny = 1e-7;
constexpr double kLnThousand = 0x1.ba18a998fffa0p+2;  // ln 1000
constexpr int kTsaPasses = 12;
// TW: 10 pressure steps, 0.02 per K of the gap, stop below 0.5 K.
constexpr int kTwPasses = 10;
constexpr double kTwScale = 0.02, kTwStop = 0.01;
// TMST: 100 Newton steps, stop below 0.01 K; first-guess fit.
constexpr int kTmstPasses = 100;
constexpr double kTmstStop = 0.01, kTmstG0 = 270.0, kTmstG1 = 1.05, kTmstG2 = 0.2;
// THOTHE: 21 secant passes; first-guess fits between the 380 K and 303 K
// pseudo-adiabats.
constexpr int kThotPasses = 21;
constexpr double kThotMinTol = 0.01, kThotLcp = 2.5, kThotEps = 621.97;
constexpr double kThotA3 = 5.98e-8, kThotA2 = 1.705e-4, kThotA1 = 0.1973568, kThotA0 = 56.5666;
constexpr double kThotB3 = 9.6e-8, kThotB2 = 2.889e-4, kThotB1 = 0.3380093;
constexpr double kThotHigh = 380.0, kThotC = 135.01805, kThotPer77 = 0.012987013;
// MYTW: psychrometer coefficient, hPa per K per hPa of pressure.
constexpr double kPsychro = 0.0006355;
constexpr int kMytwPasses = 10;
constexpr double kMytwLnLow = -50.0, kMytwLnHigh = 10.0, kMytwTdRaise = 10.0, kMytwStop = 1e-5;
constexpr double kMytwColdK = 100.0;
constexpr double kLogB = 0.009137902, kLogC = 6106.396;  // ln es fit, as thermo::ln_es_log
// Wobus polynomials, below and above 20 C.
constexpr double kWobT0 = 20.0;
constexpr double kWobLo[] = {-0.008841661, 1.4714143e-4, -9.671988e-7, -3.260722e-8,
                             -3.8598072e-10};
constexpr double kWobHi[] = {0.0036182988, -1.3603273e-5, 4.961892e-7, -6.1059366e-9,
                             3.940155e-11, -1.258813e-13, 1.668828e-16};
constexpr double kWobLoA = 15.13, kWobHiA = 29.93, kWobHiB = 0.96, kWobHiC = 14.8;
// THW condensation-temperature fit (Celsius).
constexpr double kThwA = 1.2185, kThwB = 0.001278, kThwC = -0.00219, kThwD = 1.173e-5,
                 kThwE = -5.2e-6, kThwOff = 0.01;
// PMALRRHS, SI units.
constexpr double kRd = 287.0586, kCpd = 1005.7, kMw = 0.01801528, kMd = 0.0289645,
                 kRstarPerEps = 13.3678408625, kL0 = 2501000.0, kL1 = 2370.0;

// (1000/P)^0.286. OS and TSA ask for it at the same pressures again and
// again (sounding levels and the 1-hPa steps from them), so each thread
// keeps the factors of the last pressures it met (float_memo.h).
double exn286(float p, bool keep = true) {
    thread_local FloatMemo<9> memo;
    return memo.get(p, [](float q) { return std::pow(1000.0 / q, double(kKappaStipanuk)); }, keep);
}

// 1 + x (c0 + x (c1 + ...)), Horner form.
template <std::size_t N>
double wobus_poly(double x, const double (&c)[N]) {
    double s = 0;
    for (std::size_t i = N; i-- > 0;) s = x * (c[i] + s);
    return 1 + s;
}

// TSA's search visits the nodes of a fixed binary tree: node 1 at TQ
// 253.16 K; a node k of pass n (1-based) has its children 2k and 2k + 1 at
// its TQ -/+ 120/2^n K. The vapour pressure at a node does not depend on
// the pressure, so it is worked out once for all 4095 nodes, and at 1000 hPa
// (OW's last step) the whole factor exp(-L ws / cp T) is. Each value is the
// one the search would compute at the node, so TSA's result is unchanged.
//
// The factor grows with the pressure (ws falls), so its values at the
// pressures of a 5-hPa ladder bracket it at any pressure between two rungs.
// At the nodes of the first 8 passes (steps of 60 down to 0.47 K) the
// bracket alone mostly decides the step: where a X (K) from both ends of the
// bracket is beyond 1E-7 K on the same side, with a margin far above the
// rounding of these sums, the search steps as X itself would make it. Only
// an undecided step works the factor out.
constexpr std::size_t kTsaNodes = std::size_t(1) << kTsaPasses;  // nodes 1..4095
constexpr std::size_t kTsaEnds = 2 * kTsaNodes;  // and where the last step lands: 1..8191
constexpr float kTsaTablePressure = 1000.0f;
constexpr std::size_t kBracketNodes = 256;  // nodes 1..255: passes 1..8
constexpr float kRungHpa = 5.0f;
constexpr std::size_t kRungs = 221;         // 0, 5, ..., 1100 hPa
constexpr double kBracketMargin = 1e-9;     // K, against rounding
constexpr double kLogMargin = 1e-9;         // K, against the rounding of the logarithms
constexpr double kNoLog = 1e300;

// The node at grid point Q (1..4095), the Q-th in temperature.
std::size_t node_at(std::size_t q) {
    const int t = std::countr_zero(q);
    return (std::size_t(1) << (kTsaPasses - 1 - t)) + (q >> (t + 1));
}

// A node of the tree as the leaf search reads it, by its place in
// temperature (grid point Q, node_at(Q)): neighbours side by side.
struct GridNode {
    double tq, es, ln_tq, lcp_tq;
    double fall_dry, fall_moist;  // the least fall of G to the next grid point: see leaf_falls
};
static_assert(sizeof(GridNode) == 6 * sizeof(double), "the lanes read a node's fields side by side");

struct TsaTree {
    std::array<double, kTsaEnds> tq{};         // the node's TQ, K
    std::array<double, kTsaEnds> es{};         // es_nordquist at the node's TQ, hPa
    std::array<double, kTsaNodes> moist_1000{};  // exp(-L ws / cp TQ) at 1000 hPa
    std::array<double, kTsaNodes> ln_tq{};       // ln TQ
    std::array<double, kTsaNodes> lcp_tq{};      // L / cp TQ, K kg/g per K
    std::array<double, kRungs * kBracketNodes> rung{};  // the factor at rung r, node k: r * 256 + k
    std::array<GridNode, kTsaNodes> grid{};   // grid points 1..4095
};

// The leaf search's G at a grid point Q, ln A - ln(TQ exn286) - L ws / cp
// TQ, as the steps' test computes it (ws the float of 622 es / (P - es)),
// falls to the next grid point by at least FALL_DRY + FALL_MOIST ws(Q):
// the rise of ln TQ, and that of L ws / cp TQ = 622 LCP es / (P - es),
// which is at least 622 (LCP1 es1 - LCP0 es0) / (P - es0) as es1 > es0,
// that is (LCP1 es1 / es0 - LCP0) ws0; less the floats of ws (6E-8 of
// each term, the moist fall at least 0.2 % of the next one's term) and the
// doubles' roundings. So a G at Q that is up but less than that fall less
// kShownG puts the step at Q + 1 down, shown, without its test (where P <=
// es1 that step has no ws and goes down anyway).
void leaf_falls(GridNode& n0, const GridNode& n1) {
    n0.fall_dry = (n1.ln_tq - n0.ln_tq) - 1e-13;
    n0.fall_moist = (n1.lcp_tq * n1.es / n0.es - n0.lcp_tq) * (1 - 2e-7) - 1.3e-7 * n0.lcp_tq;
}
// |G| beyond this shows a step wherever TQ exn286 is at least 129: the
// tree's coldest node at the pressures the guess table holds (to 1110 hPa),
// where X = TQ exn286 (e^G - 1) is then beyond 1E-6 K.
constexpr double kShownG = 1e-8;

// The factor exp(-L ws / cp TQ) of W's saturation mixing ratio ws at TQ (K)
// and P from its vapour pressure ES; 0 where the air cannot be saturated.
double tsa_moist(double es, double tq, float p) {
    const float ws = thermo::w_of_es(es, p);
    return ws == kMissingField ? 0.0 : std::exp(-kLcp * ws / tq);
}

// The node and those below it; D the step from the node to its children.
void fill_tsa_tree(TsaTree& tree, std::size_t node, double tq, double d) {
    if (node >= kTsaEnds) return;
    // W(t, p) of the search: the Celsius temperature as a float, back to K;
    // it is also TSA's result at the node, whose OS takes the same value.
    const float t = static_cast<float>(tq - kC16);
    tree.tq[node] = tq;
    tree.es[node] = t + kC16 > 0 ? thermo::es_nordquist(t + kC16) : double(kMissingField);
    if (node >= kTsaNodes) return;
    tree.moist_1000[node] = tsa_moist(tree.es[node], tq, kTsaTablePressure);
    tree.ln_tq[node] = std::log(tq);
    tree.lcp_tq[node] = kLcp / tq;
    fill_tsa_tree(tree, 2 * node, tq + -d, d / 2);
    fill_tsa_tree(tree, 2 * node + 1, tq + d, d / 2);
}

[[gnu::noinline]] TsaTree built_tsa_tree() {
    TsaTree t;
    fill_tsa_tree(t, 1, kTsaStart, kTsaSpan / 2);
    for (std::size_t q = 1; q < kTsaNodes; ++q) {
        const std::size_t k = node_at(q);
        t.grid[q] = {t.tq[k], t.es[k], t.ln_tq[k], t.lcp_tq[k], 0, 0};
    }
    for (std::size_t q = 1; q + 1 < kTsaNodes; ++q) leaf_falls(t.grid[q], t.grid[q + 1]);
    for (std::size_t r = 0; r < kRungs; ++r)
        for (std::size_t k = 1; k < kBracketNodes; ++k)
            t.rung[r * kBracketNodes + k] = tsa_moist(t.es[k], t.tq[k], kRungHpa * float(r));
    return t;
}

// The tables are built at their first use; their accessors are asked for
// them at every step, so they are inlined (the test of the guard only).
[[gnu::always_inline]] inline const TsaTree& tsa_tree() {
    static const TsaTree tree = built_tsa_tree();
    return tree;
}

}  // namespace

namespace {

// OS of T (Celsius, checked) at P (checked) from ES, es_nordquist(T + 273.16),
// and EXN, exn286(P): missing where ES leaves no dry air at P.
float os_at(float t, float p, double es, double exn) {
    if (missing(es) || !(p - es > 0)) return kMissingField;
    const double tk = t + kC16;
    const double ws = kEpsStipanuk * es / (p - es);
    return result(tk * exn * std::exp(kLcp * ws / tk) - kC16);
}

// os_at with P's factor; KEEP false leaves it out of the kept ones.
float os_of(float t, float p, double es, bool keep = true) {
    return os_at(t, p, es, exn286(p, keep));
}

// OS with its checks; KEEP as os_of.
float os_checked(float t, float p, bool keep) {
    if (missing(t) || !(t + kC16 > 0) || bad_positive(p)) return kMissingField;
    return os_of(t, p, thermo::es_nordquist(t + kC16), keep);
}

// TSA's search; END the node where it ended (its result is that node's TQ).
inline float tsa_search(float os, float p, std::size_t& end);

}  // namespace

float OS(float t, float p) { return os_checked(t, p, /*keep=*/true); }

float TSA(float os, float p) {
    std::size_t end = 0;
    return tsa_search(os, p, end);
}

float TSA(float os, float p, double& es) {
    std::size_t end = 0;
    const float t = tsa_search(os, p, end);
    // The search's result is the float of its end node's temperature, less
    // 273.16, the value whose vapour pressure the tree keeps.
    es = t == kMissingField ? double(kMissingField)
         : end > 0         ? tsa_tree().es[end]
                           : thermo::es_nordquist(t + kC16);
    return t;
}

namespace {

// ln exn286(P) from the bounded log of P, within 4E-15 of the logarithm of
// the library's power, and exn286 through it and the bounded exp, within
// 1E-14 of the library's: for tests whose margins are far wider.
double ln_exn286_of(float p) {
    return double(kKappaStipanuk) * (kLnThousand - bounded::log(double(p)));
}
// The searches at 1000 hPa (each OW) take its value kept; the steps of the
// searches fall on the same pressures column after column, so each thread
// keeps the values of the last pressures it met (float_memo.h).
double ln_exn286_near(float p) {
    static const double at_1000 = ln_exn286_of(kTsaTablePressure);
    if (p == kTsaTablePressure) return at_1000;
    thread_local FloatMemo<10> memo;
    return memo.get(p, [](float q) { return ln_exn286_of(q); });
}
double exn286_near(float p) { return bounded::exp_near(ln_exn286_near(p)); }

// Whether G, ln A - ln(TQ exn286) - L ws / cp TQ at a node (SCALE = TQ
// exn286), puts the halving search's X = SCALE (e^G - 1) beyond its 1E-7 K
// with room for the rounding: |X| is at least SCALE |G| / (1 + |G|), and
// X then has the sign of G.
bool log_step_shown(double scale, double g) {
    const double ag = std::fabs(g);
    return scale * ag > (kTsaTiny + kLogMargin) * (1 + ag);
}

// TSA's search at 1000 hPa (OW's last step), where the tree holds every
// node's factor: the general search's steps with the factor taken from the
// tree, nothing else to decide.
float tsa_search_1000(double a, double exn, const TsaTree& tree, std::size_t& end) {
    double tq = kTsaStart;
    double d = kTsaSpan;
    std::size_t node = 1;
    for (int pass = 0; pass < kTsaPasses; ++pass) {  // as tsa_search's
        d /= 2;
        const double x = a * tree.moist_1000[node] - tq * exn;
        if (std::fabs(x) < kTsaTiny) break;
        tq += std::copysign(d, x);
        node = 2 * node + std::size_t(x > 0);
    }
    end = node;
    return result(tq - kC16);
}

// TSA's halving search at P other than 1000 hPa, pass by pass.
float tsa_halving(double a, double exn, float p, const TsaTree& tree, std::size_t& end) {
    // The rungs below and above P, when P lies on the ladder.
    const double* low = nullptr;
    const auto r = std::size_t(std::max(0.0f, std::floor(p / kRungHpa)));
    if (r + 1 < kRungs && kRungHpa * float(r) <= p && p <= kRungHpa * float(r + 1))
        low = &tree.rung[r * kBracketNodes];
    double tq = kTsaStart;
    double d = kTsaSpan;
    std::size_t node = 1;
    double ln_ratio = kNoLog;  // ln(A / exn), once a step needs it
    // Halving search: ends after 12 passes (last step 0.03 K) or when the
    // saturated adiabat through TQ matches OS to 1E-7 K.
    for (int pass = 0; pass < kTsaPasses; ++pass) {
        d /= 2;
        double x = 0;
        bool decided = false;
        if (low != nullptr && node < kBracketNodes) {
            const double below = a * low[node] - tq * exn;
            const double above = a * low[node + kBracketNodes] - tq * exn;
            if (below > kTsaTiny + kBracketMargin) x = below, decided = true;
            else if (above < -(kTsaTiny + kBracketMargin)) x = above, decided = true;
        }
        if (!decided) {
            // X > 0 exactly where ln A - L ws / cp TQ > ln(TQ exn): that
            // difference decides the step without the exp wherever
            // log_step_shown says so.
            const float ws = thermo::w_of_es(tree.es[node], p);
            if (ws != kMissingField) {
                if (!(ln_ratio < kNoLog)) ln_ratio = bounded::log(a / exn);
                const double g = ln_ratio - tree.ln_tq[node] - tree.lcp_tq[node] * ws;
                if (log_step_shown(tq * exn, g)) x = g > 0 ? 1.0 : -1.0, decided = true;
            }
        }
        if (!decided) {
            x = a * tsa_moist(tree.es[node], tq, p) - tq * exn;
        }
        if (std::fabs(x) < kTsaTiny) break;
        tq += std::copysign(d, x);  // x is not 0 here: d up when x > 0, else -d
        node = 2 * node + std::size_t(x > 0);
    }
    end = node;
    return result(tq - kC16);
}

// The search in one or two steps. Each step of the halving search goes
// up exactly where the node's temperature lies below T*, the temperature
// of the adiabat OS at P (the adiabat through a node's temperature rises
// with it, by far more than the rounding from one node to the next), so
// the leaf it ends at is fixed by the two nodes next to T* in temperature:
// the nodes, 120/2048 K apart, are on every path through them, and the
// steps at every other node of the path follow from theirs. The search
// there is also no nearer to OS than at them (the factor of the adiabat
// falls as the temperature rises), so it ends early at no other node.
// A table of the search's results over OS and P gives T* to a few
// hundredths of a kelvin: the two nodes around that are checked, moving
// to the next node while a check shows T* beyond it. Where a check cannot
// tell the step from the search's own 1E-7 K, the halving search runs.
constexpr double kGridStep = kTsaSpan / double(kTsaNodes / 2);  // 0.05859375 K
constexpr double kGridZero = kTsaStart - kTsaSpan;             // grid point 0, below the tree
constexpr std::size_t kGridLast = kTsaNodes - 1;               // points 1..4095 are the nodes
constexpr int kGridMoves = 16;

// T* on a grid of A = OS + 273.16 (K) and L = ln (1000/P)^0.286, the log
// of the pressure factor, which the steps' test takes (so the guess needs
// no power): the search's leaf, and inside it T* where the steps' G, taken
// straight between the leaf's two grid points, is 0, so the guess between
// the grid's values mostly falls in the right leaf.
constexpr double kGuessA0 = 150.0, kGuessDa = 2.0;
constexpr std::size_t kGuessCols = 176;  // to 500 K
constexpr double kGuessL0 = -0.03, kGuessDl = 0.006;
constexpr std::size_t kGuessRows = 151;  // to 0.87: about 1110 to 48 hPa

struct TsaGuess {
    std::array<float, kGuessRows * kGuessCols> t{};  // K
};

// T* inside the leaf END (grid points Q and Q + 1) for A at P: the root of
// G straight between them; T (K) where the search ended at a node or the
// leaf lies at the tree's ends.
double leaf_root(double a, double exn, float p, const TsaTree& tree, std::size_t end, double t) {
    if (end < kTsaNodes) return t;
    const std::size_t q = end - kTsaNodes;
    if (q < 1 || q + 1 > kGridLast) return t;
    const auto g_at = [&](const GridNode& n) {
        if (!(p - n.es > 0)) return -std::numeric_limits<double>::infinity();
        return std::log(a / (n.tq * exn)) - n.lcp_tq * kEpsStipanuk * n.es / (p - n.es);
    };
    const double g0 = g_at(tree.grid[q]), g1 = g_at(tree.grid[q + 1]);
    if (!(g0 > 0 && g1 < 0 && std::isfinite(g1))) return t;
    return tree.grid[q].tq + kGridStep * g0 / (g0 - g1);
}

TsaGuess built_tsa_guess();

[[gnu::always_inline]] inline const TsaGuess& tsa_guess() {
    static const TsaGuess guess = built_tsa_guess();
    return guess;
}

// T* from the table at LN_EXN, ln exn286(P), U of the way from the column
// COLUMN (its first value) to the next, K; NaN outside the table.
[[gnu::always_inline]] inline double guessed_between(const float* column, double u, double ln_exn) {
    const double fj = (ln_exn - kGuessL0) * (1 / kGuessDl);
    if (!(fj >= 0 && fj < double(kGuessRows - 1))) return std::numeric_limits<double>::quiet_NaN();
    const auto j = std::size_t(fj);
    const double v = fj - double(j);
    const float* r0 = column + j * kGuessCols;
    const float* r1 = r0 + kGuessCols;
    return (1 - v) * ((1 - u) * r0[0] + u * r0[1]) + v * ((1 - u) * r1[0] + u * r1[1]);
}

// T* from the table at A and LN_EXN, K; NaN outside it.
double tsa_guessed(double a, double ln_exn) {
    const double fi = (a - kGuessA0) * (1 / kGuessDa);
    if (!(fi >= 0 && fi < double(kGuessCols - 1))) return std::numeric_limits<double>::quiet_NaN();
    const auto i = std::size_t(fi);
    return guessed_between(&tsa_guess().t[i], fi - double(i), ln_exn);
}

// ln A and ln exn286(P) (EXN) for the steps' test, the difference of the two
// within 2E-14 of ln(A / exn286) (the bounded log's error, far inside the
// test's margin of 1E-9 K over TQ exn286 |g|). A parcel's
// path asks for one A at many pressures, so the last one's is kept.
double ln_of_a(double a) {
    thread_local double last_a = 0, last_ln = 0;
    if (a != last_a) last_a = a, last_ln = bounded::log(a);
    return last_ln;
}

double ln_exn286(float p, double exn) {
    thread_local FloatMemo<9> memo;
    return memo.get(p, [exn](float) { return bounded::log(exn); });
}

// The search's step at NODE: 1 up, -1 down, 0 where it is not shown to be
// beyond 1E-7 K (the search might end there).
int tsa_step(double a, double exn, float p, bool at_1000, double& ln_ratio, const TsaTree& tree,
             std::size_t node) {
    const double tq = tree.tq[node];
    if (at_1000) {
        const double x = a * tree.moist_1000[node] - tq * exn;
        return x > kTsaTiny + kBracketMargin ? 1 : x < -(kTsaTiny + kBracketMargin) ? -1 : 0;
    }
    const float ws = thermo::w_of_es(tree.es[node], p);
    if (ws != kMissingField) {
        if (!(ln_ratio < kNoLog)) ln_ratio = ln_of_a(a) - ln_exn286(p, exn);
        const double g = ln_ratio - tree.ln_tq[node] - tree.lcp_tq[node] * ws;
        if (log_step_shown(tq * exn, g)) return g > 0 ? 1 : -1;
    }
    const double x = a * tsa_moist(tree.es[node], tq, p) - tq * exn;
    return x > kTsaTiny + kBracketMargin ? 1 : x < -(kTsaTiny + kBracketMargin) ? -1 : 0;
}

// The leaf (4096..8191) the search ends at, from the grid point I below
// the table's T* and STEP_AT(Q), the step at grid point Q (1 up, -1 down,
// 0 not shown); 0 where a step is not shown.
template <class StepAt>
std::size_t leaf_from(double guess, StepAt step_at) {
    if (!std::isfinite(guess)) return 0;
    // Leaf I lies between grid points I and I + 1.
    const double fi = std::floor((guess - kGridZero) * (1 / kGridStep));
    std::size_t i = fi < 0 ? 0 : fi > double(kGridLast) ? kGridLast : std::size_t(fi);
    auto at = [&](std::size_t q) {
        if (q == 0) return 1;            // below the tree: T* is above
        if (q > kGridLast) return -1;    // above it
        return step_at(q);
    };
    int below = at(i), above = 2;  // 2: not yet known
    for (int move = 0; move < kGridMoves; ++move) {
        if (below == 0) return 0;
        if (below < 0) {  // T* below grid point I
            --i;
            above = -1;
            below = at(i);
            continue;
        }
        if (above == 2) above = at(i + 1);
        if (above == 0) return 0;
        if (above > 0) {  // T* above grid point I + 1
            ++i;
            below = 1;
            above = at(i + 1);
            continue;
        }
        return kTsaNodes + i;
    }
    return 0;
}

// T (Celsius) where TSA's search for A at P ends, END its leaf: LEAF where
// a leaf search told it (0 where it did not), else by the search from the
// root.
float tsa_leaf_or_search(std::size_t leaf, double a, double exn, float p, bool at_1000,
                         const TsaTree& tree, std::size_t& end) {
    if (leaf != 0) {
        end = leaf;
        return result(tree.tq[leaf] - kC16);
    }
    return at_1000 ? tsa_search_1000(a, exn, tree, end) : tsa_halving(a, exn, p, tree, end);
}

// The guess table. Each value is T* where TSA's search for A at P ends
// (leaf_root), the leaf found by the leaf search from the two rows below
// carried straight on in L (T* moves smoothly with L, a few hundredths of a
// kelvin off that line), or by the halving search where the leaf search
// does not tell: the leaf is the halving search's either way.
[[gnu::noinline]] TsaGuess built_tsa_guess() {
    TsaGuess g;
    const TsaTree& tree = tsa_tree();
    for (std::size_t j = 0; j < kGuessRows; ++j) {
        const double l = kGuessL0 + kGuessDl * double(j);
        const auto p = static_cast<float>(1000.0 * std::exp(-l / double(kKappaStipanuk)));
        const double exn = exn286(p, /*keep=*/false);
        const bool at_1000 = p == kTsaTablePressure;
        for (std::size_t i = 0; i < kGuessCols; ++i) {
            const double a = kGuessA0 + kGuessDa * double(i);
            std::size_t leaf = 0;
            if (j >= 2) {
                const double guess = 2.0 * double(g.t[(j - 1) * kGuessCols + i]) -
                                     double(g.t[(j - 2) * kGuessCols + i]);
                double ln_ratio = kNoLog;
                leaf = leaf_from(guess, [&](std::size_t q) {
                    return tsa_step(a, exn, p, at_1000, ln_ratio, tree, node_at(q));
                });
            }
            std::size_t end = 0;
            const float t = tsa_leaf_or_search(leaf, a, exn, p, at_1000, tree, end);
            g.t[j * kGuessCols + i] = static_cast<float>(leaf_root(a, exn, p, tree, end, t + kC16));
        }
    }
    return g;
}

// The leaf (4096..8191) the search ends at, from the nodes around the
// table's T*; 0 where the halving search must run.
std::size_t tsa_leaf(double a, double exn, float p, bool at_1000, const TsaTree& tree) {
    double ln_ratio = kNoLog;
    return leaf_from(tsa_guessed(a, ln_exn286_near(p)), [&](std::size_t q) {
        return tsa_step(a, exn, p, at_1000, ln_ratio, tree, node_at(q));
    });
}

// tsa_leaf with only its logarithmic test, the pressure factor taken
// through the bounded log of P (ln_exn286_near, within 4E-15 of the log of
// the library's power: the test's margin is 1E-9 K over TQ exn286 |g|, the
// guess only a guess): no power, and the nodes read where they lie side by
// side. 0 where a step is not shown; tsa_leaf then decides it with the
// factor itself.
//
// A parcel's path asks for one A at many pressures: what the search takes
// of A alone (its log, its column of the table and the place between the
// table's columns) is kept for the last A of each thread.
struct AdiabatKept {
    double a = std::numeric_limits<double>::quiet_NaN();
    double ln_a = 0, u = 0;
    const float* column = nullptr;  // nullptr: A outside the table
};

AdiabatKept adiabat_kept(double a) {
    AdiabatKept kept;
    kept.a = a, kept.ln_a = bounded::log(a);
    const double fi = (a - kGuessA0) * (1 / kGuessDa);
    if (fi >= 0 && fi < double(kGuessCols - 1)) {
        const auto i = std::size_t(fi);
        kept.u = fi - double(i), kept.column = &tsa_guess().t[i];
    }
    return kept;
}

std::size_t tsa_leaf_near(double a, float p, const TsaTree& tree) {
    thread_local AdiabatKept kept;
    if (a != kept.a) kept = adiabat_kept(a);
    if (kept.column == nullptr) return 0;
    const double ln_exn = ln_exn286_near(p);
    const double guess = guessed_between(kept.column, kept.u, ln_exn);
    const double ln_ratio = kept.ln_a - ln_exn;
    // exn286 is at least 1 + ln exn286 (e^x >= 1 + x), above 0.97 here: a
    // smaller scale only asks more of the test.
    const double exn_lo = 1 + ln_exn;
    // The step at grid point Q; G and WS its test's.
    const auto step = [&](std::size_t q, double& g, float& ws) {
        const GridNode& n = tree.grid[q];
        ws = thermo::w_of_es(n.es, p);
        // No saturation mixing ratio at the node: its factor is 0 and the
        // step goes down by far.
        if (ws == kMissingField) return -1;
        g = ln_ratio - n.ln_tq - n.lcp_tq * ws;
        return log_step_shown(n.tq * exn_lo, g) ? (g > 0 ? 1 : -1) : 0;
    };
    // Mostly T* lies between the grid point below the guess and the next:
    // the step up at the one and its G's fall show the step down at the other.
    if (std::isfinite(guess)) {
        const double fi = std::floor((guess - kGridZero) * (1 / kGridStep));
        if (fi >= 1 && fi < double(kGridLast)) {
            const auto i = std::size_t(fi);
            const GridNode& n = tree.grid[i];
            double g = 0;
            float ws = 0;
            if (step(i, g, ws) > 0 && g - (n.fall_dry + n.fall_moist * ws) < -kShownG)
                return kTsaNodes + i;
        }
    }
    return leaf_from(guess, [&](std::size_t q) {
        double g = 0;
        float ws = 0;
        return step(q, g, ws);
    });
}

// The search where the near leaf search does not tell: the factor itself,
// then the halving search.
[[gnu::noinline]] float tsa_search_decided(double a, float p, const TsaTree& tree,
                                           std::size_t& end) {
    const bool at_1000 = p == kTsaTablePressure;
    const double exn = exn286(p);
    return tsa_leaf_or_search(tsa_leaf(a, exn, p, at_1000, tree), a, exn, p, at_1000, tree, end);
}

[[gnu::always_inline]] inline float tsa_search(float os, float p, std::size_t& end) {
    end = 0;
    if (missing(os) || !(os + kC16 > 0) || bad_positive(p)) return kMissingField;
    const double a = os + kC16;
    const TsaTree& tree = tsa_tree();
    const std::size_t leaf = tsa_leaf_near(a, p, tree);
    if (leaf != 0) {
        end = leaf;
        return result(tree.tq[leaf] - kC16);
    }
    return tsa_search_decided(a, p, tree, end);
}

// TW's condensation step: the OS of the point where the dry adiabat through
// T meets the mixing-ratio line through TD; TW follows it down to P.
float tw_lcl_os(float t, float td, float p) {
    if (missing(t) || missing(td) || bad_positive(p) || td > t) return kMissingField;
    const float aw = W(td, p);  // the mixing-ratio line through the dew point, g/kg
    const float ao = O(t, p);   // the dry adiabat through the temperature, Celsius
    if (aw == kMissingField || ao == kMissingField) return kMissingField;
    double pi = p;
    // Pressure steps towards the condensation level: ends when the two lines
    // meet within 0.5 K (|X| < 0.01), or after 10 steps at the last pressure.
    // On a meeting the pressure is the pass's own, so is its dry-adiabat
    // temperature.
    float ti = kMissingField;
    for (int pass = 0; pass < kTwPasses; ++pass) {
        const float tm = TMR(aw, static_cast<float>(pi));
        const float ta = TDA(ao, static_cast<float>(pi));
        if (tm == kMissingField || ta == kMissingField) return kMissingField;
        const double x = kTwScale * (double(tm) - ta);
        if (std::fabs(x) < kTwStop) {
            ti = ta;
            break;
        }
        pi *= std::pow(2.0, x);
    }
    const auto pf = static_cast<float>(pi);
    if (ti == kMissingField) ti = TDA(ao, pf);
    // OS at a pressure met once: its factor is not kept, so the factors of
    // the sounding's steps stay.
    return os_checked(ti, pf, /*keep=*/false);
}

// tw_lcl_os's own floats, worked out with the bounded exp and log
// (bounded_math.h) instead of the library's: each double that tw_lcl_os
// rounds to a float, or whose logarithm or power it takes, is known here
// within a proven distance of the value tw_lcl_os computes (the library's
// log10, pow and exp are within 2 ulp of the true values; the bounded
// ones within their bounds, thermo_moist.h for es and the mixing-ratio
// fit). Where the widened value rounds to one float, that float is
// tw_lcl_os's; every test it makes (|X| < 0.01) then sees the very floats
// tw_lcl_os sees, so it decides alike. Where a rounding is not decided,
// or a value leaves the ranges the bounds are proven on, false: the caller
// runs tw_lcl_os.
//
// The pass pressures' logarithms are followed instead of taken: ln PI
// grows by X ln 2 each pass (PI is multiplied by 2^X), and the float Q of
// PI is PI (1 + d) with |d| below 1E-7, ln Q = ln PI + d - d^2/2 within
// d^3/3. Each logarithm carries its distance from the true one; the powers
// of Q that TDA, TMR and OS take follow from it (their exponents scale it
// by 0.286 and 1/ln 10), as below. Every exponent taken here lies within
// [-12, 12] (pressures of 60-1100 hPa, mixing ratios below 622 g/kg at
// 150 K or more, steps of at most 6 ln 2), inside exp_near's range.
constexpr double kLn10 = std::numbers::ln10;
constexpr double kLnMilliF = -0x1.ba18a965fffa2p+2;    // ln of the float 0.001f, as TDA takes it
constexpr double kLnError = 1e-15;       // the rounding of one constant or sum of logarithms
constexpr double kPassLnError = 4e-15;   // ln PI per pass: the exp's 2E-15 and the roundings
constexpr double kPassFactorError = 1e-14;  // PI per pass, relative: 2^X's 2.3E-15, two roundings
constexpr double kPowerError = 3e-15;    // relative, of exp(k ln B) beyond k times ln B's distance
constexpr double kRoundSlack = 4e-16;    // relative, the products' and sums' own roundings
constexpr double kFitSlope = 70.0;       // K per unit of log10: TMR's fit at most 60 steep

// The float that every double within ERR of V rounds to; false where two do.
bool one_float(double v, double err, float& out) {
    const auto lo = static_cast<float>(v - err), hi = static_cast<float>(v + err);
    if (lo != hi || !std::isfinite(lo)) return false;
    out = lo;
    return true;
}

// THK B^0.286 - 273.16 (TDA, O) from ln B within LN_ERR: a float, or false.
bool dry_adiabat_bounded(double thk, double ln_b, double ln_err, float& out) {
    const double k = double(kKappaStipanuk);
    const double v = thk * bounded::exp_near(k * ln_b);
    const double err = v * (k * ln_err + kPowerError + bounded::kExpError + 2 * kRoundSlack);
    return one_float(v - kC16, err, out);
}

// es_nordquist(TK) near the library's value, REL the bound of their
// relative distance: the table's logarithm LN_ES (thermo_moist.h) where it
// holds TK, else the bounded sum (LN_ES NaN); NaN outside both.
double es_near(double tk, double& rel, double& ln_es) {
    ln_es = thermo::ln_es_nordquist_near(tk);
    if (!std::isnan(ln_es)) {
        rel = thermo::kLnEsNearError * (1 + 2 * thermo::kLnEsNearError) + bounded::kExpError;
        return bounded::exp_near(ln_es);  // ln es within [-12, 9] there
    }
    rel = thermo::kEsBoundedError;
    return thermo::es_nordquist_bounded(tk);
}

// Nordquist's vapour pressure over P, as W and OS take it: the relative
// distance of EPS ES / (P - ES) from tw_lcl_os's for ES within REL_ES of
// its, or NaN where ES is not below P / 2.
double ratio_error(double es, double rel_es, double p) {
    if (!(es > 0 && es < 0.5 * p)) return std::numeric_limits<double>::quiet_NaN();
    return rel_es * p / (p - es) + 4 * kRoundSlack;
}

}  // namespace

bool condensation_os_bounded(float t, float td, float p, float& os) {
    if (!(t >= -100.0f && t <= 60.0f && td >= -120.0f && td <= t && p >= 100.0f && p <= 1100.0f))
        return false;
    // W(TD, P): the mixing ratio of the dew point.
    double rel_d = 0, ln_es_d = 0;
    const double es_d = es_near(td + kC16, rel_d, ln_es_d);
    const double rel_w = ratio_error(es_d, rel_d, p);
    if (!(rel_w < 1e-9)) return false;
    const double w = kEpsStipanuk * es_d / (p - es_d);
    float aw;
    if (!one_float(w, w * rel_w, aw)) return false;
    const double ln_p = bounded::log(double(p));
    const double ln_p_err = bounded::log_error(ln_p);
    // O(T, P): TK (1000/P)^0.286 - 273.16, the quotient F a float as O
    // takes it: F = (1000/P)(1 + d), d = F P / 1000 - 1 (F P exact).
    const float f = 1000.0f / p;
    const double d_f = double(f) * p / 1000.0 - 1;
    float ao;
    if (!dry_adiabat_bounded(t + kC16, kLnThousand - ln_p + (d_f - 0.5 * d_f * d_f),
                             ln_p_err + 2 * kLnError, ao))
        return false;
    // TMR's argument AW Q / (622 + AW): ln(AW / (622 + AW)) + ln Q, within
    // the two roundings of the quotient. W / (622 + W) is ES_D / P, so with
    // the table's logarithm of ES_D (within the exp's error of ln ES_D) the
    // logarithm is ln ES_D - ln P + ln(1 + R), R = AW P / ((622 + AW) ES_D)
    // - 1 the float rounding of W (below 1E-7; AW P and 622 + AW exact, R
    // within 3E-16), ln(1 + R) = R - R^2/2 within R^3/3; the two sums round
    // by less than the bounded log's error.
    double ln_w, ln_w_err;
    const double r_w = double(aw) * p / ((kEpsStipanuk + aw) * es_d) - 1;
    if (!std::isnan(ln_es_d) && std::fabs(r_w) < 1e-6) {
        ln_w = (ln_es_d - ln_p) + (r_w - 0.5 * r_w * r_w);
        ln_w_err = bounded::kExpError + ln_p_err + bounded::log_error(ln_w) + 2 * kLnError + 1e-18;
    } else {
        ln_w = bounded::log(double(aw) / (kEpsStipanuk + aw));
        ln_w_err = bounded::log_error(ln_w) + 2 * kLnError;
    }
    // The passes: PI within REL of tw_lcl_os's, LN_PI within LN_PI_ERR of ln PI.
    double pi = p, rel = 0, ln_pi = ln_p, ln_pi_err = ln_p_err;
    float ti = kMissingField, pf = p;
    double ln_q = ln_p, ln_q_err = ln_p_err;
    for (int pass = 0; pass < kTwPasses; ++pass) {
        float q;
        if (!one_float(pi, pi * rel, q) || !(q >= 60.0f && q <= 1100.0f)) return false;
        const double d = (double(q) - pi) / pi;  // Q - PI exact: both within a factor 2
        ln_q = ln_pi + (d - 0.5 * d * d), ln_q_err = ln_pi_err + std::fabs(d * d * d) + kLnError;
        // TMR(AW, Q): the fit of log10 of the argument.
        const double x10 = (ln_w + ln_q) * (1 / kLn10);
        const double x10_err = (ln_w_err + ln_q_err + kLnError) / kLn10 + 4 * kRoundSlack;
        float tm, ta;
        if (!one_float(thermo::tmr_fit_bounded(x10), thermo::kTmrBoundedError + kFitSlope * x10_err,
                       tm))
            return false;
        // TDA(AO, Q): (0.001f Q)^0.286, the product exact.
        if (!dry_adiabat_bounded(ao + kC16, kLnMilliF + ln_q, ln_q_err + kLnError, ta)) return false;
        const double x = kTwScale * (double(tm) - ta);  // tw_lcl_os's own X
        if (std::fabs(x) < kTwStop) {
            ti = ta, pf = q;
            break;
        }
        const double step = x * std::numbers::ln2;
        pi *= bounded::exp_near(step);
        rel += kPassFactorError;
        ln_pi += step, ln_pi_err += kPassLnError;
    }
    if (ti == kMissingField) return false;  // ten passes: left to tw_lcl_os
    // OS(TI, PF): TK (1000/PF)^0.286 exp(L ws / cp TK) - 273.16.
    const double tk = ti + kC16;
    double rel_es = 0, ln_es = 0;
    const double es = es_near(tk, rel_es, ln_es);
    const double rel_ws = ratio_error(es, rel_es, pf);
    if (!(rel_ws < 1e-9)) return false;
    const double ws = kEpsStipanuk * es / (pf - es);
    const double u = kLcp * ws / tk;
    const double k = double(kKappaStipanuk);
    // One exp of the two exponents' sum: its rounding (below 1.4E-15, the
    // sum under 12 with ES below P / 2) and the one exp's error lie inside
    // the two exps' errors counted below.
    const double prod = tk * bounded::exp_near(k * (kLnThousand - ln_q) + u);
    const double rel_os = u * rel_ws + 2 * bounded::kExpError + k * (ln_q_err + 2 * kLnError) +
                          kPowerError + 8 * kRoundSlack;
    return one_float(prod - kC16, prod * rel_os + 1e-13, os);
}

float condensation_os(float t, float td, float p) { return tw_lcl_os(t, td, p); }

namespace {

// TW, with the node where its last search ended.
float tw_search(float t, float td, float p, std::size_t& end) {
    end = 0;
    const float os = tw_lcl_os(t, td, p);
    if (os == kMissingField) return kMissingField;
    return tsa_search(os, p, end);
}

// OW's last step, the OS of the wet-bulb temperature TW at P; END the node
// where TW's search ended.
float wet_bulb_os(float tw, float p, std::size_t end) {
    return end > 0 && !bad_positive(p) ? os_of(tw, p, tsa_tree().es[end]) : OS(tw, p);
}

// Whether the OS of the wet bulb that TSA finds for OS_LCL at P is certainly
// at most BOUND. TSA halves its step 12 times, so it ends within its last
// step D of the temperature T* whose adiabat is OS_LCL (when T* lies inside
// the tree), and the OS it returns exceeds OS_LCL by at most D times the
// slope of OS between T* and T* + D. OS rises ever more steeply with the
// temperature, so the secant from a temperature T1 to T1 + 1 K bounds that
// slope wherever T1 - D is at least T*, which OS(T1) - D times the secant
// shows. T1 is the first of every 17th end node above T + 1.5 K, T the
// air's own temperature, above its wet bulb, or the next ones about 1 K
// apart up while that does not show it; their OS on the 5-hPa ladder is
// kept in a table. The margin covers the rounding of these sums and of the
// floats in between, far below the 0.03-K step.
constexpr std::size_t kLeafFirst = kTsaNodes;   // the end nodes, coldest first
constexpr std::size_t kLeafLast = kTsaEnds - 1;
constexpr std::size_t kSecantLeaves = 17;       // 17 x 0.0586 K, about 1 K
constexpr std::size_t kSecantTries = 8;
constexpr double kLastStep = kTsaSpan / double(kTsaNodes);
constexpr double kAboveAir = 1.5;               // K
constexpr double kBoundMargin = 1e-3;           // K
constexpr double kTreeFloor = 140.0;            // K; the tree's coldest end is 133.19 K

// The most the OS of a wet bulb that TSA finds can exceed OS_LCL, where
// OS_LCL is at least the condensation OS of every point with a temperature
// at most T and a pressure within [P_LO, P_HI]: OS at P_HI is the lowest at
// a node and the secant at P_LO the steepest. False where no secant is
// shown to lie above the points' wet bulbs.
// The OS of every 17th end node (about 1 K apart, from the coldest) on the
// rungs of the 5-hPa ladder: OS falls as the pressure rises and its slope
// with the temperature too, so the rung at or above P_HI gives at most the
// OS at P_HI and the rung at or below P_LO at least the secant at P_LO.
constexpr std::size_t kRiseNodes = (kLeafLast - kLeafFirst) / kSecantLeaves + 1;

struct RiseTable {
    std::array<float, kRungs * kRiseNodes> os{};  // rung r, node m: r * kRiseNodes + m
};

[[gnu::noinline]] RiseTable built_rise_table() {
    RiseTable r;
    const TsaTree& tree = tsa_tree();
    for (std::size_t rung = 1; rung < kRungs; ++rung) {
        const float p = kRungHpa * float(rung);
        const double exn = exn286(p, /*keep=*/false);  // os_of's factor, once a rung
        for (std::size_t m = 0; m < kRiseNodes; ++m) {
            const std::size_t n = kLeafFirst + kSecantLeaves * m;
            const float c = static_cast<float>(tree.tq[n] - kC16);
            r.os[rung * kRiseNodes + m] = os_at(c, p, tree.es[n], exn);
        }
    }
    return r;
}

[[gnu::always_inline]] inline const RiseTable& rise_table() {
    static const RiseTable table = built_rise_table();
    return table;
}

bool wet_bulb_rise(double os_lcl, float t, float p_lo, float p_hi, double& rise) {
    const TsaTree& tree = tsa_tree();
    const double t1 = t + kC16 + kAboveAir;
    const double first = tree.tq[kLeafFirst], spacing = 2 * kLastStep * double(kSecantLeaves);
    const double k = std::ceil((t1 - first) / spacing);
    const double r_lo = std::floor(p_lo / kRungHpa), r_hi = std::ceil(p_hi / kRungHpa);
    if (!(k >= 0 && r_lo >= 1 && r_hi < double(kRungs)) || !(kRungHpa * float(r_lo) <= p_lo) ||
        !(kRungHpa * float(r_hi) >= p_hi))
        return false;
    const float* low = &rise_table().os[std::size_t(r_lo) * kRiseNodes];
    const float* high = &rise_table().os[std::size_t(r_hi) * kRiseNodes];
    for (std::size_t m = std::size_t(k), tries = 0; tries < kSecantTries && m + 1 < kRiseNodes;
         ++tries, ++m) {
        const float c1 = static_cast<float>(tree.tq[kLeafFirst + kSecantLeaves * m] - kC16);
        const float c2 = static_cast<float>(tree.tq[kLeafFirst + kSecantLeaves * (m + 1)] - kC16);
        const float a_high = high[m], a_low = low[m], b_low = low[m + 1];
        if (a_high == kMissingField || a_low == kMissingField || b_low == kMissingField)
            return false;
        // The secant's sign is its rise's (C2 lies above C1); and where
        // A_HIGH less the margin is below OS_LCL, A_HIGH less the margin
        // and a positive step is too: the next node, without the division.
        if (!(double(b_low) - a_low > 0)) return false;
        if (double(a_high) - kBoundMargin < os_lcl) continue;
        const double slope = (double(b_low) - a_low) / (double(c2) - c1);
        if (double(a_high) - kLastStep * slope - kBoundMargin >= os_lcl) {
            rise = kLastStep * slope + kBoundMargin;
            return true;
        }
    }
    return false;
}

bool wet_bulb_os_at_most(float os_lcl, float t, float p, double bound) {
    if (double(os_lcl) > bound) return false;  // the rise is positive
    // T* at least the tree's coldest end plus D: OS there is about its dry part.
    // At 100 hPa or more exn286 is below 10^0.286 < 1.94, so an OS above
    // that bound needs no factor.
    constexpr float kFactorTopP = 100.0f;
    constexpr double kFactorTop = 1.94;
    if (!(p >= kFactorTopP && os_lcl + kC16 >= kTreeFloor * kFactorTop) &&
        !(os_lcl + kC16 >= kTreeFloor * exn286(p)))
        return false;
    double rise = 0;
    return wet_bulb_rise(os_lcl, t, p, p, rise) && double(os_lcl) + rise <= bound;
}

}  // namespace

float TMST(float the, float p, float g) {
    if (bad_positive(the) || bad_positive(p) || missing(g)) return kMissingField;
    const double ts =
        g == 0 ? (the - 0.5 * std::pow(std::max(0.0, the - kTmstG0), kTmstG1)) *
                     std::pow(0.001 * p, kTmstG2)
               : double(g);
    double t = ts - kC15;
    // Newton steps with a one-degree difference as the derivative: ends when
    // a step is below 0.01 K, or after 100 steps with -9999; a step that
    // leaves the range of OS (no saturation, below 0 K) also ends with -9999.
    for (int pass = 0; pass < kTmstPasses; ++pass) {
        const float os0 = OS(static_cast<float>(t), p);
        const float os1 = OS(static_cast<float>(t + 1), p);
        if (os0 == kMissingField || os1 == kMissingField) return kTmstFailed;
        const double a = os0 + kC15;
        const double b = double(os1) - os0;
        if (!(b > 0)) return kTmstFailed;
        const double d = (the - a) / b;
        t += d;
        if (std::fabs(d) < kTmstStop) return result(t + kC15);
    }
    return kTmstFailed;
}

namespace {

// Saturation mixing ratio (g/kg) of THOTHE: Tetens with enhancement, TK in K.
double thothe_ws(double tk, double p) {
    const double es = thermo::es_tetens(tk - kC16) * thermo::enhance_tetens(p);
    if (missing(es) || !(p - es > 0)) return kMissingField;
    return kThotEps * es / (p - es);
}

}  // namespace

float THOTHE(float p, float the, float g, float tol) {
    if (bad_positive(p) || bad_positive(the) || missing(g) || missing(tol)) return kMissingField;
    const double pf = std::pow(1000.0 / p, double(kKappa));
    const double tl = std::max(double(tol), kThotMinTol);
    const double bound = 0.01 * tl;
    double theta;
    if (g > 0.1f) {
        theta = g;
    } else {
        const double pp = p;
        const double a = kThotA3 * pp * pp * pp - kThotA2 * pp * pp + kThotA1 * pp - kThotA0;
        const double b = kThotB3 * pp * pp * pp - kThotB2 * pp * pp + kThotB1 * pp;
        const double t0 = a - (kThotHigh - the) * (a - b + kThotC) * kThotPer77 + kC16;
        theta = t0 * pf;
    }
    // Secant steps in squared theta-e: ends when the two theta-e values agree
    // to 0.01 TOL or a step is within TOL (theta then limited to THE); after
    // 21 passes the last theta is returned as it is.
    for (int pass = 0; pass < kThotPasses; ++pass) {
        const double t = theta / pf;
        const double ws = thothe_ws(t, p);
        if (!(t > 0) || missing(ws)) return kMissingField;
        const double a = theta * std::exp(kThotLcp * ws / t);
        const double t2 = 0.5 * (t + the / (pf * std::exp(kThotLcp * ws / t)));
        const double theta2 = t2 * pf;
        const double ws2 = thothe_ws(t2, p);
        if (missing(ws2)) return kMissingField;
        const double c = theta2 * std::exp(kThotLcp * ws2 / t2);
        if (std::fabs(c - a) < bound) return result(std::min(theta, double(the)));
        const double d = (theta2 - theta) * (double(the) * the - a * a) / (c * c - a * a);
        if (missing(d)) return kMissingField;
        theta += d;
        if (std::fabs(d) <= tl || std::fabs(theta2 - theta) <= tl)
            return result(std::min(theta, double(the)));
    }
    return result(theta);
}

float TW(float t, float td, float p) {
    std::size_t end = 0;
    return tw_search(t, td, p, end);
}

float OW(float t, float td, float p) {
    std::size_t end = 0;
    const float tw = tw_search(t, td, p, end);
    if (tw == kMissingField) return kMissingField;
    // OS of the wet-bulb temperature: its vapour pressure is the search's at
    // the node where it ended.
    const float os = wet_bulb_os(tw, p, end);
    if (os == kMissingField) return kMissingField;
    return TSA(os, 1000.0f);
}

namespace {

// OS_below_OW (STRICT false) or OS_under_OW (STRICT true).
double os_below_leaf(float ow, bool strict) {
    constexpr double kNone = -std::numeric_limits<double>::infinity();
    if (missing(ow)) return kNone;
    const TsaTree& tree = tsa_tree();
    // The leaf whose temperature OW is (leaf I at the middle of grid
    // points I and I + 1); an OW where the search ended early is none.
    const double fi = std::round((ow + kC16 - kGridZero) / kGridStep - 0.5);
    if (!(fi >= 0 && fi <= double(kGridLast))) return kNone;
    const auto i = std::size_t(fi);
    if (result(tree.tq[kTsaNodes + i] - kC16) != ow) return kNone;
    if (strict && i == 0) return kNone;  // grid point 0 is below the tree
    if (!strict && i == kGridLast) return std::numeric_limits<double>::infinity();
    // Below this OS the search at 1000 hPa steps down at grid point I + 1
    // (I when STRICT) by more than its 1E-7 K (and so at every point above
    // it): it ends at a leaf or node no warmer than leaf I (below grid
    // point I, so colder than leaf I, when STRICT).
    const std::size_t node = node_at(strict ? i : i + 1);
    const double moist = tree.moist_1000[node];
    if (!(moist > 0)) return kNone;
    return (tree.tq[node] - kTsaTiny - 2 * kBracketMargin) / moist - kC16 - kBracketMargin;
}

}  // namespace

double OS_below_OW(float ow) { return os_below_leaf(ow, false); }

double OS_under_OW(float ow) { return os_below_leaf(ow, true); }

float OW_above(float t, float td, float p, double& bound) {
    float os_lcl;
    if (!condensation_os_bounded(t, td, p, os_lcl)) os_lcl = tw_lcl_os(t, td, p);
    if (os_lcl == kMissingField) return kMissingField;
    if (wet_bulb_os_at_most(os_lcl, t, p, bound)) return kMissingField;
    std::size_t end = 0;
    const float tw = tsa_search(os_lcl, p, end);
    if (tw == kMissingField) return kMissingField;
    const float os = wet_bulb_os(tw, p, end);
    // TSA at 1000 hPa never falls as OS rises (each halving step goes up
    // only where the adiabat through its node lies below OS), so an OS no
    // higher than one already met cannot give a higher OW.
    if (os == kMissingField || !(double(os) > bound)) return kMissingField;
    const float ow = TSA(os, 1000.0f);
    if (ow != kMissingField) bound = os;
    return ow;
}

// condensation_os_near follows tw_lcl_os's passes in double without its
// float roundings: the mixing-ratio line's argument at the first pass is
// the dew point's vapour pressure itself (W / (622 + W) is es / P), each
// pass moves ln PI by X ln 2, so the line's log10 and the dry adiabat's
// temperature (THK (PI / P)^0.286) follow without a logarithm, and the OS
// at the stop is theta exp(L ws / cp T) with theta the dry adiabat's. The
// floats tw_lcl_os rounds to (W, O, each pass's PI, TMR and TDA, the stop's
// temperature and pressure, OS) differ from these values by half an ulp
// each; through the slopes of the passes (TDA 90 K and TMR 30 K per unit
// of ln PI, X 0.02 per K, OS at most 15 per K and 150 K per unit of ln P
// for an OS below 200 C) they move OS by under 2E-4 K and X by under 1E-6 (the
// tables' and bounded exps' errors are below 1E-10 of that). A pass whose
// X lies within kNearStopMargin of the stop test is left undecided: NaN.
// Over millions of points the largest distance seen is 2.3E-4 K, against
// the kCondensationNearError of 2E-3 K.
constexpr double kNearStopMargin = 1e-5;
constexpr double kNearHighestOs = 200.0;  // C: the slopes above hold below it

namespace {

// condensation_os_near with its two tables at hand.
inline double near_condensation(float t, float td, float p, const thermo::CubicSpans& ln_es_near,
                                const thermo::CubicSpans& tmr_near) {
    if (!(t >= -80.0f && t <= 50.0f && td <= t && td >= t - 70.0f && p >= 100.0f && p <= 1100.0f))
        return std::numeric_limits<double>::quiet_NaN();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // TMR's fit: from its table where it holds X, else the bounded fit.
    const auto tmr = [&tmr_near](double x) {
        const double v = tmr_near.at(x);
        return std::isnan(v) ? thermo::tmr_fit_bounded(x) : v;
    };
    const double ln_es_d = ln_es_near.at(td + kC16);
    const double ln_p = bounded::log(double(p));
    // The dew point's vapour pressure below half the pressure: W exists.
    if (!(ln_es_d < ln_p - std::numbers::ln2)) return nan;
    const double k = double(kKappaStipanuk);
    const double thk = t + kC16;
    const double x0 = ln_es_d * (1 / std::numbers::ln10);  // log10 of TMR's argument at PI = P
    double lnr = 0;  // ln(PI / P)
    double ta = t;
    int pass = 0;
    for (; pass < kTwPasses; ++pass) {
        const double tm = tmr(x0 + lnr * (1 / std::numbers::ln10));
        if (pass > 0) ta = thk * bounded::exp_near(k * lnr) - kC16;
        const double x = kTwScale * (tm - ta);
        const double ax = std::fabs(x);
        if (ax < kTwStop - kNearStopMargin) break;
        if (!(ax > kTwStop + kNearStopMargin)) return nan;  // undecided, or NaN
        lnr += x * std::numbers::ln2;
    }
    if (pass == kTwPasses) return nan;  // ten passes: left to tw_lcl_os
    const double tk = ta + kC16;
    const double ln_es = ln_es_near.at(tk);
    const double ratio = bounded::exp_near(ln_p + lnr - ln_es);  // PF / es
    if (!(ratio > 2 && ratio < 1e12)) return nan;
    const double ws = kEpsStipanuk / (ratio - 1);
    const double os = thk * bounded::exp_near(k * (kLnThousand - ln_p) + kLcp * ws / tk) - kC16;
    return os < kNearHighestOs ? os : nan;
}

#if defined(__AVX2__)
// near_condensation for four points at once in the lanes of the AVX2
// registers: every lane takes the very operations of the one-point code in
// its order (the products are never fused), so each lane's value is that
// code's bit for bit. A group where a lane's mixing-ratio line leaves its
// table goes the one-point way.
using bounded::exp_near_lanes;
using bounded::Lanes;
using bounded::log_lanes;

using bounded::add;
using bounded::at_most;
using bounded::gather;
using bounded::lanes;
using bounded::lanes_where;
using bounded::less;
using bounded::magnitude;
using bounded::mul;
using bounded::sub;
using thermo::spans_at_lanes;

// near_condensation of G groups of four points, T[0..4G-1], TD and P,
// into OS. The groups' passes are interleaved: each pass is a chain of
// dependent steps (the line's table, the dry adiabat's exp), and working
// two independent chains side by side lets the core overlap them. Each
// group takes exactly the operations it would take alone.
template <std::size_t G>
void near_condensation_lanes(const float* t, const float* td, const float* p, double* os,
                             const thermo::CubicSpans& ln_es_near, const thermo::CubicSpans& tmr_near) {
    const Lanes c16 = lanes(kC16);
    const Lanes k = lanes(double(kKappaStipanuk));
    const Lanes stop_lo = lanes(kTwStop - kNearStopMargin), stop_hi = lanes(kTwStop + kNearStopMargin);
    // Plain arrays: std::array would drop the vector type's alignment attribute.
    Lanes ok[G], ln_p[G], thk[G], x0[G], lnr[G], ta[G], going[G];
    std::array<bool, G> one_point{};  // the group goes the one-point way
    for (std::size_t g = 0; g < G; ++g) {
        const __m128 tf = _mm_loadu_ps(t + 4 * g), tdf = _mm_loadu_ps(td + 4 * g), pf = _mm_loadu_ps(p + 4 * g);
        // The range test in float, as the one-point code makes it.
        __m128 fits = _mm_and_ps(_mm_cmpge_ps(tf, _mm_set1_ps(-80.0f)), _mm_cmple_ps(tf, _mm_set1_ps(50.0f)));
        fits = _mm_and_ps(fits, _mm_cmple_ps(tdf, tf));
        fits = _mm_and_ps(fits, _mm_cmpge_ps(tdf, _mm_sub_ps(tf, _mm_set1_ps(70.0f))));
        fits = _mm_and_ps(fits, _mm_cmpge_ps(pf, _mm_set1_ps(100.0f)));
        fits = _mm_and_ps(fits, _mm_cmple_ps(pf, _mm_set1_ps(1100.0f)));
        ok[g] = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(fits)));
        const Lanes td_d = _mm256_cvtps_pd(tdf), t_d = _mm256_cvtps_pd(tf);
        // Lanes out of range work on a harmless point (their result is NaN).
        const Lanes p_d = lanes_where(ok[g], _mm256_cvtps_pd(pf), lanes(1000.0));
        const Lanes ln_es_d = spans_at_lanes(ln_es_near, add(td_d, c16));
        ln_p[g] = log_lanes(p_d);
        ok[g] = _mm256_and_pd(ok[g], less(ln_es_d, sub(ln_p[g], lanes(std::numbers::ln2))));
        thk[g] = add(t_d, c16);
        x0[g] = mul(ln_es_d, lanes(1 / std::numbers::ln10));
        lnr[g] = lanes(0.0), ta[g] = t_d;
        going[g] = ok[g];  // the lanes whose passes go on
    }
    for (int pass = 0; pass < kTwPasses; ++pass) {
        bool any = false;
        for (std::size_t g = 0; g < G; ++g) {
            if (one_point[g] || _mm256_movemask_pd(going[g]) == 0) continue;
            any = true;
            const Lanes tm = spans_at_lanes(tmr_near, add(x0[g], mul(lnr[g], lanes(1 / std::numbers::ln10))));
            // A line outside its table takes the bounded fit: the one-point way.
            if (_mm256_movemask_pd(_mm256_and_pd(going[g], _mm256_cmp_pd(tm, tm, _CMP_UNORD_Q))) != 0) {
                one_point[g] = true;
                continue;
            }
            if (pass > 0) ta[g] = lanes_where(going[g], sub(mul(thk[g], exp_near_lanes(mul(k, lnr[g]))), c16), ta[g]);
            const Lanes x = mul(lanes(kTwScale), sub(tm, ta[g]));
            const Lanes ax = magnitude(x);
            const Lanes stops = less(ax, stop_lo);
            const Lanes decided = _mm256_cmp_pd(ax, stop_hi, _CMP_GT_OQ);
            // Undecided (or NaN) lanes end without a value.
            ok[g] = _mm256_andnot_pd(_mm256_andnot_pd(stops, _mm256_andnot_pd(decided, going[g])), ok[g]);
            const Lanes on = _mm256_and_pd(going[g], _mm256_andnot_pd(stops, decided));
            lnr[g] = lanes_where(on, add(lnr[g], mul(x, lanes(std::numbers::ln2))), lnr[g]);
            going[g] = on;
        }
        if (!any) break;
    }
    for (std::size_t g = 0; g < G; ++g) {
        if (one_point[g]) {
            for (std::size_t q = 4 * g; q < 4 * g + 4; ++q)
                os[q] = near_condensation(t[q], td[q], p[q], ln_es_near, tmr_near);
            continue;
        }
        Lanes okg = _mm256_andnot_pd(going[g], ok[g]);  // ten passes: left to tw_lcl_os
        const Lanes tk = add(ta[g], c16);
        const Lanes ln_es = spans_at_lanes(ln_es_near, tk);
        const Lanes ratio = exp_near_lanes(sub(add(ln_p[g], lnr[g]), ln_es));
        okg = _mm256_and_pd(okg, _mm256_and_pd(_mm256_cmp_pd(ratio, lanes(2.0), _CMP_GT_OQ),
                                               less(ratio, lanes(1e12))));
        const Lanes ws = _mm256_div_pd(lanes(kEpsStipanuk), sub(ratio, lanes(1.0)));
        const Lanes arg = add(mul(k, sub(lanes(kLnThousand), ln_p[g])), _mm256_div_pd(mul(lanes(kLcp), ws), tk));
        const Lanes v = sub(mul(thk[g], exp_near_lanes(lanes_where(okg, arg, lanes(0.0)))), c16);
        okg = _mm256_and_pd(okg, less(v, lanes(kNearHighestOs)));
        _mm256_storeu_pd(os + 4 * g, lanes_where(okg, v, lanes(std::numeric_limits<double>::quiet_NaN())));
    }
}

// TSA's near leaf search for four pressures P on the ADIABAT (what the
// search takes of OS + 273.16 alone, as tsa_leaf_near keeps it) where its first test decides (tsa_leaf_near: the grid point below the
// table's T* steps up and its G's fall shows the step down at the next),
// lane by lane with the one-point code's operations: T and ES as TSA gives
// them; a lane where that test does not tell takes the one-point search.
void tsa_lanes(float os, const AdiabatKept& adiabat, const float* p, float* t, double* es,
               const TsaTree& tree) {
    const float* column = adiabat.column;
    const double u = adiabat.u;
    const __m128 pf = _mm_loadu_ps(p);
    const Lanes pd = _mm256_cvtps_pd(pf);
    Lanes ok = _mm256_and_pd(less(magnitude(pd), lanes(double(kMissingFieldTest))),
                             _mm256_cmp_pd(pd, lanes(0.0), _CMP_GT_OQ));
    const Lanes ln_exn = mul(lanes(double(kKappaStipanuk)),
                             sub(lanes(kLnThousand), log_lanes(lanes_where(ok, pd, lanes(1000.0)))));
    // The table's T*, straight between its rows and columns.
    const Lanes fj = mul(sub(ln_exn, lanes(kGuessL0)), lanes(1 / kGuessDl));
    ok = _mm256_and_pd(ok, _mm256_and_pd(at_most(lanes(0.0), fj), less(fj, lanes(double(kGuessRows - 1)))));
    const Lanes fj_in = lanes_where(ok, fj, lanes(0.0));
    const __m128i j = _mm256_cvttpd_epi32(fj_in);
    const Lanes v = sub(fj_in, _mm256_cvtepi32_pd(j));
    const __m128i row = _mm_mullo_epi32(j, _mm_set1_epi32(int(kGuessCols)));
    const auto value = [&](std::size_t at) {
        return bounded::gather_floats(column + at, row);
    };
    const Lanes one_u = lanes(1 - u), uu = lanes(u);
    const Lanes guess =
        add(mul(sub(lanes(1.0), v), add(mul(one_u, value(0)), mul(uu, value(1)))),
            mul(v, add(mul(one_u, value(kGuessCols)), mul(uu, value(kGuessCols + 1)))));
    ok = _mm256_and_pd(ok, less(magnitude(guess), lanes(std::numeric_limits<double>::infinity())));
    const Lanes fi = _mm256_floor_pd(mul(sub(guess, lanes(kGridZero)), lanes(1 / kGridStep)));
    ok = _mm256_and_pd(ok, _mm256_and_pd(at_most(lanes(1.0), fi), less(fi, lanes(double(kGridLast)))));
    const __m128i i = _mm256_cvttpd_epi32(lanes_where(ok, fi, lanes(1.0)));
    // The grid point's node: its fields side by side.
    const auto q = bounded::indices(i);
    const GridNode *n0 = &tree.grid[std::size_t(q[0])], *n1 = &tree.grid[std::size_t(q[1])],
                   *n2 = &tree.grid[std::size_t(q[2])], *n3 = &tree.grid[std::size_t(q[3])];
    Lanes tq, es_n, ln_tq, lcp_tq, fall_dry, fall_moist;
    bounded::fields_of(&n0->tq, &n1->tq, &n2->tq, &n3->tq, tq, es_n, ln_tq, lcp_tq);
    bounded::fields_of(&n0->fall_dry, &n1->fall_dry, &n2->fall_dry, &n3->fall_dry, fall_dry, fall_moist);
    // W's saturation mixing ratio there (thermo::w_of_es): a float.
    const Lanes room = sub(pd, es_n);
    ok = _mm256_and_pd(ok, _mm256_and_pd(less(magnitude(es_n), lanes(double(kMissingFieldTest))),
                                         _mm256_cmp_pd(room, lanes(0.0), _CMP_GT_OQ)));
    const Lanes w = _mm256_div_pd(mul(lanes(thermo::kEpsW), es_n), lanes_where(ok, room, lanes(1.0)));
    ok = _mm256_and_pd(ok, less(magnitude(w), lanes(double(kMissingFieldTest))));
    const Lanes ws = _mm256_cvtps_pd(_mm256_cvtpd_ps(w));
    const Lanes g = sub(sub(sub(lanes(adiabat.ln_a), ln_exn), ln_tq), mul(lcp_tq, ws));
    // The step there up, shown (log_step_shown), and the fall of G to the
    // next grid point showing the step there down.
    const Lanes ag = magnitude(g);
    const Lanes shown = _mm256_cmp_pd(mul(mul(tq, add(lanes(1.0), ln_exn)), ag),
                                      mul(lanes(kTsaTiny + kLogMargin), add(lanes(1.0), ag)), _CMP_GT_OQ);
    ok = _mm256_and_pd(ok, _mm256_and_pd(shown, _mm256_cmp_pd(g, lanes(0.0), _CMP_GT_OQ)));
    ok = _mm256_and_pd(ok, less(sub(g, add(fall_dry, mul(fall_moist, ws))), lanes(-kShownG)));
    const __m128i leaf = _mm_add_epi32(i, _mm_set1_epi32(int(kTsaNodes)));
    const Lanes tq_leaf = gather(tree.tq.data(), leaf), es_leaf = gather(tree.es.data(), leaf);
    alignas(32) std::array<double, 4> t_out, es_out;
    _mm256_store_pd(t_out.data(), sub(tq_leaf, lanes(kC16)));
    _mm256_store_pd(es_out.data(), es_leaf);
    const int shortcut = _mm256_movemask_pd(ok);
    for (int q = 0; q < 4; ++q) {
        if ((shortcut >> q) & 1) {
            t[q] = result(t_out[std::size_t(q)]), es[q] = es_out[std::size_t(q)];
        } else {
            t[q] = TSA(os, p[q], es[q]);
        }
    }
}
#endif

}  // namespace

void TSA(float os, std::span<const float> p, std::span<float> t, std::span<double> es) {
    const std::size_t n = std::min({p.size(), t.size(), es.size()});
    std::size_t k = 0;
#if defined(__AVX2__)
    if (!missing(os) && os + kC16 > 0) {
        const AdiabatKept adiabat = adiabat_kept(os + kC16);
        if (adiabat.column != nullptr) {
            const TsaTree& tree = tsa_tree();
            for (; k + 4 <= n; k += 4) tsa_lanes(os, adiabat, &p[k], &t[k], &es[k], tree);
        }
    }
#endif
    for (; k < n; ++k) t[k] = TSA(os, p[k], es[k]);
}

double condensation_os_near(float t, float td, float p) {
    return near_condensation(t, td, p, thermo::ln_es_near_spans(), thermo::tmr_near_spans());
}

void condensation_os_near(std::span<const float> t, std::span<const float> td,
                          std::span<const float> p, std::span<double> os) {
    const thermo::CubicSpans& ln_es_near = thermo::ln_es_near_spans();
    const thermo::CubicSpans& tmr_near = thermo::tmr_near_spans();
    const std::size_t n = std::min({t.size(), td.size(), p.size(), os.size()});
    std::size_t k = 0;
#if defined(__AVX2__)
    for (; k + 8 <= n; k += 8)
        near_condensation_lanes<2>(&t[k], &td[k], &p[k], &os[k], ln_es_near, tmr_near);
    if (k < n) {
        // The last one to seven points in lanes too, the spare lanes a copy
        // of the last: two groups where more than four are left.
        std::array<float, 8> tl, tdl, pl;
        std::array<double, 8> out;
        const std::size_t lanes_used = n - k > 4 ? 8 : 4;
        for (std::size_t q = 0; q < lanes_used; ++q) {
            const std::size_t from = std::min(k + q, n - 1);
            tl[q] = t[from], tdl[q] = td[from], pl[q] = p[from];
        }
        if (lanes_used == 8)
            near_condensation_lanes<2>(tl.data(), tdl.data(), pl.data(), out.data(), ln_es_near, tmr_near);
        else
            near_condensation_lanes<1>(tl.data(), tdl.data(), pl.data(), out.data(), ln_es_near, tmr_near);
        for (std::size_t q = 0; k < n; ++q, ++k) os[k] = out[q];
    }
#endif
    for (; k < n; ++k)
        os[k] = near_condensation(t[k], td[k], p[k], ln_es_near, tmr_near);
}

// The wet bulb's search for any A = OS + 273.16 in [A_LO, A_HI] steps as
// tsa_step shows for one A, where the test shows the step for both ends
// (the step goes up as A rises); its leaf as tsa_leaf finds it, from the
// nodes around the table's T* of the middle. 0 where one of the steps is
// not shown for the whole range.
std::size_t tsa_leaf_between(double a_lo, double a_hi, double ln_exn, double exn, float p,
                             const TsaTree& tree) {
    const double ln_lo = bounded::log(a_lo) - ln_exn, ln_hi = bounded::log(a_hi) - ln_exn;
    return leaf_from(tsa_guessed(0.5 * (a_lo + a_hi), ln_exn), [&](std::size_t q) {
        const GridNode& n = tree.grid[q];
        const float ws = thermo::w_of_es(n.es, p);
        if (ws == kMissingField) return 0;
        const double rest = n.ln_tq + n.lcp_tq * ws;
        const double g_lo = ln_lo - rest, g_hi = ln_hi - rest;
        const double scale = n.tq * exn;
        if (g_lo > 0 && log_step_shown(scale, g_lo)) return 1;
        if (g_hi < 0 && log_step_shown(scale, g_hi)) return -1;
        return 0;
    });
}

bool wet_bulb_os_near(double near, float p, float& os) {
    if (!std::isfinite(near) || !(p >= 100.0f && p <= 1100.0f)) return false;
    const TsaTree& tree = tsa_tree();
    const double ln_exn = ln_exn286_near(p);
    const double exn = bounded::exp_near(ln_exn);
    // The float of the condensation OS lies within the error of NEAR and
    // its own rounding (below 1E-5 K for an OS under 200 C).
    constexpr double kFloatSlack = 1e-5;
    const double a_lo = near - kCondensationNearError - kFloatSlack + kC16;
    const double a_hi = near + kCondensationNearError + kFloatSlack + kC16;
    if (!(a_lo > 0)) return false;
    const std::size_t leaf = tsa_leaf_between(a_lo, a_hi, ln_exn, exn, p, tree);
    if (leaf == 0) return false;
    // os_of(TW, P, es): TK exn286(P) exp(L ws / cp TK) - 273.16, with the
    // factor and the exp as one bounded exp: within 6E-15 of the value
    // os_of takes (the library's pow and exp within an ulp, the bounded
    // log and exp within theirs, a few roundings), so where the widened
    // value rounds to one float that float is os_of's.
    const float tw = result(tree.tq[leaf] - kC16);
    if (tw == kMissingField) return false;
    const double tk = tw + kC16;
    const double es = tree.es[leaf];
    if (missing(es) || !(p - es > 0)) return false;
    const double ws = kEpsStipanuk * es / (p - es);
    const double v = tk * bounded::exp_near(ln_exn + kLcp * ws / tk);
    return one_float(v - kC16, v * 2e-14, os);
}

double wet_bulb_os_rise(double os_lo, double os_hi, float t_hi, float p_lo, float p_hi) {
    constexpr double kNone = std::numeric_limits<double>::infinity();
    if (!(os_lo <= os_hi) || !(p_lo >= 100.0f && p_lo <= p_hi)) return kNone;
    // T* above the tree's coldest end plus D at every point (as
    // wet_bulb_os_at_most): the factor is largest at the lowest pressure.
    if (!(os_lo + kC16 >= kTreeFloor * exn286_near(p_lo) * (1 + 1e-9))) return kNone;
    double rise = 0;
    if (!wet_bulb_rise(os_hi, t_hi, p_lo, p_hi, rise)) return kNone;
    return rise;
}

namespace {

// The block bound. For one point the condensation step meets where
// |TMR - TDA| < 0.5 K, so with D(P) = TDA - TMR rising with P (the dry
// adiabat warms with pressure at kappa T per unit of ln P, 50-95 K, the
// mixing-ratio line at most 20) it stops at a pressure below P* where
// D = 0.5 K: within the passes, for dew-point depressions up to 50 K the
// step closes the gap by a factor of 3 or more each pass. Its OS is then
// that of the dry adiabat at the stop, theta exp(L ws / cp T), which rises
// with the pressure along the adiabat (ws grows there by kappa T dln es/dT,
// at least 4 per unit of ln P, against kappa for 1/T), so it is at most
// that of P*. That OS of P* grows with theta and with the mixing ratio
// (P* moves to where the line is 0.5 K colder than the adiabat), so the
// block's warmest theta and largest mixing ratio bound every point's. The
// wet bulb's OS exceeds it by at most TSA's last step times the slope of
// OS (wet_bulb_os_at_most), the slope largest at the block's lowest
// pressure; TSA at 1000 hPa keeps the order. The margins cover the
// rounding of the floats between, far below the gaps they guard, and the
// bounded exp and log (bounded_math.h, within 2E-15 of the true values)
// the bound takes instead of the library's.
constexpr float kBlockColdest = -90.0f, kBlockWarmest = 50.0f;  // Celsius
constexpr float kBlockDepression = 50.0f;                       // K
constexpr float kBlockPLow = 100.0f, kBlockPHigh = 1100.0f;     // hPa
constexpr double kMeetGap = 0.5;                 // K: the step's meeting test
constexpr double kGapFloor = 2e-3;  // D at the pressure taken, at least the gap plus this
constexpr double kGapAim = 3e-2, kGapCeiling = 0.1;
constexpr int kGapPasses = 8;
constexpr double kRelMargin = 1e-7, kAbsMargin = 1e-3;  // K
constexpr double kConvexShare = 0.99;  // of the lapse rate where theta stops being convex

// An upper bound of es_nordquist(TK): its value at the next node of a
// 0.05-K table (it rises with the temperature); outside the table the
// function itself.
constexpr double kEsTableFirst = 120.0, kEsTableStep = 0.05;  // K
constexpr std::size_t kEsTableSize = 5601;                     // to 400 K

const std::array<double, kEsTableSize>& es_at_most_table() {
    static const auto table = [] {
        std::array<double, kEsTableSize> t{};
        for (std::size_t i = 0; i < kEsTableSize; ++i)
            t[i] = thermo::es_nordquist(kEsTableFirst + kEsTableStep * double(i));
        return t;
    }();
    return table;
}

double es_at_most(double tk) {
    const auto& table = es_at_most_table();
    const double i = std::ceil((tk - kEsTableFirst) * (1 / kEsTableStep) + 1e-9);  // at or above TK
    if (!(i >= 0 && i < double(kEsTableSize))) return thermo::es_nordquist(tk);
    return table[std::size_t(i)];
}

// At least the mixing-ratio line's temperature thermo::tmr_fit(X), and
// about its slope: the chord of a table 0.005 apart, as the fit is convex
// above X = -2.41 (there 10^(0.0915 X) exceeds half of 1.2035, so its
// square term is convex too); elsewhere the fit itself.
constexpr double kTmrTableFirst = -2.4, kTmrTableStep = 0.005;
constexpr std::size_t kTmrTableSize = 901;  // to 2.1
constexpr double kChordMargin = 1e-9;       // K, against the rounding of the chord

const std::array<double, kTmrTableSize>& tmr_at_least_table() {
    static const auto table = [] {
        std::array<double, kTmrTableSize> t{};
        for (std::size_t i = 0; i < kTmrTableSize; ++i)
            t[i] = thermo::tmr_fit(kTmrTableFirst + kTmrTableStep * double(i));
        return t;
    }();
    return table;
}

double tmr_at_least(double x, double& slope) {
    const auto& table = tmr_at_least_table();
    const double f = (x - kTmrTableFirst) * (1 / kTmrTableStep);
    if (!(f >= 0 && f < double(kTmrTableSize - 1))) return thermo::tmr_fit(x, &slope);
    const auto i = std::size_t(f);
    const double lo = table[i], hi = table[i + 1];
    slope = (hi - lo) * (1 / kTmrTableStep);
    return lo + (hi - lo) * (f - double(i)) + kChordMargin;
}

// At most D(u) = TDA - TMR (K) at u = ln P for the dry adiabat THETA (K)
// and the mixing-ratio line of LW = log10(w / (622 + w)); SLOPE about
// dD/du, TK TDA (K), TMR_SLOPE about dTMR/d log10(w p / (622 + w)).
double lcl_gap(double theta, double lw, double u, double& slope, double& tk,
               double& tmr_slope) {
    tk = theta * bounded::exp(double(kKappaStipanuk) * (kLnMilliF + u));
    const double tmr = tmr_at_least(lw + u * (1 / std::numbers::ln10), tmr_slope);
    slope = double(kKappaStipanuk) * tk - tmr_slope * (1 / std::numbers::ln10);
    return (tk - kC16) - tmr;
}

}  // namespace

namespace {

// The bound from OS_LCL, at least the condensation OS of every point of a
// block with temperatures at most T_HI and pressures within [P_LO, P_HI]:
// the wet bulb's step back to OS over them, rounded up to a float.
float os_from_lcl(double os_lcl, float t_hi, float p_lo, float p_hi) {
    double rise = 0;
    if (!wet_bulb_rise(os_lcl, t_hi, p_lo, p_hi, rise)) return kMissingField;
    const double os_top = os_lcl + rise;
    float os_up = static_cast<float>(os_top);
    if (double(os_up) < os_top) os_up = std::nextafter(os_up, std::numeric_limits<float>::infinity());
    return os_up;
}

// The OS bound of points whose potential temperature (K) is at most THETA
// and mixing ratio (g/kg) at most W, with temperatures at most T_HI and
// pressures within [P_LO, P_HI], whose condensation steps stop where D is
// at most GAP (K; kMeetGap at most).
float os_bound(double theta, double w, float t_hi, float p_lo, float p_hi,
               LayerBoundHint* hint, double gap) {
    const double lw = bounded::log(w / (kEpsStipanuk + w)) * (1 / std::numbers::ln10);
    const double floor = gap + kGapFloor, aim = gap + kGapAim, ceiling = gap + kGapCeiling;
    // P*: Newton steps on D in ln P to a pressure where D is a little over
    // GAP, from the block's top or from the last search's end, moved by
    // D's change there with this block's lines (TDA grows as theta, TMR as
    // its argument).
    double u = bounded::log(double(p_lo));
    if (hint != nullptr && std::isfinite(hint->u) && hint->slope > 0) {
        const double d = hint->d + hint->tk / hint->theta * (theta - hint->theta) -
                         hint->tmr_slope * (lw - hint->lw);
        u = hint->u - (d - aim) / hint->slope;
    }
    double slope = 0, tk = 0, tmr_slope = 0, d = 0;
    bool met = false;
    for (int pass = 0; pass < kGapPasses; ++pass) {
        d = lcl_gap(theta, lw, u, slope, tk, tmr_slope);
        if (!(slope > 0)) return kMissingField;
        if (d >= floor && d <= ceiling) {
            met = true;
            break;
        }
        u -= (d - aim) / slope;
    }
    if (!met) return kMissingField;
    if (hint != nullptr) *hint = {u, theta, lw, d, slope, tk, tmr_slope};
    const double pu = bounded::exp(u);
    const double es_u = es_at_most(tk);
    if (missing(es_u) || !(pu - es_u > 0)) return kMissingField;
    const double ws = kEpsStipanuk * es_u / (pu - es_u);
    const double os_lcl = theta * (1 + kRelMargin) * bounded::exp(kLcp * ws / tk) - kC16 + kAbsMargin;
    return os_from_lcl(os_lcl, t_hi, p_lo, p_hi);
}

// The most D = TDA - TMR (K) can be where the condensation step of
// tw_lcl_os stops, for points with temperatures within [T_LO, T_HI] and dew
// points within [TD_LO, TD_HI] (Celsius): at most kMeetGap, the step's own
// test, and often much less. At the first pass D is the air's temperature
// less TMR of its own saturation vapour pressure (W's w p/(622 + w) is
// es(TD)), within the rounding of the floats: D0. A pass moves ln P by
// -c D, c = 0.02 ln 2, so the next D is D (1 - c s) with s the mean slope
// of D in ln P between the two pressures (kappa T of the dry adiabat less
// TMR's slope in ln P, both rising with their arguments: TMR is convex
// there), within the rounding. While every pressure stays within
// S = 2.2 c max|D0| of the first, |1 - c s| <= R <= 1/2 bounds each pass's
// contraction, and the passes move ln P by at most c max|D0| / (1 - R) in
// all, so they do stay there: a step that stops after the first pass
// stops with D at most R max|D0|; one that stops at the first with D0
// below kMeetGap. The margins cover the rounding (TMR and TDA are floats).
constexpr double kStepPerGap = kTwScale * std::numbers::ln2;  // c, ln P per K of D
constexpr double kGapRounding = 2e-4;                           // K, per value of D
constexpr double kSpanShare = 2.2, kSpanFloor = 1e-4;           // of c max|D0|; ln P
constexpr double kContractionAtMost = 0.5;
// TMR of the saturation vapour pressure and log10 of that at the nodes of
// the es table (both rise with the temperature), and TMR's slope in
// log10 (rising: the fit is convex) on a grid of log10 es.
constexpr double kSlopeFirst = -2.4, kSlopeStep = 0.005;  // log10 es (hPa)
constexpr std::size_t kSlopeSize = 1001;                    // to 2.6

struct GapTables {
    std::array<double, kEsTableSize> lx{}, g{};
    std::array<double, kSlopeSize> slope{};
};

const GapTables& gap_tables() {
    static const GapTables tables = [] {
        GapTables t;
        const auto& es_nodes = es_at_most_table();  // es_nordquist at the same nodes
        for (std::size_t i = 0; i < kEsTableSize; ++i) {
            const double es = es_nodes[i];
            t.lx[i] = es > 0 && !missing(es) ? std::log10(es) : -1e300;
            t.g[i] = es > 0 && !missing(es) ? thermo::tmr_fit(t.lx[i]) : -1e300;
        }
        for (std::size_t i = 0; i < kSlopeSize; ++i)
            thermo::tmr_fit(kSlopeFirst + kSlopeStep * double(i), &t.slope[i]);
        return t;
    }();
    return tables;
}

double stop_gap_at_most(float t_lo, float t_hi, float td_lo, float td_hi) {
    const GapTables& tab = gap_tables();
    // The es table's nodes at or below TD_LO and at or above TD_HI.
    const double f_lo = std::floor((td_lo + kC16 - kEsTableFirst) * (1 / kEsTableStep)) - 1;
    const double f_hi = std::ceil((td_hi + kC16 - kEsTableFirst) * (1 / kEsTableStep)) + 1;
    if (!(f_lo >= 0 && f_hi < double(kEsTableSize) && f_lo <= f_hi)) return kMeetGap;
    const auto i_lo = std::size_t(f_lo), i_hi = std::size_t(f_hi);
    const double x_lo = tab.lx[i_lo], x_hi = tab.lx[i_hi];
    const double d0_lo = t_lo - tab.g[i_hi] - kGapRounding;
    const double d0_hi = t_hi - tab.g[i_lo] + kGapRounding;
    const double d0_max = std::max(std::fabs(d0_lo), std::fabs(d0_hi));
    const double span = kSpanShare * kStepPerGap * d0_max + kSpanFloor;
    const double xs = span / std::numbers::ln10;
    const double k_lo = std::floor((x_lo - xs - kSlopeFirst) * (1 / kSlopeStep));
    const double k_hi = std::ceil((x_hi + xs - kSlopeFirst) * (1 / kSlopeStep));
    if (!(k_lo >= 0 && k_hi < double(kSlopeSize)) || !(span < 0.5)) return kMeetGap;
    const double slope_lo = tab.slope[std::size_t(k_lo)], slope_hi = tab.slope[std::size_t(k_hi)];
    // The dry adiabat's temperature within a factor exp(+-kappa S) of the
    // first pass's: 1 - y <= exp(-y), exp(y) <= 1/(1 - y).
    const double kappa = double(kKappaStipanuk);
    const double s_lo = kappa * (t_lo + kC16) * (1 - kappa * span) - slope_hi / std::numbers::ln10;
    const double s_hi = kappa * (t_hi + kC16) / (1 - kappa * span) - slope_lo / std::numbers::ln10;
    const double r = std::max(std::fabs(1 - kStepPerGap * s_lo), std::fabs(1 - kStepPerGap * s_hi));
    if (!(r <= kContractionAtMost) || !std::isfinite(d0_max)) return kMeetGap;
    const double after_first = r * d0_max + 4 * kGapRounding;
    const double at_first = d0_lo < kMeetGap ? std::min(d0_hi, kMeetGap) : -kMeetGap;
    return std::min(kMeetGap, std::max(after_first, at_first));
}

// The most mixing ratio (g/kg) at dew point TD (Celsius) and P, or missing.
double w_at_most(float td, float p) {
    const double es = es_at_most(td + kC16);
    if (missing(es) || !(p - es > 0)) return kMissingField;
    return kEpsStipanuk * es / (p - es) * (1 + kRelMargin);
}

}  // namespace

namespace {

// The ranges of a layer's temperatures, dew points and pressures; false
// where they leave those the bound is shown on (no bound then).
struct LayerRanges {
    float t_lo, t_hi, td_lo, td_hi, p_lo, p_hi;
};

bool layer_ranges(const LayerEnds& e, LayerRanges& r) {
    r = {std::min(e.t0, e.t1),   std::max(e.t0, e.t1), std::min(e.td0, e.td1),
         std::max(e.td0, e.td1), std::min(e.p0, e.p1), std::max(e.p0, e.p1)};
    if (std::isnan(e.t0 + e.td0 + e.p0 + e.t1 + e.td1 + e.p1)) return false;
    if (!(r.t_lo >= kBlockColdest && r.t_hi <= kBlockWarmest)) return false;
    if (!(r.td_lo >= kBlockColdest - kBlockDepression && double(r.t_hi) - r.td_lo <= kBlockDepression))
        return false;
    return r.p_lo >= kBlockPLow && r.p_hi <= kBlockPHigh;
}

// Whether the layer's warmest potential temperature lies at an end: T (K)
// straight in p times (1000/p)^kappa is convex in p unless dT/dp exceeds
// (kappa + 1) T / 2p (a lapse rate over twice the dry adiabat's); else the
// warmest temperature at the lowest pressure bounds it.
bool theta_highest_at_an_end(const LayerEnds& e, const LayerRanges& r) {
    const double lapse = e.p0 == e.p1 ? 0.0 : (double(e.t0) - e.t1) / (double(e.p0) - e.p1);
    const double convex_below =
        kConvexShare * (1 + double(kKappaStipanuk)) * (r.t_lo + kC16) / (2 * r.p_hi);
    return lapse <= convex_below;
}

}  // namespace

float OS_layer_bound(float t0, float td0, float p0, float t1, float td1, float p1,
                     LayerBoundHint* hint) {
    const LayerEnds e{t0, td0, p0, t1, td1, p1};
    LayerRanges r{};
    if (!layer_ranges(e, r)) return kMissingField;
    // (1000/P)^0.286 of the two ends, with the bounded exp and log.
    const double exn_lo = exn286_near(r.p_lo), exn_hi = r.p_hi == r.p_lo ? exn_lo : exn286_near(r.p_hi);
    const double exn0 = p0 == r.p_lo ? exn_lo : exn_hi, exn1 = p1 == r.p_lo ? exn_lo : exn_hi;
    const double theta_lo = (r.t_lo + kC16) * exn_hi * (1 - kRelMargin) - kAbsMargin;
    if (!(theta_lo - kAbsMargin >= kTreeFloor * exn_lo * (1 + kRelMargin)))
        return kMissingField;
    const double theta_max = theta_highest_at_an_end(e, r)
                                 ? std::max((t0 + kC16) * exn0, (t1 + kC16) * exn1)
                                 : (r.t_hi + kC16) * exn_lo;
    const double theta = theta_max * (1 + kRelMargin) + kAbsMargin;
    // The largest mixing ratio: es(TD)/p with TD straight in p, and so the
    // mixing ratio, is convex in p (d2 ln es/dT2 is far below (d ln es/dT)^2 / 2),
    // so it is highest at an end.
    const double w = std::max(w_at_most(td0, p0), w_at_most(td1, p1));
    if (missing(w)) return kMissingField;
    return os_bound(theta, w, r.t_hi, r.p_lo, r.p_hi, hint,
                    stop_gap_at_most(r.t_lo, r.t_hi, r.td_lo, r.td_hi));
}

namespace {

#if defined(__AVX2__)
// es_at_most lane by lane; a lane outside the table leaves OK.
Lanes es_at_most_lanes(Lanes tk, Lanes& ok) {
    const Lanes i = _mm256_ceil_pd(
        add(mul(sub(tk, lanes(kEsTableFirst)), lanes(1 / kEsTableStep)), lanes(1e-9)));
    ok = _mm256_and_pd(ok, _mm256_and_pd(at_most(lanes(0.0), i), less(i, lanes(double(kEsTableSize)))));
    return gather(es_at_most_table().data(), _mm256_cvttpd_epi32(lanes_where(ok, i, lanes(0.0))));
}

// stop_gap_at_most lane by lane, from the layers' T_LO, T_HI, TD_LO and
// TD_HI (floats, as doubles).
Lanes stop_gap_lanes(Lanes t_lo, Lanes t_hi, Lanes td_lo, Lanes td_hi) {
    const GapTables& tab = gap_tables();
    const auto both = [](Lanes a, Lanes b) { return _mm256_and_pd(a, b); };
    const auto larger = [](Lanes a, Lanes b) { return lanes_where(less(a, b), b, a); };   // std::max
    const auto smaller = [](Lanes a, Lanes b) { return lanes_where(less(b, a), b, a); };  // std::min
    const Lanes c16 = lanes(kC16), per = lanes(1 / kEsTableStep);
    const Lanes f_lo = sub(_mm256_floor_pd(mul(sub(add(td_lo, c16), lanes(kEsTableFirst)), per)), lanes(1.0));
    const Lanes f_hi = add(_mm256_ceil_pd(mul(sub(add(td_hi, c16), lanes(kEsTableFirst)), per)), lanes(1.0));
    Lanes fits = both(both(at_most(lanes(0.0), f_lo), less(f_hi, lanes(double(kEsTableSize)))), at_most(f_lo, f_hi));
    const __m128i i_lo = _mm256_cvttpd_epi32(lanes_where(fits, f_lo, lanes(0.0)));
    const __m128i i_hi = _mm256_cvttpd_epi32(lanes_where(fits, f_hi, lanes(0.0)));
    const Lanes x_lo = gather(tab.lx.data(), i_lo), x_hi = gather(tab.lx.data(), i_hi);
    const Lanes d0_lo = sub(sub(t_lo, gather(tab.g.data(), i_hi)), lanes(kGapRounding));
    const Lanes d0_hi = add(sub(t_hi, gather(tab.g.data(), i_lo)), lanes(kGapRounding));
    const Lanes d0_max = larger(magnitude(d0_lo), magnitude(d0_hi));
    const Lanes span = add(mul(lanes(kSpanShare * kStepPerGap), d0_max), lanes(kSpanFloor));
    const Lanes xs = _mm256_div_pd(span, lanes(std::numbers::ln10));
    const Lanes k_lo = _mm256_floor_pd(mul(sub(sub(x_lo, xs), lanes(kSlopeFirst)), lanes(1 / kSlopeStep)));
    const Lanes k_hi = _mm256_ceil_pd(mul(sub(add(x_hi, xs), lanes(kSlopeFirst)), lanes(1 / kSlopeStep)));
    fits = both(fits, both(both(at_most(lanes(0.0), k_lo), less(k_hi, lanes(double(kSlopeSize)))),
                           less(span, lanes(0.5))));
    const Lanes slope_lo = gather(tab.slope.data(), _mm256_cvttpd_epi32(lanes_where(fits, k_lo, lanes(0.0))));
    const Lanes slope_hi = gather(tab.slope.data(), _mm256_cvttpd_epi32(lanes_where(fits, k_hi, lanes(0.0))));
    const Lanes kappa = lanes(double(kKappaStipanuk));
    const Lanes shrink = sub(lanes(1.0), mul(kappa, span));
    const Lanes s_lo = sub(mul(mul(kappa, add(t_lo, c16)), shrink), _mm256_div_pd(slope_hi, lanes(std::numbers::ln10)));
    const Lanes s_hi = sub(_mm256_div_pd(mul(kappa, add(t_hi, c16)), shrink),
                           _mm256_div_pd(slope_lo, lanes(std::numbers::ln10)));
    const Lanes r = larger(magnitude(sub(lanes(1.0), mul(lanes(kStepPerGap), s_lo))),
                           magnitude(sub(lanes(1.0), mul(lanes(kStepPerGap), s_hi))));
    fits = both(fits, both(at_most(r, lanes(kContractionAtMost)),
                           less(magnitude(d0_max), lanes(std::numeric_limits<double>::infinity()))));
    const Lanes after_first = add(mul(r, d0_max), lanes(4 * kGapRounding));
    const Lanes at_first = lanes_where(less(d0_lo, lanes(kMeetGap)), smaller(d0_hi, lanes(kMeetGap)), lanes(-kMeetGap));
    return lanes_where(fits, smaller(lanes(kMeetGap), larger(after_first, at_first)), lanes(kMeetGap));
}

// Lanes where |X| is at most the bounded exp's 700 (beyond it the library's).
Lanes exp_fits(Lanes x) { return at_most(magnitude(x), lanes(700.0)); }

// A layer inside every range the bound takes: the lanes of layers outside
// them work on it (their bounds are the one-layer code's).
constexpr LayerEnds kHarmlessLayer{20.0f, 10.0f, 900.0f, 19.0f, 9.0f, 890.0f};

// OS_layer_bound without a hint for the four layers ENDS into OS, lane by
// lane with the one-layer code's operations in its order up to the
// condensation OS (so each bound is that code's bit for bit), the wet
// bulb's rise the one-layer code's. A lane that leaves that code's common
// path (its ranges, a table's end, a search that does not meet its gap)
// takes the one-layer code. HINT, when given, gets the last lane's search.
void layer_bounds_lanes(const LayerEnds* ends, float* os, LayerBoundHint* hint) {
    alignas(32) std::array<double, 4> t0, td0, p0, t1, td1, p1, t_lo, t_hi, td_lo, td_hi, p_lo, p_hi;
    std::array<int64_t, 4> fast{}, convex{};
    for (std::size_t q = 0; q < 4; ++q) {
        LayerRanges r{};
        const bool fits = layer_ranges(ends[q], r);
        const LayerEnds& e = fits ? ends[q] : kHarmlessLayer;
        if (!fits) layer_ranges(e, r);
        fast[q] = fits ? -1 : 0;
        convex[q] = theta_highest_at_an_end(e, r) ? -1 : 0;
        t0[q] = e.t0, td0[q] = e.td0, p0[q] = e.p0, t1[q] = e.t1, td1[q] = e.td1, p1[q] = e.p1;
        t_lo[q] = r.t_lo, t_hi[q] = r.t_hi, p_lo[q] = r.p_lo, p_hi[q] = r.p_hi;
        td_lo[q] = r.td_lo, td_hi[q] = r.td_hi;
    }
    const auto load = [](const std::array<double, 4>& a) { return _mm256_load_pd(a.data()); };
    const auto mask = [](const std::array<int64_t, 4>& m) {
        return _mm256_castsi256_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.data())));
    };
    const auto greater = [](Lanes a, Lanes b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); };
    const auto both = [](Lanes a, Lanes b) { return _mm256_and_pd(a, b); };
    Lanes ok = mask(fast);
    const Lanes c16 = lanes(kC16), kappa = lanes(double(kKappaStipanuk));
    const Lanes plo = load(p_lo), phi = load(p_hi);
    const auto exn286 = [&](Lanes p) {
        return exp_near_lanes(mul(kappa, sub(lanes(kLnThousand), log_lanes(p))));
    };
    const Lanes exn_lo = exn286(plo), exn_hi = exn286(phi);
    const Lanes exn0 = lanes_where(_mm256_cmp_pd(load(p0), plo, _CMP_EQ_OQ), exn_lo, exn_hi);
    const Lanes exn1 = lanes_where(_mm256_cmp_pd(load(p1), plo, _CMP_EQ_OQ), exn_lo, exn_hi);
    const Lanes theta_lo =
        sub(mul(mul(add(load(t_lo), c16), exn_hi), lanes(1 - kRelMargin)), lanes(kAbsMargin));
    ok = both(ok, at_most(mul(mul(lanes(kTreeFloor), exn_lo), lanes(1 + kRelMargin)),
                          sub(theta_lo, lanes(kAbsMargin))));
    const Lanes th0 = mul(add(load(t0), c16), exn0), th1 = mul(add(load(t1), c16), exn1);
    const Lanes theta_max =
        lanes_where(mask(convex), lanes_where(less(th0, th1), th1, th0), mul(add(load(t_hi), c16), exn_lo));
    const Lanes theta = add(mul(theta_max, lanes(1 + kRelMargin)), lanes(kAbsMargin));
    const auto w_at_most_lanes = [&](Lanes td, Lanes p) {
        const Lanes es = es_at_most_lanes(add(td, c16), ok);
        const Lanes room = sub(p, es);
        ok = both(ok, both(less(magnitude(es), lanes(double(kMissingFieldTest))), greater(room, lanes(0.0))));
        return mul(_mm256_div_pd(mul(lanes(kEpsStipanuk), es), lanes_where(ok, room, lanes(1.0))),
                   lanes(1 + kRelMargin));
    };
    const Lanes w0 = w_at_most_lanes(load(td0), load(p0)), w1 = w_at_most_lanes(load(td1), load(p1));
    const Lanes w = lanes_where(less(w0, w1), w1, w0);
    const Lanes w_share = _mm256_div_pd(w, add(lanes(kEpsStipanuk), w));
    ok = both(ok, at_most(lanes(std::numeric_limits<double>::min()), w_share));
    const Lanes lw = mul(log_lanes(lanes_where(ok, w_share, lanes(0.5))), lanes(1 / std::numbers::ln10));
    // os_bound's Newton steps on D, lane by lane; a lane stops where D
    // meets its window.
    const Lanes g = stop_gap_lanes(load(t_lo), load(t_hi), load(td_lo), load(td_hi));
    const Lanes floor = add(g, lanes(kGapFloor)), aim = add(g, lanes(kGapAim)),
                ceiling = add(g, lanes(kGapCeiling));
    const double* tmr_table = tmr_at_least_table().data();
    Lanes u = log_lanes(plo), d = lanes(0.0), slope = d, tk = d, tmr_slope = d;
    Lanes going = ok, failed = _mm256_setzero_pd();
    // Lanes where FITS is false leave the search for the one-layer code.
    const auto keep_where = [&](Lanes fits) {
        failed = _mm256_or_pd(failed, _mm256_andnot_pd(fits, going));
        going = both(going, fits);
    };
    for (int pass = 0; pass < kGapPasses && _mm256_movemask_pd(going) != 0; ++pass) {
        // lcl_gap: TDA of the adiabat less tmr_at_least of the line.
        const Lanes x = mul(kappa, add(lanes(kLnMilliF), u));
        keep_where(exp_fits(x));
        const Lanes tk_p = mul(theta, exp_near_lanes(lanes_where(going, x, lanes(0.0))));
        const Lanes f = mul(sub(add(lw, mul(u, lanes(1 / std::numbers::ln10))), lanes(kTmrTableFirst)),
                            lanes(1 / kTmrTableStep));
        keep_where(both(at_most(lanes(0.0), f), less(f, lanes(double(kTmrTableSize - 1)))));
        const __m128i i = _mm256_cvttpd_epi32(lanes_where(going, f, lanes(0.0)));
        const Lanes lo = gather(tmr_table, i), hi = gather(tmr_table + 1, i);
        const Lanes ts = mul(sub(hi, lo), lanes(1 / kTmrTableStep));
        const Lanes tmr = add(add(lo, mul(sub(hi, lo), sub(f, _mm256_cvtepi32_pd(i)))), lanes(kChordMargin));
        const Lanes sl = sub(mul(kappa, tk_p), mul(ts, lanes(1 / std::numbers::ln10)));
        const Lanes dd = sub(sub(tk_p, c16), tmr);
        d = lanes_where(going, dd, d), slope = lanes_where(going, sl, slope);
        tk = lanes_where(going, tk_p, tk), tmr_slope = lanes_where(going, ts, tmr_slope);
        keep_where(greater(sl, lanes(0.0)));
        const Lanes met = both(going, both(at_most(floor, dd), at_most(dd, ceiling)));
        going = _mm256_andnot_pd(met, going);
        u = lanes_where(going, sub(u, _mm256_div_pd(sub(dd, aim), lanes_where(going, sl, lanes(1.0)))), u);
    }
    ok = _mm256_andnot_pd(_mm256_or_pd(failed, going), ok);  // not met in its passes: the one-layer code
    const int searched = _mm256_movemask_pd(ok);
    // The condensation OS at P*.
    ok = both(ok, exp_fits(u));
    const Lanes pu = exp_near_lanes(lanes_where(ok, u, lanes(0.0)));
    const Lanes es_u = es_at_most_lanes(lanes_where(ok, tk, lanes(300.0)), ok);
    const Lanes room = sub(pu, es_u);
    ok = both(ok, both(less(magnitude(es_u), lanes(double(kMissingFieldTest))), greater(room, lanes(0.0))));
    const Lanes ws = _mm256_div_pd(mul(lanes(kEpsStipanuk), es_u), lanes_where(ok, room, lanes(1.0)));
    const Lanes arg = _mm256_div_pd(mul(lanes(kLcp), ws), lanes_where(ok, tk, lanes(1.0)));
    ok = both(ok, exp_fits(arg));
    const Lanes os_lcl = add(sub(mul(mul(theta, lanes(1 + kRelMargin)), exp_near_lanes(lanes_where(ok, arg, lanes(0.0)))), c16),
                             lanes(kAbsMargin));
    alignas(32) std::array<double, 4> lcl;
    _mm256_store_pd(lcl.data(), os_lcl);
    const int fast_lanes = _mm256_movemask_pd(ok);
    for (std::size_t q = 0; q < 4; ++q) {
        const LayerEnds& e = ends[q];
        os[q] = (fast_lanes >> q) & 1
                    ? os_from_lcl(lcl[q], float(t_hi[q]), float(p_lo[q]), float(p_hi[q]))
                    : OS_layer_bound(e.t0, e.td0, e.p0, e.t1, e.td1, e.p1);
    }
    if (hint == nullptr) return;
    for (int q = 3; q >= 0; --q) {
        if (!((searched >> q) & 1)) continue;
        alignas(32) std::array<double, 4> uq, thq, lwq, dq, sq, tkq, tsq;
        _mm256_store_pd(uq.data(), u), _mm256_store_pd(thq.data(), theta), _mm256_store_pd(lwq.data(), lw);
        _mm256_store_pd(dq.data(), d), _mm256_store_pd(sq.data(), slope), _mm256_store_pd(tkq.data(), tk);
        _mm256_store_pd(tsq.data(), tmr_slope);
        const auto k = std::size_t(q);
        *hint = {uq[k], thq[k], lwq[k], dq[k], sq[k], tkq[k], tsq[k]};
        return;
    }
}
#endif

}  // namespace

void OS_layer_bound(std::span<const LayerEnds> ends, std::span<float> os, LayerBoundHint* hint) {
    const std::size_t n = std::min(ends.size(), os.size());
    std::size_t k = 0;
#if defined(__AVX2__)
    for (; k + 4 <= n; k += 4) layer_bounds_lanes(&ends[k], &os[k], hint);
    if (k < n) {
        // The last one to three in lanes too, the others filled with a copy.
        std::array<LayerEnds, 4> rest;
        std::array<float, 4> out{};
        for (std::size_t q = 0; q < 4; ++q) rest[q] = ends[std::min(k + q, n - 1)];
        layer_bounds_lanes(rest.data(), out.data(), hint);
        for (; k < n; ++k) os[k] = out[k % 4];
    }
#endif
    for (; k < n; ++k) {
        // An empty hint starts the search where none does, and takes its end.
        const LayerEnds& e = ends[k];
        LayerBoundHint own;
        os[k] = OS_layer_bound(e.t0, e.td0, e.p0, e.t1, e.td1, e.p1, &own);
        if (hint != nullptr && std::isfinite(own.u)) *hint = own;
    }
}

float MYTW(float t, float td, float p) {
    if (bad_positive(t) || bad_positive(td) || bad_positive(p)) return kMissingField;
    if (td >= t) return 0.5f * (t + td);
    if (t < kMytwColdK) return t;
    const double tk = t;
    if (thermo::ln_es_log(tk) > kMytwLnHigh) return 0.5f * (t + td);
    double tdk = td;
    if (thermo::ln_es_log(tdk) < kMytwLnLow) tdk += kMytwTdRaise;
    const double e = std::exp(thermo::ln_es_log(tdk));
    const double a = kPsychro * p;
    const double s = (std::exp(thermo::ln_es_log(tk)) - e) / (tk - tdk);
    double tw = (s * tdk + a * tk) / (s + a);
    // Newton steps: ends when |f/es| < 1E-5, when es(Tw) leaves the range of
    // its fit, or after 10 steps with the last Tw.
    for (int pass = 0; pass < kMytwPasses; ++pass) {
        if (!(tw > 0)) return kMissingField;
        const double ln_es = thermo::ln_es_log(tw);
        if (ln_es < kMytwLnLow || ln_es > kMytwLnHigh) break;
        const double es = std::exp(ln_es);
        const double f = a * (tk - tw) + e - es;
        if (std::fabs(f / es) < kMytwStop) break;
        const double fp = -a - es * (kLogC / (tw * tw) - kLogB);
        if (!(fp != 0)) break;
        tw -= f / fp;
    }
    return tw > 0 ? result(tw) : kMissingField;
}

float WOBUS(float t) {
    if (missing(t) || !(t + kC16 > 0)) return kMissingField;
    const double x = t - kWobT0;
    if (x <= 0) {
        const double pl = wobus_poly(x, kWobLo);
        if (!(pl > 0)) return kMissingField;
        return result(kWobLoA / std::pow(pl, 4));
    }
    const double ph = wobus_poly(x, kWobHi);
    if (!(ph > 0)) return kMissingField;
    return result(kWobHiA / std::pow(ph, 4) + kWobHiB * x - kWobHiC);
}

float THW(float t, float p, float td) {
    if (bad_positive(t) || bad_positive(td) || bad_positive(p) || td > t) return kMissingField;
    const double theta = (t - kThwOff) * std::pow(1000.0 / p, double(kKappa)) - kC16;  // Celsius
    // The condensation-temperature fit works in Celsius.
    const double tc = t - kC16;
    const double s = double(t) - td;
    const double tlc = tc - s * (kThwA + kThwB * tc + s * (kThwC + kThwD * s + kThwE * tc));
    const float w_theta = WOBUS(static_cast<float>(theta));
    const float w_tl = WOBUS(static_cast<float>(tlc));
    if (w_theta == kMissingField || w_tl == kMissingField) return kMissingField;
    return result(theta - w_theta + w_tl);
}

float THWC(float p, float t) {
    const float os = OS(t, p);
    if (os == kMissingField) return kMissingField;
    const float tk = TMST(static_cast<float>(os + kC15), 1000.0f, 0.0f);
    if (tk == kTmstFailed || tk == kMissingField) return kMissingField;
    return result(tk - kC15);
}

double PMALRRHS(float p, float t) {
    if (bad_positive(p) || bad_positive(t)) return kMissingField;
    const double pa = 100.0 * p;  // Pa
    const double tk = t;
    const double lv = kL0 - kL1 * (tk - kC15);
    const float es = VP(t, 0);  // Pa, over water
    if (es == kMissingField) return kMissingField;
    const double num = kRd * tk / pa + lv * es * kMw / (kMd * pa * pa);
    const double den = kCpd + lv * lv * es * kMw / (kRstarPerEps * pa * tk * tk);
    const double per_pa = num / den;
    return missing(per_pa) ? double(kMissingField) : 100.0 * per_pa;  // K per hPa
}

}  // namespace zlv
