// Layer winds, shear, storm motion and helicity.
//
// Layer mean wind: sum (U(k) + U(k+1))/2 (P(k) - P(k+1)) / sum (P(k) - P(k+1))
// over the layers of the column. Storm motion: the mean wind of the 500 m
// ladder heights up to 6000 m plus 7.5 m/s at right angles to the shear
// vector (after Bunkers et al. 2000, with the ladder's own shear vector).
// Helicity: sum over the ladder of (u(n) - cu)(v(n-1) - cv) - (u(n-1) - cu)(v(n) - cv)
// (Davies-Jones et al. 1990), m2/s2.
//
// Notation: SNDARR as fields/sounding_assembly.h; point p = j NX + i
// (0-based); slot k of G starts at (k - 1) NX NY.
// Blocks: DIAGSET (ISHEARFLG, ISHRBT, ISHRTP read and written, ISTBOK := 0,
// IESTIM read), FLDSPEC (IFHR).
#include "fields/layer_winds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "diagnostics/column_threads.h"
#include "diagnostics/wind_operators.h"
#include "fields/bulk_richardson.h"
#include "fields/isentropic_height.h"
#include "fields/isentropic_interp.h"
#include "fields/sounding_assembly.h"
#include "gridfile/field_read.h"
#include "gridfile/map_aux_grids.h"
#include "platform/listio.h"
#include "platform/window.h"
#include "support/calculating_text.h"
#include "support/console.h"
#include "support/progress_line.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr float kMiss = 9.9e31f;
constexpr float kInputMissing = 1.0e25f;
constexpr float kDeviation = 7.5f;            // m/s, storm motion off the mean wind
constexpr int32_t kMeanTop = 12;              // ladder entry of 6000 m
constexpr float kKnots = 1.9425019f;          // knots per m/s
constexpr int32_t kColumn = 500;              // levels of a point column at most
constexpr int32_t kIsentropicStep = 5;        // kelvin between isentropic levels of a layer
constexpr float kWholeColumnTop = 99999.0f;   // ISHRTP of the storm words

bool missing(float v) { return !(std::fabs(v) < kInputMissing); }

enum class Mode { Pressure = 0, Isentropic = 1, HeightCodes = 2, Kilometres = 3 };

// What a layer wind word computes, looked up once per statement.
enum class Quantity {
    None,
    MeanU, MeanV, MeanWind,             // pressure-weighted layer mean wind
    ShearU, ShearV, Shear, BulkShear,   // top minus bottom of the layer
    TotalShear,                         // lengths of the wind differences summed up the layer
    StormU, StormV, Storm,              // storm motion, m/s
    StormSpeed, StormSpeedWhole,        // its speed in knots; whole knots
    StormDirection,                     // its direction (GDRCTN with the grid's EDIR)
    RelativeWind,                       // mean ladder wind of the user's layer minus the motion
    Helicity,                           // storm-relative helicity of the user's depth
    Richardson,                         // the bulk Richardson number (CALCBRSH)
};

struct WordQuantity {
    std::string_view word;
    Quantity q;
    int32_t grids;      // grids of the result
    bool right = false; // the storm words: the right-moving storm
};

constexpr auto kWords = std::to_array<WordQuantity>({
    {"UAVG", Quantity::MeanU, 1},          {"VAVG", Quantity::MeanV, 1},
    {"WAVG", Quantity::MeanWind, 2},       {"USHR", Quantity::ShearU, 1},
    {"VSHR", Quantity::ShearV, 1},         {"TSHR", Quantity::Shear, 2},
    {"BLKS", Quantity::BulkShear, 1},      {"TCSH", Quantity::TotalShear, 1},
    {"BRSH", Quantity::Richardson, 1},
    {"RMSU", Quantity::StormU, 1, true},   {"LMSU", Quantity::StormU, 1},
    {"RMSV", Quantity::StormV, 1, true},   {"LMSV", Quantity::StormV, 1},
    {"RMSS", Quantity::Storm, 2, true},    {"LMSS", Quantity::Storm, 2},
    {"RMSP", Quantity::StormSpeed, 1, true}, {"LMSP", Quantity::StormSpeedWhole, 1},
    {"RMDR", Quantity::StormDirection, 1, true}, {"LMDR", Quantity::StormDirection, 1},
    {"SRWR", Quantity::RelativeWind, 2, true}, {"SRWL", Quantity::RelativeWind, 2},
    {"SRHR", Quantity::Helicity, 1, true}, {"SRHL", Quantity::Helicity, 1},
});

// The word's entry; a word not in the table gives one grid of missing values.
WordQuantity word_quantity(const Word& w) {
    for (const WordQuantity& e : kWords)
        if (w == e.word) return e;
    return {{}, Quantity::None, 1};
}

// The storm words use the whole column above the ground and keep the
// user's layer for the storm-relative wind and the helicity depth.
bool storm_word(const Word& w) {
    return w.starts_with("LM") || w.starts_with("RM") || w.starts_with("SR");
}

bool three_digits(const Word& c, int32_t& v) {
    for (std::size_t k = 1; k < 4; ++k)
        if (c[k] < '0' || c[k] > '9') return false;
    return io::read_i(c.view().substr(1, 3), v);
}

}  // namespace

std::vector<int32_t> isentropic_layer_levels(int32_t tb, int32_t tt) {
    if (tb > tt) std::swap(tb, tt);
    std::vector<int32_t> levels;
    for (int32_t t = tb; t < tt; t += kIsentropicStep) levels.push_back(t);
    levels.push_back(tt);
    return levels;
}

bool layer_mean_wind(const WindColumn& c, float& um, float& vm) {
    double w = 0, su = 0, sv = 0;
    for (int32_t k = 0; k + 1 < c.n; ++k) {
        const std::size_t a = std::size_t(k), b = a + 1;
        const double dp = double(c.p[a]) - c.p[b];
        w += dp;
        su += dp * 0.5 * (double(c.u[a]) + c.u[b]);
        sv += dp * 0.5 * (double(c.v[a]) + c.v[b]);
    }
    if (c.n < 2 || w == 0.0) return false;
    um = float(su / w);
    vm = float(sv / w);
    return true;
}

Ladder height_ladder(const WindColumn& c) {
    Ladder l;
    l.u[0] = l.v[0] = 0.0f;  // calm at the ground
    // The column with the ground in front of it.
    auto zat = [&](int32_t k) { return k == 0 ? 0.0f : c.z[std::size_t(k - 1)]; };
    auto uat = [&](int32_t k) { return k == 0 ? 0.0f : c.u[std::size_t(k - 1)]; };
    auto vat = [&](int32_t k) { return k == 0 ? 0.0f : c.v[std::size_t(k - 1)]; };
    int32_t k = 0;
    for (int32_t s = 1; s <= kLadderSteps; ++s) {
        const float h = kLadderStep * float(s);
        while (k < c.n && zat(k + 1) < h) ++k;
        if (k >= c.n) break;  // above the top of the column
        const float z0 = zat(k), z1 = zat(k + 1);
        const float f = z1 > z0 ? (h - z0) / (z1 - z0) : 1.0f;
        l.u[std::size_t(s)] = uat(k) + f * (uat(k + 1) - uat(k));
        l.v[std::size_t(s)] = vat(k) + f * (vat(k + 1) - vat(k));
        l.reach = s;
    }
    return l;
}

bool storm_motion(const Ladder& l, StormMotion& s) {
    if (l.reach < kMeanTop) return false;
    double um = 0, vm = 0;
    for (int32_t n = 1; n <= kMeanTop; ++n) {
        um += l.u[std::size_t(n)];
        vm += l.v[std::size_t(n)];
    }
    um /= kMeanTop;
    vm /= kMeanTop;
    double du = 0, dv = 0;
    for (int32_t n = 3; n <= l.reach; ++n) {
        du += l.u[std::size_t(n)];
        dv += l.v[std::size_t(n)];
    }
    du = du / double(l.reach - 2) - 0.5 * (double(l.u[1]) + l.u[2]);
    dv = dv / double(l.reach - 2) - 0.5 * (double(l.v[1]) + l.v[2]);
    const double sh = std::hypot(du, dv);
    if (!(sh > 0.0)) return false;  // no shear: no side to move to
    s.ru = float(um + kDeviation * dv / sh);
    s.rv = float(vm - kDeviation * du / sh);
    s.lu = float(um - kDeviation * dv / sh);
    s.lv = float(vm + kDeviation * du / sh);
    return true;
}

bool storm_helicity(const Ladder& l, float cu, float cv, float depth, float& srh) {
    const int32_t steps =
        std::min<int32_t>(2 * int32_t(std::trunc(depth / 1000.0f)), kLadderSteps);
    if (steps < 1 || steps > l.reach) return false;
    double sum = 0;
    for (int32_t n = 1; n <= steps; ++n) {
        const std::size_t a = std::size_t(n - 1), b = std::size_t(n);
        sum += (double(l.u[b]) - cu) * (double(l.v[a]) - cv) -
               (double(l.u[a]) - cu) * (double(l.v[b]) - cv);
    }
    srh = float(sum);
    return true;
}

namespace {

// The sounding the words work on: pressure, height, u, v by level.
struct Sounding {
    int32_t levels = 0;
    std::size_t n = 0;
    std::vector<float> p, z, u, v;  // level l at l n
    std::vector<float> terrain;     // m, empty when unknown
    float at(const std::vector<float>& a, int32_t l, std::size_t pt) const {
        return a[std::size_t(l) * n + pt];
    }
};

// The pressure-level sounding of the window.
Sounding pressure_sounding(int32_t nx, int32_t ny, std::vector<float>& snd, int32_t& nsnd,
                           std::vector<Word>& lvl, std::vector<float>& terrain) {
    Sounding s;
    s.n = std::size_t(nx) * std::size_t(ny);
    int32_t st = 0;
    lvl.assign(1000, Word::blanks());
    GETPARCEL(snd, nsnd, lvl, terrain, nx, ny, 2, st);
    s.levels = std::clamp<int32_t>(nsnd, 0, int32_t(snd.size() / (10 * std::max<std::size_t>(s.n, 1))));
    s.p.resize(std::size_t(s.levels) * s.n);
    s.z = s.u = s.v = s.p;
    for (int32_t l = 0; l < s.levels; ++l)
        for (std::size_t k = 0; k < s.n; ++k) {
            const std::size_t b = std::size_t(l) * 10 * s.n + k, o = std::size_t(l) * s.n + k;
            s.p[o] = snd[b];
            s.z[o] = snd[b + s.n];
            s.u[o] = snd[b + 4 * s.n];
            s.v[o] = snd[b + 5 * s.n];
        }
    if (terrain.size() >= s.n && DIAGSET.IAGL == 1)
        s.terrain.assign(terrain.begin(), terrain.begin() + std::ptrdiff_t(s.n));
    return s;
}

// The isentropic sounding from TB to TT kelvin, every 5 K and the top.
Sounding isentropic_sounding(int32_t tb, int32_t tt, std::span<float> buf, int32_t nx, int32_t ny) {
    Sounding s;
    s.n = std::size_t(nx) * std::size_t(ny);
    const std::vector<int32_t> thetas = isentropic_layer_levels(tb, tt);
    s.levels = int32_t(thetas.size());
    s.p.assign(std::size_t(s.levels) * s.n, kMiss);
    s.z = s.u = s.v = s.p;
    const int32_t hour = FLDSPEC.IFHR;
    for (int32_t l = 0; l < s.levels; ++l) {
        Text<3> th;
        th.put(1, io::fmt_i(thetas[std::size_t(l)], 3, 3));
        auto get = [&](const char* name, std::vector<float>& dst) {
            int32_t st = 0;
            MAKTHT(Word(name), buf, 1, th, hour, nx, ny, st);
            if (st == 0)
                std::copy(buf.begin(), buf.begin() + std::ptrdiff_t(s.n),
                          dst.begin() + std::ptrdiff_t(std::size_t(l) * s.n));
        };
        get("PRES", s.p);
        get("HGHT", s.z);
        get("UGRD", s.u);
        get("VGRD", s.v);
    }
    return s;
}

// One point's results.
struct PointResult {
    float a = kMiss, b = kMiss;
};

struct Layer {
    Mode mode = Mode::Pressure;
    bool valid = true;  // the level codes gave a layer
    float bottom = 0, top = 0;
    float user_bottom = 0, user_top = 0;  // the storm words' layer (metres)
};

// The column of point PT the layer takes, bottom up: levels with pressure
// and wind, from the layer's bottom to its top; heights above the ground
// for the kilometre layers, rising strictly. Returns the number of levels
// (0 where the layer needs the ground and the point has none).
struct Column {
    std::array<float, kColumn> p{}, z{}, u{}, v{};
    int32_t n = 0;
    WindColumn wind() const { return {p, z, u, v, n}; }
};

void layer_column(const Sounding& s, const Layer& ly, std::size_t pt, Column& c) {
    const float ground = s.terrain.empty() ? kMiss : s.terrain[pt];
    const bool above_ground = ly.mode == Mode::Kilometres;
    if (above_ground && missing(ground)) return;
    int32_t& nc = c.n;
    bool started = false, past_top = false;
    for (int32_t l = 0; l < s.levels && nc < kColumn && !past_top; ++l) {
        const float pl = s.at(s.p, l, pt), zl = s.at(s.z, l, pt);
        const float ul = s.at(s.u, l, pt), vl = s.at(s.v, l, pt);
        if (missing(pl) || missing(ul) || missing(vl)) continue;
        float zz = zl;
        switch (ly.mode) {
            case Mode::Pressure:
                if (!started && pl != ly.bottom) continue;
                started = true;
                past_top = pl < ly.top;
                break;
            case Mode::Isentropic:
                break;
            case Mode::HeightCodes:
            case Mode::Kilometres:
                if (missing(zl)) continue;
                if (above_ground) {
                    zz = zl - ground;
                    if (zz <= 0.0f) continue;  // under the ground
                }
                if (nc > 0 && !(zz > c.z[std::size_t(nc - 1)])) continue;
                if (zz < ly.bottom) continue;
                past_top = zz > ly.top;
                break;
        }
        if (past_top) break;
        c.p[std::size_t(nc)] = pl, c.z[std::size_t(nc)] = zz, c.u[std::size_t(nc)] = ul,
        c.v[std::size_t(nc)] = vl;
        ++nc;
    }
}

// The words of the layer itself: mean wind, shear, total shear.
PointResult layer_result(Quantity q, const Column& c) {
    PointResult r;
    if (q == Quantity::MeanU || q == Quantity::MeanV || q == Quantity::MeanWind) {
        float um, vm;
        if (!layer_mean_wind(c.wind(), um, vm)) return r;
        r.a = q == Quantity::MeanV ? vm : um;
        if (q == Quantity::MeanWind) r.b = vm;
        return r;
    }
    const int32_t nc = c.n;
    if (nc < 2) return r;
    if (q == Quantity::TotalShear) {
        double t = 0;
        for (int32_t k = 0; k + 1 < nc; ++k)
            t += std::hypot(double(c.u[std::size_t(k + 1)]) - c.u[std::size_t(k)],
                            double(c.v[std::size_t(k + 1)]) - c.v[std::size_t(k)]);
        r.a = float(t);
        return r;
    }
    const float du = c.u[std::size_t(nc - 1)] - c.u[0], dv = c.v[std::size_t(nc - 1)] - c.v[0];
    r.a = q == Quantity::ShearV ? dv : q == Quantity::BulkShear ? std::hypot(du, dv) : du;
    if (q == Quantity::Shear) r.b = dv;
    return r;
}

// The storm words: the ladder of the whole column above the ground.
PointResult storm_result(const WordQuantity& wq, const Column& c, const Layer& ly, float edir) {
    PointResult r;
    const Ladder lad = height_ladder(c.wind());
    StormMotion sm;
    if (!storm_motion(lad, sm)) return r;
    const float cu = wq.right ? sm.ru : sm.lu, cv = wq.right ? sm.rv : sm.lv;
    switch (wq.q) {
        case Quantity::StormU: r.a = cu; break;
        case Quantity::StormV: r.a = cv; break;
        case Quantity::Storm: r.a = cu, r.b = cv; break;
        case Quantity::StormSpeed: r.a = std::hypot(cu, cv) * kKnots; break;
        case Quantity::StormSpeedWhole: r.a = std::trunc(std::hypot(cu, cv) * kKnots); break;
        case Quantity::StormDirection: {
            if (missing(edir)) return r;
            float uu = cu, vv = cv, e = edir, d = 0;
            GDRCTN(std::span<const float>(&uu, 1), std::span<const float>(&vv, 1),
                   std::span<const float>(&e, 1), std::span<float>(&d, 1), 1, 1, 1, 1, 1, 1);
            r.a = d;
            break;
        }
        case Quantity::RelativeWind: {
            double su = 0, sv = 0;
            int32_t m = 0;
            for (int32_t n = 1; n <= lad.reach; ++n) {
                const float h = kLadderStep * float(n);
                if (h < ly.user_bottom || h > ly.user_top) continue;
                su += lad.u[std::size_t(n)];
                sv += lad.v[std::size_t(n)];
                ++m;
            }
            if (m == 0) return r;  // no ladder height in the user's layer
            r.a = float(su / m) - cu;
            r.b = float(sv / m) - cv;
            break;
        }
        case Quantity::Helicity: {
            float h = 0;
            if (!storm_helicity(lad, cu, cv, ly.user_top, h)) return r;
            r.a = h;
            break;
        }
        default: break;
    }
    return r;
}

bool storm_quantity(Quantity q) { return q >= Quantity::StormU && q <= Quantity::Helicity; }

PointResult point_result(const WordQuantity& wq, const Sounding& s, const Layer& ly,
                         std::size_t pt, float edir) {
    if (!ly.valid || wq.q == Quantity::None) return {};
    Column c;
    layer_column(s, ly, pt, c);
    return storm_quantity(wq.q) ? storm_result(wq, c, ly, edir) : layer_result(wq.q, c);
}

}  // namespace

void GETSHEAR(const Word& WORD, std::span<float> G, int32_t NSTK, int32_t, const Word& CGL1X,
              const Word& CGL2X, int32_t NX, int32_t NY, int32_t& IRET) {
    auto& d = DIAGSET;
    IRET = 0;
    runlog((io::ListLine() << "GETSHEAR: ISHEARFLG = " << d.ISHEARFLG).str());
    runlog("GETSHEAR: CGL1X = " + CGL1X.str());
    runlog("GETSHEAR: CGL2X = " + CGL2X.str());
    d.ISTBOK = 0;
    if (NX <= 0 || NY <= 0 || NSTK < 1) return;
    const std::size_t n = std::size_t(NX) * std::size_t(NY);
    const WordQuantity wq = word_quantity(WORD);
    const int32_t grids = wq.grids;
    if (G.size() < (std::size_t(NSTK) + 2) * n) return;
    std::span<float> out = G.subspan(std::size_t(NSTK - 1) * n);
    std::span<float> buf = G.subspan(std::size_t(NSTK + grids - 1) * n);

    std::vector<float> edir(n, kMiss);
    {
        int32_t count = int32_t(n), st = 0;
        MPFLTN(buf, count, Word("EDIR"), st);
        if (st == 0) std::copy(buf.begin(), buf.begin() + std::ptrdiff_t(n), edir.begin());
    }

    Layer ly;
    Sounding s;
    std::vector<float> snd, terrain;
    std::vector<Word> lvl;
    int32_t nsnd = 0;
    int32_t tb = 0, tt = 0;
    if (storm_word(WORD)) {
        ly.user_bottom = float(d.ISHRBT);
        ly.user_top = float(d.ISHRTP);
        d.ISHRBT = 0;
        d.ISHRTP = int32_t(kWholeColumnTop);
        ly.mode = Mode::Kilometres;
    } else if (d.ISHEARFLG != 0) {
        ly.mode = Mode::Kilometres;
    } else if (CGL1X[0] == 'I' && CGL2X[0] == 'I') {
        ly.mode = Mode::Isentropic;
        ly.valid = three_digits(CGL1X, tb) && three_digits(CGL2X, tt);
        if (ly.valid && tb > tt) std::swap(tb, tt);
        if (ly.valid) {
            d.ISHRBT = tb;
            d.ISHRTP = tt;
        }
    } else if (CGL1X[0] == 'H' && CGL2X[0] == 'H') {
        ly.mode = Mode::HeightCodes;
        int32_t b = 0, t = 0;
        ly.valid = three_digits(CGL1X, b) && three_digits(CGL2X, t);
        if (ly.valid) {
            d.ISHRBT = 10 * b;
            d.ISHRTP = 10 * t;
        }
    } else {
        ly.mode = Mode::Pressure;
        int32_t b = 0, t = 0;
        // Codes that are not whole numbers of hPa (" SFC", "B015") give no layer.
        ly.valid = CGL1X.view().find_first_not_of(" 0123456789") == std::string_view::npos &&
                   CGL2X.view().find_first_not_of(" 0123456789") == std::string_view::npos &&
                   io::read_i(CGL1X.view(), b) && io::read_i(CGL2X.view(), t);
        if (ly.valid) {
            d.ISHRBT = b;
            d.ISHRTP = t;
        }
    }
    ly.bottom = float(d.ISHRBT);
    ly.top = float(d.ISHRTP);

    if (ly.mode == Mode::Isentropic) {
        if (ly.valid) s = isentropic_sounding(tb, tt, buf, NX, NY);
    } else {
        s = pressure_sounding(NX, NY, snd, nsnd, lvl, terrain);
        // A file that stores the terrain with its forecasts only.
        if (s.terrain.empty() && terrain_height(buf, n, FLDSPEC.IFHR, s.terrain)) terrain = s.terrain;
    }

    // An hour that stores no wind at any level of the sounding (one of map
    // fields only) leaves every point without a result: the caller is told.
    // A layer whose codes give none has no sounding to look at.
    const bool no_winds = (ly.mode != Mode::Isentropic || ly.valid) &&
                          std::none_of(s.u.begin(), s.u.end(), [](float v) { return !missing(v); });
    if (wq.q == Quantity::Richardson) {
        if (terrain.size() < n) terrain.assign(n, kMiss);
        CALCBRSH(G, snd, nsnd, lvl, terrain, NSTK, NX, NY, IRET);
        if (no_winds) IRET = kFieldAbsent;
        return;
    }

    ProgressLine progress(calculating_text("SHEAR", d.IESTIM != 0), int64_t(n));
    for_each_column(
        NX, NY,
        [&](int32_t i) {
            for (int32_t j = 0; j < NY; ++j) {
                const std::size_t pt = std::size_t(j) * std::size_t(NX) + std::size_t(i);
                const PointResult r = point_result(wq, s, ly, pt, edir[pt]);
                out[pt] = r.a;
                if (grids == 2) out[n + pt] = r.b;
            }
        },
        progress);
    if (no_winds) IRET = kFieldAbsent;
}

}  // namespace zlv
