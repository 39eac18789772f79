// Isentropic interpolation: the surface theta = THT placed in every column
// of the grid file's levels, with pressure interpolated linearly in p^kappa
// (kappa = R/cp = 0.2857143) between the two levels whose theta encloses
// THT, and the winds, the mixing ratio and the Montgomery stream function
// at that coordinate.
//
// Notation: point p = (j-1)*NX + i-1 of a plane of NX*NY values; a column
// is the used levels from the bottom up, " SFC" giving only the bottom
// pressure. At each point a level joins the column only above the one
// before it (lower pressure), so a pressure level below the ground of the
// boundary layers is passed over there.
//
// Blocks: FLDSPEC (CLVL saved and restored), GDSCOM (IQPROB during the
// probe).
#include "fields/isentropic_interp.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "fields/derived_fields.h"
#include "fields/field_request.h"
#include "fields/isentropic_height.h"
#include "fields/sounding_assembly.h"
#include "gridfile/level_hour_lists.h"
#include "gridfile/level_order.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr float kKappa = 0.2857143f;        // R/cp of dry air
constexpr float kInvKappa = 3.5f;           // 1/kappa
constexpr float kCpOverG = 102.4473f;       // cp/g, metres per kelvin (Montgomery in metres)
constexpr float kCpOverGPk = 14.235005f;    // cp/g / 1000^kappa
constexpr float kCapPk = 7.2978845f;        // 1050 hPa ^ kappa: coordinate below the cap
constexpr float kPkLow = 3.0f, kPkHigh = 8.0f;  // about 46.8 and 1448 hPa
constexpr float kBelowRate = 10.0f;         // hPa per kelvin below the lowest level, at most
constexpr float kSecondLevelCap = 1050.0f;  // cap pressure when the bottom is the second level
constexpr float kSuperadiabatic = 0.1f;     // lower theta kept this far below the upper
constexpr int32_t kThetaMin = 220, kThetaMax = 420;  // kelvin, surfaces computed
constexpr float kMiss = 9.9e31f;

bool missing(float v) { return !(std::fabs(v) < 1.0e30f); }

// One level of a point's column.
struct Node {
    float th = kMiss, p = kMiss, u = kMiss, v = kMiss, q = kMiss, m = kMiss;
};

// The surface at a point.
struct Surface {
    float p = kMiss, u = kMiss, v = kMiss, q = kMiss, m = kMiss;
};

// Montgomery stream function (m) on the surface of pressure PT and theta
// THT between a lower level (S1, P1, TH1) and an upper one (S2, P2, TH2):
// the hydrostatic estimates from below and from above, each weighted by
// the pressure distance to the other level; at or beyond a level the
// estimate from that side alone.
float montgomery_point(float s1, float s2, float p1, float p2, float pt, float th1, float th2,
                       float tht) {
    const float d1 = std::fabs(p1 - pt), d2 = std::fabs(p2 - pt);
    float sl = 0.0f, su = 0.0f;
    if (pt > p2) sl = s1 + kCpOverGPk * (tht - th1) * std::pow((p1 + pt) * 0.5f, kKappa);
    if (pt < p1) su = s2 + kCpOverGPk * (tht - th2) * std::pow((p2 + pt) * 0.5f, kKappa);
    if (pt >= p1) return sl;
    if (pt <= p2) return su;
    return (sl * d2 + su * d1) / (d1 + d2);
}

// The surface THT in the layer LO..UP (UP above LO). Below LO the
// pressure is extrapolated, never more than 10 hPa per kelvin; the
// quantities are taken at the coordinate of the cap pressure PCAP where
// the pressure exceeds it.
Surface in_layer(Node lo, const Node& up, float tht, float pcap) {
    Surface s;
    lo.th = std::min(lo.th, up.th - kSuperadiabatic);
    const float kl = std::pow(lo.p, kKappa), ku = std::pow(up.p, kKappa);
    const float f = (tht - lo.th) / (up.th - lo.th);
    const float pk = std::clamp(kl - (kl - ku) * f, kPkLow, kPkHigh);
    float p = std::pow(pk, kInvKappa);
    if (tht < lo.th && p - lo.p > kBelowRate * (lo.th - tht)) p = lo.p + kBelowRate * (lo.th - tht);
    const float pkt = p > pcap ? kCapPk : std::pow(p, kKappa);
    const float w = (kl - pkt) / (kl - ku);
    auto at = [&](float a1, float a2) {
        return (missing(a1) || missing(a2)) ? kMiss : a1 + w * (a2 - a1);
    };
    s.p = p;
    s.u = at(lo.u, up.u);
    s.v = at(lo.v, up.v);
    s.q = at(lo.q, up.q);
    s.m = (missing(lo.m) || missing(up.m))
              ? kMiss
              : montgomery_point(lo.m, up.m, lo.p, up.p, p, lo.th, up.th, tht);
    return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Console line in yellow on the top text row.
void progress(const std::string& text) {
    const uint32_t saved = plat::text_get_color_rgb();
    plat::text_set_color_rgb(kYellow);
    BLZLVLN(0);
    show_progress(0, text);
    plat::text_set_color_rgb(saved);
}

void console_and_log(const std::string& text) {
    WTZLVLN(0, text);
    runlog(text);
}

// The climb through the levels of one call.
class Climb {
public:
    Climb(std::span<float> buf, int32_t nx, int32_t ny, int32_t hour, float tht,
          std::vector<float> terrain)
        : buf_(buf), nx_(nx), ny_(ny), n_(std::size_t(nx) * std::size_t(ny)), hour_(hour),
          tht_(tht), terrain_(std::move(terrain)), lower_(n_), below_(n_), count_(n_, 0),
          done_(n_, false), out_(n_) {}

    // Reads one level; false when its theta or pressure cannot be read.
    bool add_level(const Word& code, std::span<const float> pcap);
    // Extrapolates the points still open upward from their last layer and
    // caps the pressures at the bottom pressure.
    void finish(std::span<const float> pbot, std::span<const float> pcap);
    bool all_done() const { return open_ == 0; }
    const std::vector<Surface>& out() const { return out_; }

private:
    bool read(const char* what, const Word& code, std::vector<float>& dst);

    std::span<float> buf_;
    int32_t nx_, ny_;
    std::size_t n_;
    int32_t hour_;
    float tht_;
    std::vector<float> terrain_;       // terrain height (m), empty when the file has none
    std::vector<Node> lower_, below_;  // the point's last level and the one before it
    std::vector<int> count_;           // levels in the point's column so far
    std::vector<bool> done_;
    std::vector<Surface> out_;
    std::size_t open_ = std::size_t(-1);
    std::vector<float> th_, p_, u_, v_, q_, z_;
};

bool Climb::read(const char* what, const Word& code, std::vector<float>& dst) {
    int32_t ier = 0;
    const std::string w(what);
    if (w == "THTA")
        THETA(buf_, nx_, ny_, code, hour_, ier);
    else if (w == "MIXR")
        MIXR(buf_, nx_, ny_, code, hour_, Word("MIXR"), ier);
    else
        GETLVL(Word(what), buf_, nx_, ny_, code, hour_, ier);
    if (ier != 0) {
        dst.clear();
        return false;
    }
    dst.assign(buf_.begin(), buf_.begin() + std::ptrdiff_t(n_));
    return true;
}

bool Climb::add_level(const Word& code, std::span<const float> pcap) {
    if (!read("THTA", code, th_) || !read("PRES", code, p_)) return false;
    read("UGRD", code, u_);
    read("VGRD", code, v_);
    read("MIXR", code, q_);
    if (!read("HGHT", code, z_) && code[0] == 'B' && !terrain_.empty()) {
        // A boundary layer nnn hPa deep counts as 10 nnn metres above the terrain.
        int32_t depth = 0;
        if (io::read_i(code.view().substr(1, 3), depth)) {
            z_.resize(n_);
            for (std::size_t k = 0; k < n_; ++k)
                z_[k] = missing(terrain_[k]) ? kMiss : terrain_[k] + 10.0f * float(depth);
        }
    }
    open_ = 0;
    for (std::size_t k = 0; k < n_; ++k) {
        if (done_[k]) continue;
        Node nd;
        nd.th = th_[k];
        nd.p = p_[k];
        if (missing(nd.th) || missing(nd.p) || nd.p <= 0.0f || nd.th <= 0.0f ||
            (count_[k] > 0 && nd.p >= lower_[k].p)) {
            ++open_;  // the level does not join this point's column
            continue;
        }
        // A field the level lacks repeats the level below.
        const Node& lo = lower_[k];
        nd.u = u_.empty() ? lo.u : u_[k];
        nd.v = v_.empty() ? lo.v : v_[k];
        nd.q = q_.empty() ? lo.q : q_[k];
        nd.m = (z_.empty() || missing(z_[k]))
                   ? kMiss
                   : z_[k] + kCpOverG * nd.th * std::pow(nd.p * 0.001f, kKappa);
        if (count_[k] > 0) {
            const float thlo = std::min(lo.th, nd.th - kSuperadiabatic);
            // The first layer also extrapolates below its lower level.
            if (tht_ <= nd.th && (count_[k] == 1 || tht_ > thlo)) {
                out_[k] = in_layer(lo, nd, tht_, pcap[k]);
                done_[k] = true;
            }
        }
        below_[k] = lower_[k];
        lower_[k] = nd;
        ++count_[k];
        if (!done_[k]) ++open_;
    }
    return true;
}

void Climb::finish(std::span<const float> pbot, std::span<const float> pcap) {
    for (std::size_t k = 0; k < n_; ++k) {
        if (!done_[k] && count_[k] >= 2) {
            out_[k] = in_layer(below_[k], lower_[k], tht_, pcap[k]);
            done_[k] = true;
        }
        if (done_[k] && !missing(pbot[k])) out_[k].p = std::min(out_[k].p, pbot[k]);
    }
}

// Reads "CURRLEV.DSP" of HOUR; false (with the texts) when it cannot.
bool level_list(int32_t hour, std::vector<Word>& list) {
    list.clear();
    if (read_level_list(hour, list) != io::kOk) {
        console_and_log(" ****ERROR OPENING CURRLEV.DSP");
        return false;
    }
    return true;
}

}  // namespace

void MAKTHT(const Word& NAME, std::span<float> GRID, int32_t K, const Text<3>& THETA_,
            int32_t HOUR, int32_t NX, int32_t NY, int32_t& ISTAT) {
    auto& fs = FLDSPEC;
    ISTAT = 0;
    const Word saved_level = fs.CLVL;
    const std::size_t n = (NX > 0 && NY > 0) ? std::size_t(NX) * std::size_t(NY) : 0;
    auto finish = [&](int32_t status) {
        ISTAT = status;
        if (status != 0) runlog(" NO ISENTROPIC DATA CALCULATED ");
        fs.CLVL = saved_level;
        GDSCOM.IQPROB = 0;
    };
    if (n == 0 || K < 1 || GRID.size() < std::size_t(K) * n || GRID.size() < 4 * n) {
        finish(1);
        return;
    }
    std::span<float> result = GRID.subspan(std::size_t(K - 1) * n, n);

    std::vector<Word> raw;
    if (!level_list(HOUR, raw)) {
        finish(1);
        return;
    }
    std::vector<Word> cord(1000);
    int32_t nord = 0, nsfcb = 0;
    ORDERLEVEL(raw, int32_t(raw.size()), cord, nord, nsfcb);
    cord.resize(std::size_t(std::max(nord, 0)));

    int32_t tht = 0;
    const std::string digits = THETA_.str();
    if (digits.size() != 3 || !is_digit(digits[0]) || !is_digit(digits[1]) ||
        !is_digit(digits[2]) || !io::read_i(digits, tht)) {
        finish(1);
        return;
    }
    progress((io::ListLine() << " PROCESSING ISENTROPIC DATA --" << tht).str());
    runlog((io::ListLine() << " CREATING ISENTROPIC DATA FOR LEVEL " << tht).str());

    if (NAME == "HGHT") {
        std::vector<float> z(n);
        int32_t nxy = 0;
        if (!THTAHGHT(z, cord, int32_t(cord.size()), tht, nxy, NX, NY, GRID)) {
            // No level of the hour to build on (an hour of map fields only):
            // refused as the other fields are, not an empty surface.
            runlog(" NOT ENOUGH DATA AVAILABLE FOR CONVERSION");
            finish(2);
            return;
        }
        runlog(" - - - - WRITING ISENTROPIC DATA TO OUTPUT - - - - ");
        std::copy(z.begin(), z.end(), result.begin());
        finish(0);
        return;
    }
    // Outside this range no surface is placed (and nothing is written).
    if (tht < kThetaMin || tht > kThetaMax) {
        runlog(" - - - - WRITING ISENTROPIC DATA TO OUTPUT - - - - ");
        finish(1);
        return;
    }

    // Probe: which levels can give theta (the first level only gives the
    // bottom pressure and is not probed).
    std::vector<Word> used;
    if (!cord.empty()) used.push_back(cord[0]);
    GDSCOM.IQPROB = 1;
    for (std::size_t l = 1; l < cord.size(); ++l) {
        int32_t ier = 0;
        THETA(GRID, NX, NY, cord[l], HOUR, ier);
        if (ier == 0) used.push_back(cord[l]);
    }
    GDSCOM.IQPROB = 0;
    if (used.size() < 3) {
        runlog(" NOT ENOUGH DATA AVAILABLE FOR CONVERSION");
        finish(2);
        return;
    }
    {
        io::ListLine head;
        head << "LEVELS USED=" << int32_t(used.size());
        runlog(head.str());
        for (std::size_t a = 0; a < used.size(); a += 15) {
            std::string line;
            for (std::size_t b = a; b < std::min(used.size(), a + 15); ++b)
                line += " " + used[b].str();
            runlog(line);
        }
    }

    // Bottom pressure, from the first level or else the second.
    std::vector<float> pbot(n), pcap(n);
    int32_t ier = 0;
    GETLVL(Word("PRES"), GRID, NX, NY, used[0], HOUR, ier);
    bool second = false;
    if (ier != 0) {
        ier = 0;
        GETLVL(Word("PRES"), GRID, NX, NY, used[1], HOUR, ier);
        second = true;
    }
    if (ier != 0) {
        runlog(" PROCESSING TERMINATED - BOTTOM PRESSURE MISSING");
        finish(3);
        return;
    }
    std::copy(GRID.begin(), GRID.begin() + std::ptrdiff_t(n), pbot.begin());
    for (std::size_t k = 0; k < n; ++k) pcap[k] = second ? kSecondLevelCap : pbot[k];

    // The climb: every used level but the surface, from the bottom up.
    std::vector<float> terrain;
    if (!terrain_height(GRID, n, HOUR, terrain)) terrain.clear();
    Climb climb(GRID, NX, NY, HOUR, float(tht), std::move(terrain));
    const std::size_t first = (used[0] == " SFC") ? 1 : 0;
    for (std::size_t l = first; l < used.size(); ++l) {
        if (used[l] == " SFC") continue;
        int32_t p = 0;
        const bool pressure_level = pressure_of_level(used[l], p);
        runlog(" INTERPOLATING TO THETA=" + io::fmt_f(float(tht), 5, 1) + " - " + used[l].str() +
               " DATA READ AT" + io::fmt_i(HOUR, 4) + " HOURS");
        if (!climb.add_level(used[l], pcap)) {
            // A pressure level that cannot be read ends the column there; a
            // boundary layer is passed over.
            if (pressure_level) break;
            continue;
        }
        if (climb.all_done()) break;
    }
    climb.finish(pbot, pcap);

    runlog(" - - - - WRITING ISENTROPIC DATA TO OUTPUT - - - - ");
    const auto& s = climb.out();
    // The quantity asked for, worked out once for the whole plane.
    enum class Out { P, T, U, V, Q, M, None };
    const Out what = NAME == "PRES"   ? Out::P
                     : NAME == "TEMP" ? Out::T
                     : NAME == "UGRD" ? Out::U
                     : NAME == "VGRD" ? Out::V
                     : NAME == "MIXR" ? Out::Q
                     : NAME == "PSYM" ? Out::M
                                      : Out::None;
    if (n > 0 && what == Out::None) {
        finish(1);  // not a quantity of the surface
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        float v = kMiss;
        switch (what) {
            case Out::P: v = s[k].p; break;
            case Out::T: v = missing(s[k].p) ? kMiss : float(tht) * std::pow(0.001f * s[k].p, kKappa); break;
            case Out::U: v = s[k].u; break;
            case Out::V: v = s[k].v; break;
            case Out::Q: v = s[k].q; break;
            case Out::M: v = s[k].m; break;
            case Out::None: break;
        }
        result[k] = v;
    }
    finish(0);
}

}  // namespace zlv
